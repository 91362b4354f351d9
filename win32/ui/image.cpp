/*
 * Shows a bitmap in a child window that lets the mouse through. Every setter ends in Changed,
 * which fits the window to the picture if auto-size is on and then invalidates it. WM_PAINT builds
 * the result off screen, the parent's background first and the picture over it, and copies it over
 * in one step.
 */
#include "win32/ui/image.h"

#include <cstdlib>

#include "win32/ui/picture_drawing.h"

namespace pellmark::ui {
namespace {

constexpr char kImageClass[] = "TImage";

}  // namespace

Image::Image(Window& parent, int left, int top, int width, int height) {
    EnsureClass(kImageClass);
    Create(kImageClass, "", WS_CHILD, 0, parent.Handle(),
           RECT{Scale(left), Scale(top), Scale(left) + Scale(width), Scale(top) + Scale(height)});
}

bool Image::LoadFromFile(const std::string& path) {
    auto* bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    // SetBitmap takes ownership, so the raw handle is only compared with null afterwards. A failed
    // load passes an empty handle and thereby removes the previous picture.
    SetBitmap(BitmapHandle(bitmap));
    return bitmap != nullptr;
}

void Image::SetBitmap(BitmapHandle bitmap) {
    bitmap_ = std::move(bitmap);
    BITMAP info{};
    if (bitmap_ && GetObjectA(bitmap_.Get(), sizeof info, &info)) size_ = SIZE{info.bmWidth, std::abs(info.bmHeight)};
    else size_ = SIZE{0, 0};
    Changed();
}

void Image::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    Changed();
}

void Image::SetTransparent(bool transparent) {
    transparent_ = transparent;
    Changed();
}

void Image::SetStretch(bool stretch) {
    stretch_ = stretch;
    Changed();
}

void Image::Changed() {
    // Without a picture the window keeps its bounds. With auto-size on, the client area takes the
    // picture's size, so stretching shows only where auto-size is off.
    if (autoSize_ && bitmap_)
        SetWindowPos(hwnd_, nullptr, 0, 0, size_.cx, size_.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void Image::PaintPicture(HDC dc) const {
    if (!bitmap_) return;
    RECT client;
    GetClientRect(hwnd_, &client);
    const RECT target = stretch_ ? client : RECT{0, 0, size_.cx, size_.cy};
    DrawPicture(dc, bitmap_.Get(), size_, target, transparent_);
}

LRESULT Image::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PaintDc paint(hwnd_);
        RECT client;
        GetClientRect(hwnd_, &client);
        MemoryDc buffer(paint.Get());
        BitmapHandle canvas(CreateCompatibleBitmap(paint.Get(), client.right, client.bottom));
        // Declared last, so the canvas is out of the buffer DC before either of them is deleted.
        SelectedObject selected(buffer.Get(), canvas.Get());
        PaintParentBackground(hwnd_, buffer.Get());
        PaintPicture(buffer.Get());
        BitBlt(paint.Get(), 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
        return 0;
    }
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        return CustomWindow::HandleMessage(message, wParam, lParam);
    }
}

}  // namespace pellmark::ui
