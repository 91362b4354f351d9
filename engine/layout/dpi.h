// Scaling for the screen's DPI: every layout pixel of the setup program is a
// pixel at 96 DPI, and the program runs system-DPI aware, so positions, sizes
// and pixel font heights are scaled by the system DPI before use.
#pragma once

#include "engine/layout/geometry.h"

namespace pellmark::layout {

constexpr int kDesignDpi = 96;
constexpr int kPointsPerInch = 72;

// designPixels × dpi / 96, rounded. A DPI of 0 or less (unknown) leaves the
// value unscaled.
int ScaleForDpi(int designPixels, int dpi);
Size ScaleForDpi(Size design, int dpi);
Point ScaleForDpi(Point design, int dpi);
// Each edge is scaled on its own, so rectangles that touch at 96 DPI still
// touch after scaling.
Rect ScaleForDpi(Rect design, int dpi);

// The pixel height of a font of the given point size at the font's
// pixels-per-inch value: negative, meaning the character height without
// internal leading. A pixels-per-inch of 0 or less counts as 96.
int FontHeightForPoints(int points, int pixelsPerInch);

// The point size of a font of the given pixel height, the inverse of the
// above. A positive (cell) height gives a negative size, as the height
// counts the internal leading.
int FontPointsForHeight(int height, int pixelsPerInch);

}  // namespace pellmark::layout
