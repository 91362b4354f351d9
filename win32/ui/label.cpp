#include "win32/ui/label.h"

#include "win32/ui/wide_text.h"

namespace pellmark::ui {
namespace {

constexpr char kShadowLabelClass[] = "TShadowLabel";

// Serves measuring and drawing alike. DT_NOPREFIX shows "&" as it is, and DT_SINGLELINE keeps line
// breaks in the caption from starting a new line.
UINT DrawFormat(TextAlign align) {
    const UINT base = DT_NOPREFIX | DT_SINGLELINE | DT_TOP;
    switch (align) {
    case TextAlign::Centre:
        return base | DT_CENTER;
    case TextAlign::Right:
        return base | DT_RIGHT;
    case TextAlign::Left:
    default:
        return base | DT_LEFT;
    }
}

}  // namespace

Label::Label(Window& parent, const std::string& caption, int left, int top, int width, int height, TextAlign align,
             bool wordWrap) {
    DWORD style = SS_NOPREFIX | WS_VISIBLE;
    // wordWrap matters for left-aligned labels only: SS_CENTER and SS_RIGHT wrap by themselves.
    if (align == TextAlign::Centre) style |= SS_CENTER;
    else if (align == TextAlign::Right) style |= SS_RIGHT;
    else style |= wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
    CreateControl("Static", caption, style, 0, parent, left, top, width, height);
}

ShadowLabel::ShadowLabel(Window& parent, const std::string& caption, int left, int top, const FontSpec& font,
                         COLORREF textColor, COLORREF shadowColor)
    : textColor_(textColor), shadowColor_(shadowColor) {
    EnsureClass(kShadowLabelClass);
    // The single pixel is a starting size; auto-size is on by default, so the first fit replaces
    // it.
    Create(kShadowLabelClass, caption, WS_CHILD | WS_VISIBLE, 0, parent.Handle(),
           RECT{Scale(left), Scale(top), Scale(left) + 1, Scale(top) + 1});
    SetFont(font);  // WM_SETFONT fits the size
}

void ShadowLabel::SetColors(COLORREF textColor, COLORREF shadowColor) {
    textColor_ = textColor;
    shadowColor_ = shadowColor;
    Repaint();
}

void ShadowLabel::SetShadowSize(int designPixels) {
    shadowSize_ = designPixels;
    FitToText();
}

void ShadowLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    FitToText();
}

void ShadowLabel::SetAlign(TextAlign align) {
    align_ = align;
    Repaint();
}

void ShadowLabel::FitToText() {
    if (autoSize_) {
        WindowDc screen(hwnd_);
        SelectedObject font(screen.Get(), Font());
        const std::string text = Text();
        RECT bounds{0, 0, 0, 0};
        // An empty caption still takes the height of one line.
        DrawProcessText(screen.Get(), text.empty() ? " " : text, bounds, DrawFormat(align_) | DT_CALCRECT);
        const int width = text.empty() ? 0 : bounds.right;
        const int shadow = Scale(shadowSize_);
        SetWindowPos(hwnd_, nullptr, 0, 0, width + shadow, bounds.bottom + shadow,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Repaint();
}

// The parent uncovers what a shrinking label leaves (its children are clipped
// out of its painting); the label repaints itself with the parent below.
void ShadowLabel::Repaint() { InvalidateRect(hwnd_, nullptr, FALSE); }

void ShadowLabel::PaintText(HDC dc) const {
    RECT client;
    GetClientRect(hwnd_, &client);
    const int shadow = Scale(shadowSize_);
    const std::string text = Text();
    SelectedObject font(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    RECT shadowRect{client.left + shadow, client.top + shadow, client.right, client.bottom};
    RECT textRect{client.left, client.top, client.right - shadow, client.bottom - shadow};
    if (shadow > 0) {
        SetTextColor(dc, shadowColor_);
        DrawProcessText(dc, text, shadowRect, DrawFormat(align_));
    }
    SetTextColor(dc, textColor_);
    DrawProcessText(dc, text, textRect, DrawFormat(align_));
}

LRESULT ShadowLabel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        // The new text has to be stored first, because FitToText reads it back through Text().
        const LRESULT result = DefWindowProcA(hwnd_, message, wParam, lParam);
        FitToText();
        return result;
    }
    case WM_SETFONT:
        // wParam is not used: the fit measures with Font(), which must already return the new font
        // when this message arrives.
        FitToText();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(Font());
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTTRANSPARENT;  // clicks go to what lies below
    case WM_PAINT: {
        // Drawn off screen: the parent's background, then shadow and text.
        PaintDc paint(hwnd_);
        RECT client;
        GetClientRect(hwnd_, &client);
        MemoryDc buffer(paint.Get());
        BitmapHandle bitmap(CreateCompatibleBitmap(paint.Get(), client.right, client.bottom));
        {
            SelectedObject selected(buffer.Get(), bitmap.Get());
            PaintParentBackground(hwnd_, buffer.Get());
            PaintText(buffer.Get());
            BitBlt(paint.Get(), 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
        }
        return 0;
    }
    default:
        return CustomWindow::HandleMessage(message, wParam, lParam);
    }
}

}  // namespace pellmark::ui
