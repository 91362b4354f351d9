/*
 * Hosts the panel painter in a child window. SetPicture and Changed only mark the window for
 * repainting; the next paint hands the whole client area to the painter, which works from its
 * current properties.
 */
#include "win32/ui/gradient_panel.h"

namespace pellmark::ui {
namespace {

constexpr char kGradientPanelClass[] = "TGradPan";

}  // namespace

GradientPanel::GradientPanel(Window& parent, int left, int top, int width, int height) {
    EnsureClass(kGradientPanelClass);
    painter_.Props.BevelOuter = layout::bvNone;
    // Drops the placeholder picture that the painter's constructor made, so a new panel starts
    // without one.
    painter_.SetPicture(nullptr);
    const RECT pixels{Scale(left), Scale(top), Scale(left) + Scale(width), Scale(top) + Scale(height)};
    Create(kGradientPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
           parent.Handle(), pixels);
}

void GradientPanel::SetPicture(HBITMAP picture) {
    painter_.SetPicture(picture);
    Changed();
}

void GradientPanel::Changed() { InvalidateRect(hwnd_, nullptr, FALSE); }

void GradientPanel::Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    painter_.Paint(dc, layout::Size{client.right, client.bottom}, Font());
}

}  // namespace pellmark::ui
