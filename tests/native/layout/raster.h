// A tiny software canvas for layout tests: carries out fills, lines and
// frames of a paint list on a pixel array so tests can ask "what colour is
// this pixel", the way the screen would show it. Text and pictures are
// not drawn; tests look at those operations directly.
#pragma once

#include <algorithm>
#include <ostream>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/layout/paint_ops.h"

namespace pellmark::layout {

// Readable failure messages.
inline std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << "," << p.y << ")"; }
inline std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.width << "x" << s.height; }
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "[" << r.left << "," << r.top << " - " << r.right << "," << r.bottom << ")";
}

}  // namespace pellmark::layout

namespace pellmark::layout::test {

class Raster {
public:
    Raster(Size size, Colour background) : size_(size), pixels_(size.width * size.height, background) {}

    void Run(const PaintOps& ops) {
        for (const PaintOp& op : ops) std::visit([this](const auto& o) { Apply(o); }, op);
    }

    Colour At(int x, int y) const { return pixels_.at(y * size_.width + x); }

private:
    void Fill(Rect r, Colour c) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, size_.width);
        r.bottom = std::min(r.bottom, size_.height);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels_[y * size_.width + x] = c;
    }
    void Apply(const FillOp& op) { Fill(op.rect, op.colour); }
    void Apply(const LineOp& op) { Fill(LinePixels(op), op.colour); }
    void Apply(const FrameOp& op) {
        const Rect r = op.rect;
        if (r.IsEmpty()) return;
        Fill({r.left, r.top, r.right, r.top + 1}, op.colour);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, op.colour);
        Fill({r.left, r.top, r.left + 1, r.bottom}, op.colour);
        Fill({r.right - 1, r.top, r.right, r.bottom}, op.colour);
    }
    void Apply(const TextOp&) {}
    void Apply(const StretchedPictureOp&) {}
    void Apply(const TiledPictureOp&) {}

    Size size_;
    std::vector<Colour> pixels_;
};

// The operations of one kind, in order.
template <typename Op>
std::vector<Op> OpsOfKind(const PaintOps& ops) {
    std::vector<Op> out;
    for (const PaintOp& op : ops)
        if (const Op* p = std::get_if<Op>(&op)) out.push_back(*p);
    return out;
}

}  // namespace pellmark::layout::test
