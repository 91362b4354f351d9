/*
 * Converts GIF frame delays to milliseconds: 0 and 1 give 100, while 7 gives 70.
 */
#include "engine/ui/metrics.h"

#include <cstdint>

namespace pellmark::ui {

int GifFrameDelayMs(std::uint32_t centiseconds) {
    if (centiseconds <= 1) return 100;
    // Capping before the multiplication limits the result to 600000, which fits an int.
    const std::uint32_t capped = centiseconds > 60000 ? 60000 : centiseconds;  // at most ten minutes
    return static_cast<int>(capped * 10);
}

}  // namespace pellmark::ui
