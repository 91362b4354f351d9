// Arithmetic of the user interface that needs no window: the timing of
// animation frames. Scaling design pixels for the system DPI lives in
// engine/layout/dpi.h.
#pragma once

#include <cstdint>

namespace pellmark::ui {

// Delay of an animation frame in milliseconds from the GIF delay in 1/100 s.
// Delays of 0 or 1 are what many files carry when they mean "as fast as the
// viewer likes"; they play at 100 ms, as browsers do, so such a file neither
// spins the message loop nor looks frozen.
int GifFrameDelayMs(std::uint32_t centiseconds);

}  // namespace pellmark::ui
