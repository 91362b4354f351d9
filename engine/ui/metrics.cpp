#include "engine/ui/metrics.h"

#include <cstdint>
#include <limits>

namespace pellmark::ui {

int MulDivRounded(int value, int numerator, int denominator) {
    if (denominator == 0) return -1;
    std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    std::int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t half = divisor / 2;
    const std::int64_t result = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(result);
}

int ScaleForDpi(int designPixels, int dpi) { return MulDivRounded(designPixels, dpi, kDesignDpi); }

int PointsToPixelHeight(int points, int dpi) { return -MulDivRounded(points, dpi, 72); }

int GifFrameDelayMs(std::uint32_t centiseconds) {
    if (centiseconds <= 1) return 100;
    const std::uint32_t capped = centiseconds > 60000 ? 60000 : centiseconds;  // at most ten minutes
    return static_cast<int>(capped * 10);
}

}  // namespace pellmark::ui
