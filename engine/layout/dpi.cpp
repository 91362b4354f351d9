/*
 * Converts 96-DPI design pixels to screen pixels and font point sizes to pixel heights and back,
 * with MulDivRound doing the rounding throughout.
 */
#include "engine/layout/dpi.h"

namespace pellmark::layout {

namespace {

int KnownDpi(int dpi) {
    return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

int ScaleForDpi(int designPixels, int dpi) {
    return dpi > 0 ? MulDivRound(designPixels, dpi, kDesignDpi) : designPixels;
}

Size ScaleForDpi(Size design, int dpi) {
    return {ScaleForDpi(design.width, dpi), ScaleForDpi(design.height, dpi)};
}

Point ScaleForDpi(Point design, int dpi) {
    return {ScaleForDpi(design.x, dpi), ScaleForDpi(design.y, dpi)};
}

Rect ScaleForDpi(Rect design, int dpi) {
    return {ScaleForDpi(design.left, dpi), ScaleForDpi(design.top, dpi), ScaleForDpi(design.right, dpi),
            ScaleForDpi(design.bottom, dpi)};
}

int FontHeightForPoints(int points, int pixelsPerInch) {
    // 10 points at 96 pixels per inch give 13.33 and so -13; FontPointsForHeight turns -13 into
    // 9.75 and so 10 again.
    return -MulDivRound(points, KnownDpi(pixelsPerInch), kPointsPerInch);
}

int FontPointsForHeight(int height, int pixelsPerInch) {
    return -MulDivRound(height, kPointsPerInch, KnownDpi(pixelsPerInch));
}

}  // namespace pellmark::layout
