// Labels carry their caption as window text. Label is a plain "Static" (no
// "&" prefix processing); ShadowLabel draws its text transparently over its
// parent with a shadow to the lower right, as the setup screen's text lines.
#pragma once

#include <string>

#include "win32/ui/window.h"

namespace pellmark::ui {

enum class TextAlign { Left, Centre, Right };

class Label : public Window {
public:
    Label(Window& parent, const std::string& caption, int left, int top, int width, int height,
          TextAlign align = TextAlign::Left, bool wordWrap = true);
};

class ShadowLabel : public CustomWindow {
public:
    ShadowLabel(Window& parent, const std::string& caption, int left, int top, const FontSpec& font,
                COLORREF textColor = RGB(255, 255, 255), COLORREF shadowColor = RGB(0, 0, 0));

    void SetColors(COLORREF textColor, COLORREF shadowColor);
    void SetShadowSize(int designPixels);
    // Auto-sized labels take the size of their text (plus the shadow) on
    // every change of text or font; others keep the bounds they are given.
    void SetAutoSize(bool autoSize);
    void SetAlign(TextAlign align);

    // Draws the label's text and shadow into dc at the origin (no background).
    void PaintText(HDC dc) const;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FitToText();
    void Repaint();

    COLORREF textColor_;
    COLORREF shadowColor_;
    int shadowSize_ = 1;
    bool autoSize_ = true;
    TextAlign align_ = TextAlign::Left;
};

}  // namespace pellmark::ui
