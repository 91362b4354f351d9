/*
 * Draws a frame from the outside in and, in ContentRect, works out the room left inside it; both
 * read style_, so a change to the frame's measures in one must be matched in the other.
 */
#include "win32/ui/panel.h"

namespace pellmark::ui {
namespace {

constexpr char kPanelClass[] = "TPanel";

// Draws one bevel of one pixel width inside rect and shrinks rect by it.
void DrawBevel(HDC dc, RECT& rect, Bevel bevel) {
    if (bevel == Bevel::None) return;
    DrawEdge(dc, &rect, bevel == Bevel::Raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
}

}  // namespace

Panel::Panel(Window& parent, int left, int top, int width, int height, PanelStyle style)
    : Panel(kPanelClass, "", parent, left, top, width, height, style) {}

Panel::Panel(const char* className, const std::string& text, Window& parent, int left, int top, int width,
             int height, PanelStyle style)
    : style_(style) {
    EnsureClass(className);
    // Width and height are scaled on their own, since Create subtracts the edges again; the size
    // then agrees with what SetBounds would give.
    const RECT pixels{Scale(left), Scale(top), Scale(left) + Scale(width), Scale(top) + Scale(height)};
    Create(className, text, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
           parent.Handle(), pixels);
}

void Panel::SetStyle(PanelStyle style) {
    style_ = style;
    InvalidateRect(hwnd_, nullptr, TRUE);
}

RECT Panel::ContentRect() const {
    RECT rect;
    GetClientRect(hwnd_, &rect);
    if (style_.topLineOnly) {
        // An etched edge is two pixels thick at any DPI.
        rect.top += 2;
        return rect;
    }
    // Each bevel present counts as one unscaled pixel: two bevels and a border scaled to 3 give an
    // inset of 5.
    const int inset = (style_.outer != Bevel::None) + (style_.inner != Bevel::None) + Scale(style_.borderWidth);
    InflateRect(&rect, -inset, -inset);
    return rect;
}

void Panel::Paint(HDC dc) {
    Container::Paint(dc);
    RECT rect;
    GetClientRect(hwnd_, &rect);
    if (style_.topLineOnly) {
        DrawEdge(dc, &rect, EDGE_ETCHED, BF_TOP);
        return;
    }
    // Moves rect inside the outer bevel, so the border and the inner bevel are measured from
    // there.
    DrawBevel(dc, rect, style_.outer);
    InflateRect(&rect, -Scale(style_.borderWidth), -Scale(style_.borderWidth));
    DrawBevel(dc, rect, style_.inner);
}

}  // namespace pellmark::ui
