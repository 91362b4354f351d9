// A panel: a container with an outer and an inner bevel and a border between
// them, as the wizard panel and its button bar are drawn.
#pragma once

#include "win32/ui/container.h"

namespace pellmark::ui {

enum class Bevel { None, Raised, Lowered };

struct PanelStyle {
    Bevel outer = Bevel::Raised;
    Bevel inner = Bevel::None;
    int borderWidth = 0;  // design pixels between the two bevels
    bool topLineOnly = false;  // a single etched line along the top (a button bar)
};

class Panel : public Container {
public:
    Panel(Window& parent, int left, int top, int width, int height, PanelStyle style = {});

    void SetStyle(PanelStyle style);
    // The client area inside the bevels and the border, in device pixels.
    RECT ContentRect() const;

    void Paint(HDC dc) override;

protected:
    // For derived containers that are panels with a class of their own.
    Panel(const char* className, const std::string& text, Window& parent, int left, int top, int width, int height,
          PanelStyle style);

private:
    PanelStyle style_;
};

}  // namespace pellmark::ui
