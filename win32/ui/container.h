// A window that holds controls: fills itself with its colour, hands child
// notifications back to the children, gives static children its colour, and
// paints itself into any DC on WM_PRINTCLIENT so transparent children can draw
// over it. Forms, panels and notebook pages are containers.
#pragma once

#include <windows.h>

#include "win32/ui/window.h"

namespace pellmark::ui {

class Container : public CustomWindow {
public:
    void SetColor(COLORREF color);
    COLORREF Color() const { return color_; }

    // Paints the client area (background and decoration) into dc; a derived
    // container such as a gradient panel draws its own.
    virtual void Paint(HDC dc);

protected:
    Container();
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH Brush() const { return brush_.Get(); }

private:
    COLORREF color_;
    BrushHandle brush_;
};

}  // namespace pellmark::ui
