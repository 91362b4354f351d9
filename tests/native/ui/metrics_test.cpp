#include <gtest/gtest.h>

#include <climits>

#include "engine/ui/metrics.h"

namespace pellmark::ui {
namespace {

TEST(MulDivRounded, RoundsHalfAwayFromZeroLikeTheSystem) {
    struct Case {
        int value, numerator, denominator, expected;
    };
    const Case cases[] = {
        {441, 144, 96, 662},   // 661.5 rounds up
        {-441, 144, 96, -662}, // and symmetric below zero
        {5, 1, 2, 3},          {-5, 1, 2, -3},
        {5, -1, 2, -3},        {5, 1, -2, -3},
        {7, 96, 96, 7},        {0, 144, 96, 0},
        {1, 1, 0, -1},         // no denominator: MulDiv's -1
        {INT_MAX, 2, 1, -1},   // overflow: MulDiv's -1
        {INT_MAX, 2, 2, INT_MAX},  // the intermediate product may exceed 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDivRounded(c.value, c.numerator, c.denominator), c.expected)
            << c.value << "*" << c.numerator << "/" << c.denominator;
}

TEST(ScaleForDpi, ScalesDesignPixelsFrom96) {
    struct Case {
        int pixels, dpi, expected;
    };
    const Case cases[] = {
        {441, 96, 441}, {441, 120, 551}, {441, 144, 662}, {273, 192, 546}, {25, 144, 38}, {3, 120, 4}, {0, 144, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleForDpi(c.pixels, c.dpi), c.expected) << c.pixels << " at " << c.dpi;
}

TEST(PointsToPixelHeight, IsNegativeCharacterHeight) {
    EXPECT_EQ(PointsToPixelHeight(8, 96), -11);   // 10.67
    EXPECT_EQ(PointsToPixelHeight(8, 144), -16);
    EXPECT_EQ(PointsToPixelHeight(10, 120), -17);  // 16.67
}

TEST(GifFrameDelayMs, HundredthsToMillisecondsWithAFloorForZero) {
    struct Case {
        unsigned centiseconds;
        int ms;
    };
    const Case cases[] = {{0, 100}, {1, 100}, {2, 20}, {10, 100}, {50, 500}, {65535, 600000}};
    for (const auto& c : cases) EXPECT_EQ(GifFrameDelayMs(c.centiseconds), c.ms) << c.centiseconds;
}

}  // namespace
}  // namespace pellmark::ui
