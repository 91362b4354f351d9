/*
 * Paints the background in one colour from a cached brush. WM_PAINT and WM_PRINTCLIENT both go
 * through the virtual Paint, so a derived container's drawing serves both.
 */
#include "win32/ui/container.h"

namespace pellmark::ui {

Container::Container() : color_(GetSysColor(COLOR_BTNFACE)), brush_(CreateSolidBrush(color_)) {}

void Container::SetColor(COLORREF color) {
    color_ = color;
    // Reset deletes the old brush, so a handle taken from Brush() earlier is dead after this call.
    brush_.Reset(CreateSolidBrush(color));
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void Container::Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    FillRect(dc, &client, brush_.Get());
}

LRESULT Container::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT paints everything at once
    case WM_PAINT: {
        PaintDc paint(hwnd_);
        Paint(paint.Get());
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        LRESULT result = 0;
        // The child gets the first say; without its answer it gets the container's colour and
        // brush, which the container keeps owning.
        if (ReflectToChild(message, wParam, lParam, result)) return result;
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, color_);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(brush_.Get());
    }
    default:
        return CustomWindow::HandleMessage(message, wParam, lParam);
    }
}

}  // namespace pellmark::ui
