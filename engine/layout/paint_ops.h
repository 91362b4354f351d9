// Drawing operations: what a panel paints, as plain data. The layout code
// decides every rectangle, colour and text position; the Win32 painter only
// carries the list out, in order, on a device context.
#pragma once

#include <variant>
#include <vector>

#include "engine/layout/geometry.h"

namespace pellmark::layout {

// Fill a rectangle with a colour.
struct FillOp {
    Rect rect;
    Colour colour = 0;
    friend bool operator==(const FillOp&, const FillOp&) = default;
};

// A one-pixel line from `from` up to, not including, `to` (a pen move and a
// line draw). Only horizontal and vertical lines occur.
struct LineOp {
    Point from;
    Point to;
    Colour colour = 0;
    friend bool operator==(const LineOp&, const LineOp&) = default;
};

// A one-pixel frame along the inside of a rectangle.
struct FrameOp {
    Rect rect;
    Colour colour = 0;
    friend bool operator==(const FrameOp&, const FrameOp&) = default;
};

// Where the reference point of a text output lies: at its left end, its
// right end or its middle, along the text's own direction, at the top of
// its character cell.
enum class TextAnchor { Left, Right, Centre };

// One output of the panel's caption in the panel's font, in the given
// colour, turned counter-clockwise by escapement tenths of a degree. (The
// text is the caption itself; the op carries only where and how.)
struct TextOp {
    Point origin;
    Colour colour = 0;
    TextAnchor anchor = TextAnchor::Left;
    int escapement = 0;
    friend bool operator==(const TextOp&, const TextOp&) = default;
};

// The panel's picture scaled to fill dest.
struct StretchedPictureOp {
    Rect dest;
    friend bool operator==(const StretchedPictureOp&, const StretchedPictureOp&) = default;
};

// The panel's picture repeated at its own size over area, one copy with its
// top left corner at origin and the others in a grid from there. One op
// for all copies, so even a tiny picture on a large screen costs one fill.
struct TiledPictureOp {
    Rect area;
    Point origin;
    friend bool operator==(const TiledPictureOp&, const TiledPictureOp&) = default;
};

using PaintOp = std::variant<FillOp, LineOp, FrameOp, TextOp, StretchedPictureOp, TiledPictureOp>;
using PaintOps = std::vector<PaintOp>;

// The pixels a line op sets: a one-pixel-wide rectangle (empty for a line
// of no length).
Rect LinePixels(const LineOp& line);

}  // namespace pellmark::layout
