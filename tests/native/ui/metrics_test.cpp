/*
 * Checks how GIF frame delays become milliseconds.
 */
#include <gtest/gtest.h>

#include "engine/ui/metrics.h"

namespace pellmark::ui {
namespace {

TEST(GifFrameDelayMs, HundredthsToMillisecondsWithAFloorForZero) {
    struct Case {
        unsigned centiseconds;
        int ms;
    };
    // Both 0 and 1 give 100 ms, 2 gives 20, and 65535 stops at 600000 instead of 655350.
    const Case cases[] = {{0, 100}, {1, 100}, {2, 20}, {10, 100}, {50, 500}, {65535, 600000}};
    for (const auto& c : cases) EXPECT_EQ(GifFrameDelayMs(c.centiseconds), c.ms) << c.centiseconds;
}

}  // namespace
}  // namespace pellmark::ui
