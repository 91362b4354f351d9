// The gradient panel's painter: carries out the drawing operations the
// layout code computes for a panel (engine/layout/grad_panel.h) on a device
// context with GDI, and answers the panel's hit test. The window that shows
// the panel owns a GradPanPainter, calls Paint from WM_PAINT (Paint covers
// the whole client area, so WM_ERASEBKGND can answer 1), calls HitTest from
// WM_NCHITTEST, and after every property change invalidates itself.
#pragma once

#include <windows.h>

#include <string>

#include "engine/layout/grad_panel.h"
#include "engine/layout/paint_ops.h"
#include "win32/ui/ui_handles.h"

namespace pellmark::win32 {

// Carries out ops on dc in order. Text ops draw caption in font (rotated
// copies are made for turned text); picture ops draw picture, and are
// skipped without one. The DC's state is the same afterwards.
void ExecutePaintOps(HDC dc, const layout::PaintOps& ops, const std::string& caption, HFONT font, HBITMAP picture);

// The height of "^_" in font on dc: the text height the caption is placed by.
int CaptionHeight(HDC dc, HFONT font);

// Width and height of a bitmap; 0 × 0 for none.
layout::Size PictureSize(HBITMAP picture);

// A copy of a bitmap (the panel keeps its own), or none when it cannot be made.
ui::BitmapHandle CopyPicture(HBITMAP source);

// A .bmp file as a bitmap, or none when it is missing or unreadable.
ui::BitmapHandle LoadPictureFile(const std::string& path);

// The 50 × 50 picture a new panel holds: white with a black frame.
ui::BitmapHandle CreatePlaceholderPicture();

// The look of one gradient panel: its properties and its own picture.
class GradPanPainter {
public:
    GradPanPainter();

    layout::GradPanProps Props;

    // Keeps a copy of source; a null source leaves the panel without a
    // picture (the picture effects then fill with the start colour).
    void SetPicture(HBITMAP source);
    HBITMAP Picture() const { return picture_.Get(); }

    // Paints a panel of the given client size on dc through an off-screen
    // bitmap, so the layers never flicker. font is the panel's font (the
    // DC's current font when null).
    void Paint(HDC dc, layout::Size client, HFONT font) const;

    // Paints straight onto dc, layer by layer.
    void PaintDirect(HDC dc, layout::Size client, HFONT font) const;

    // The WM_NCHITTEST answer for window at the screen point in lParam.
    LRESULT HitTest(HWND window, LPARAM lParam) const;

private:
    ui::BitmapHandle picture_;
};

}  // namespace pellmark::win32
