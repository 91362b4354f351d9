#include "win32/ui/picture_drawing.h"

#include "win32/ui/ui_handles.h"

namespace pellmark::ui {
namespace {

// Copies `source` (width x height) to dc at `target`, leaving out the pixels
// of the transparent colour: a mask of that colour, then the usual
// invert-and-mask BitBlt sequence (TransparentBlt would need msimg32).
void DrawTransparent(HDC dc, const RECT& target, HDC source, int width, int height, COLORREF transparent) {
    MemoryDc mask(dc);
    BitmapHandle maskBitmap(CreateBitmap(width, height, 1, 1, nullptr));
    SelectedObject maskSelected(mask.Get(), maskBitmap.Get());
    const COLORREF oldBack = SetBkColor(source, transparent);
    BitBlt(mask.Get(), 0, 0, width, height, source, 0, 0, SRCCOPY);  // transparent colour -> white
    SetBkColor(source, oldBack);

    const int targetWidth = target.right - target.left, targetHeight = target.bottom - target.top;
    const COLORREF oldDcBack = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF oldDcText = SetTextColor(dc, RGB(0, 0, 0));
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, target.left, target.top, targetWidth, targetHeight, source, 0, 0, width, height, SRCINVERT);
    StretchBlt(dc, target.left, target.top, targetWidth, targetHeight, mask.Get(), 0, 0, width, height, SRCAND);
    StretchBlt(dc, target.left, target.top, targetWidth, targetHeight, source, 0, 0, width, height, SRCINVERT);
    SetBkColor(dc, oldDcBack);
    SetTextColor(dc, oldDcText);
}

}  // namespace

void DrawPicture(HDC dc, HBITMAP picture, SIZE size, const RECT& target, bool transparent) {
    MemoryDc source(dc);
    SelectedObject selected(source.Get(), picture);
    if (transparent) {
        DrawTransparent(dc, target, source.Get(), size.cx, size.cy, GetPixel(source.Get(), 0, size.cy - 1));
        return;
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, source.Get(), 0,
               0, size.cx, size.cy, SRCCOPY);
}

}  // namespace pellmark::ui
