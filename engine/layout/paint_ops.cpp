#include "engine/layout/paint_ops.h"

namespace pellmark::layout {

Rect LinePixels(const LineOp& line) {
    const Point a = line.from, b = line.to;
    if (a.y == b.y) {
        // Drawn from a towards b, b itself left out.
        if (a.x <= b.x) return {a.x, a.y, b.x, a.y + 1};
        return {b.x + 1, a.y, a.x + 1, a.y + 1};
    }
    if (a.x == b.x) {
        if (a.y <= b.y) return {a.x, a.y, a.x + 1, b.y};
        return {a.x, b.y + 1, a.x + 1, a.y + 1};
    }
    return {};  // diagonal lines are never produced
}

}  // namespace pellmark::layout
