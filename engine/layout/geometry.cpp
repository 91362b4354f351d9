/*
 * Multiplies and divides whole numbers with rounding, and centres one box in another.
 */
#include "engine/layout/geometry.h"

#include <cstdint>
#include <limits>

namespace pellmark::layout {

int MulDivRound(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    std::int64_t divisor = denominator;
    if (divisor < 0) {
        // The sign moves to the product, which alone then decides the rounding direction.
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t half = divisor / 2;
    // Integer division truncates toward zero, so -5 / 2 becomes (-5 - 1) / 2 = -3.
    const std::int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    if (result > std::numeric_limits<int>::max() || result < -std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(result);
}

Point CentreIn(Size outer, Size inner) {
    return {outer.width / 2 - inner.width / 2, outer.height / 2 - inner.height / 2};
}

}  // namespace pellmark::layout
