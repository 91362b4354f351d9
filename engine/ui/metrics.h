// Arithmetic of the user interface that needs no window: design pixels (laid
// out at 96 DPI) scaled to the system DPI, point sizes to pixel heights, and
// the timing of animation frames.
#pragma once

#include <cstdint>

namespace pellmark::ui {

inline constexpr int kDesignDpi = 96;

// value * numerator / denominator rounded half away from zero, the way the
// system's MulDiv rounds; -1 when the denominator is 0 or the result does not
// fit an int (MulDiv's own answer).
int MulDivRounded(int value, int numerator, int denominator);

// A length in design pixels at the given DPI.
int ScaleForDpi(int designPixels, int dpi);

// Character height in pixels (the negative lfHeight of a font) of a point size
// at the given DPI.
int PointsToPixelHeight(int points, int dpi);

// Delay of an animation frame in milliseconds from the GIF delay in 1/100 s.
// Delays of 0 or 1 are what many files carry when they mean "as fast as the
// viewer likes"; they play at 100 ms, as browsers do, so such a file neither
// spins the message loop nor looks frozen.
int GifFrameDelayMs(std::uint32_t centiseconds);

}  // namespace pellmark::ui
