/*
 * Pins the integer arithmetic behind layout: rounded division, centring, DPI scaling, font sizes
 * in points and pixels, and the pixels a line covers. Each test is a table of inputs with worked
 * results and shares no state with the others. Scaling rounds halves away from zero while centring
 * truncates, so one cannot stand in for the other.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/layout/dpi.h"
#include "engine/layout/geometry.h"
#include "tests/native/layout/raster.h"

namespace pellmark::layout {
namespace {

TEST(MulDivRound, RoundsHalfAwayFromZeroAndReportsFailureAsMinusOne) {
    const struct {
        // The product may pass 32 bits as long as the quotient fits: 100000 * 100000 / 7 gives
        // 1428571429, but / 3 gives 3333333333, above INT_MAX, and fails. A quotient of INT_MIN
        // counts as a failure too.
        int a, b, c, expected;
    } cases[] = {
        {435, 1, 100, 4},      {435, 99, 100, 431},  {5, 1, 2, 3},     {-5, 1, 2, -3},
        {5, -1, 2, -3},        {5, 1, -2, -3},       {-5, -1, 2, 3},   {7, 1, 3, 2},
        {-7, 1, 3, -2},        {0, 5, 7, 0},         {1, 1, 0, -1},    {INT_MAX, 2, 1, -1},
        {INT_MAX, 1, 1, INT_MAX}, {INT_MIN, 1, 1, -1}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {100000, 100000, 3, -1}, {100000, 100000, 7, 1428571429},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(CentreIn, TruncatesEachHalfBeforeSubtracting) {
    // 1024 / 2 - 441 / 2 = 512 - 220 = 292. Halving the difference instead would give 583 / 2 =
    // 291, one pixel further left.
    EXPECT_EQ(CentreIn({1024, 768}, {441, 273}), (Point{292, 248}));
    EXPECT_EQ(CentreIn({1023, 767}, {441, 273}), (Point{291, 247}));
    EXPECT_EQ(CentreIn({100, 100}, {300, 130}), (Point{-100, -15}));  // larger than the screen
}

TEST(ScaleForDpi, ScalesDesignPixelsFrom96Rounded) {
    const struct {
        // 441 * 144 / 96 is 661.5 and becomes 662; -3 gives -4.5 and becomes -5. A DPI of zero or
        // less returns the design value unchanged.
        int design, dpi, expected;
    } cases[] = {
        {8, 96, 8}, {8, 144, 12}, {441, 144, 662}, {5, 120, 6}, {2, 144, 3},
        {-3, 144, -5}, {0, 192, 0}, {273, 0, 273}, {273, -1, 273},
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleForDpi(c.design, c.dpi), c.expected) << c.design << " @ " << c.dpi;
}

TEST(ScaleForDpi, KeepsTouchingRectanglesTouching) {
    // 441 wide at 96 DPI; two halves of 220 and 221 scale to edges that still meet.
    const Rect left{0, 0, 220, 25}, right{220, 0, 441, 25};
    for (int dpi : {120, 144, 168, 192}) {
        EXPECT_EQ(ScaleForDpi(left, dpi).right, ScaleForDpi(right, dpi).left) << dpi;
        EXPECT_EQ(ScaleForDpi(right, dpi).right, ScaleForDpi(441, dpi)) << dpi;
    }
    EXPECT_EQ(ScaleForDpi(Size{75, 25}, 144), (Size{113, 38}));
    EXPECT_EQ(ScaleForDpi(Point{8, 8}, 144), (Point{12, 12}));
}

TEST(FontHeight, ConvertsBetweenPointsAndPixels) {
    const struct {
        // 8 points at 96 pixels per inch is 8 * 96 / 72 = 10.67, so the height is -11. A ppi of 0
        // gives the same result as 96.
        int points, ppi, height;
    } cases[] = {
        {8, 96, -11}, {12, 96, -16}, {24, 96, -32}, {8, 144, -16}, {10, 120, -17}, {12, 0, -16},
    };
    for (const auto& c : cases) EXPECT_EQ(FontHeightForPoints(c.points, c.ppi), c.height) << c.points << "pt @ " << c.ppi;

    const struct {
        // The sign flips on the way back as well, so a positive height yields negative points.
        int height, ppi, points;
    } back[] = {
        {-11, 96, 8}, {-16, 96, 12}, {-32, 96, 24}, {-16, 144, 8}, {16, 96, -12}, {-21, 96, 16}, {-16, 0, 12},
    };
    for (const auto& c : back) EXPECT_EQ(FontPointsForHeight(c.height, c.ppi), c.points) << c.height << "px @ " << c.ppi;
}

TEST(LinePixels, LeavesTheEndPointOut) {
    const struct {
        LineOp line;
        Rect pixels;
    } cases[] = {
        {{{2, 3}, {10, 3}}, {2, 3, 10, 4}},   // rightwards
        {{{9, 3}, {1, 3}}, {2, 3, 10, 4}},    // leftwards: 9 down to 2
        {{{4, 0}, {4, 6}}, {4, 0, 5, 6}},     // downwards
        {{{19, 9}, {19, 0}}, {19, 1, 20, 10}},  // upwards: 9 up to 1
        {{{5, 5}, {5, 5}}, {5, 5, 5, 6}},     // no length: nothing set
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinePixels(c.line), c.pixels);
    }
    // Left equals right here, so the rectangle is empty although it is still one pixel high.
    EXPECT_TRUE(LinePixels({{5, 5}, {5, 5}}).IsEmpty());
}

}  // namespace
}  // namespace pellmark::layout
