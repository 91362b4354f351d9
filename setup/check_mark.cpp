/*
 * Draws the tick into a memory bitmap and hands ownership to the caller; the handle is empty when
 * the bitmap or its device context cannot be made.
 */
#include "setup/check_mark.h"

namespace pellmark::setupexe {

ui::BitmapHandle MakeCheckMarkBitmap(int side) {
    HDC screen = GetDC(nullptr);
    // Made from the screen's context, because a new memory context is monochrome.
    ui::BitmapHandle bitmap(CreateCompatibleBitmap(screen, side, side));
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc || !bitmap) {
        if (dc) DeleteDC(dc);
        return ui::BitmapHandle();
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap.Get());
    RECT all{0, 0, side, side};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ui::PenHandle pen(CreatePen(PS_SOLID, side / 6 > 0 ? side / 6 : 1, RGB(0, 128, 0)));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    // For side 16 the points are (2,8), (6,12) and (13,3), drawn with a pen 2 wide.
    const POINT tick[3] = {{side / 6, side / 2}, {side * 5 / 12, side * 3 / 4}, {side * 5 / 6, side / 5}};
    Polyline(dc, tick, 3);
    // Pen and bitmap must leave the context before the one is deleted and the other is used
    // elsewhere.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace pellmark::setupexe
