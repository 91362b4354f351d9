// The gradient panel as a window: a container (class "TGradPan") painted by
// GradPanPainter, so its children (text lines, pictures, the wizard) sit on
// the gradient and transparent ones show it through.
#pragma once

#include "engine/layout/grad_panel.h"
#include "win32/ui/container.h"
#include "win32/ui/gradpan.h"

namespace pellmark::ui {

class GradientPanel : public Container {
public:
    GradientPanel(Window& parent, int left, int top, int width, int height);
    // The panel's properties; call Changed after editing them.
    layout::GradPanProps& Props() { return painter_.Props; }
    void SetPicture(HBITMAP picture);
    void Changed();
    void Paint(HDC dc) override;

private:
    win32::GradPanPainter painter_;
};

}  // namespace pellmark::ui
