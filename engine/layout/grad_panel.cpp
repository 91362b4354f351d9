/*
 * Turns the panel's properties and size into an ordered list of drawing operations. PaintGradPan
 * passes one list through the background, caption and bevel steps; later operations go over
 * earlier ones, so the order is part of the result. The insets of picture, border and bevels are
 * worked out in separate functions and must agree for the parts to meet. The hit test stands apart
 * and adds no operations.
 */
#include "engine/layout/grad_panel.h"

#include <vector>

namespace pellmark::layout {

namespace {

// Drops the top byte, so that 0x02808000 paints as 0x808000.
constexpr Colour kRgbMask = 0xFFFFFF;

// One output of the caption before the plain one.
struct EffectOutput {
    int dx;
    int dy;
    bool black;  // black, else the shadow colour
};

// The offsets are panel pixels and do not turn with rotated text, so a raised caption has black to
// the right and below in each rotation.
std::vector<EffectOutput> EffectOutputs(TTextEffect effect) {
    switch (effect) {
    case teShadow: return {{1, 1, false}};
    case teRaised: return {{-1, 0, false}, {0, -1, false}, {1, 0, true}, {0, 1, true}};
    case teLowered: return {{1, 0, false}, {0, 1, false}, {-1, 0, true}, {0, -1, true}};
    case teEmbossed: return {{-1, 0, false}, {1, 0, false}, {0, -1, false}, {0, 1, false}};
    default: return {};  // tenone
    }
}

void AppendPicture(PaintOps& ops, const GradPanProps& props, Size panel) {
    const Size picture = props.BitmapSize;
    // Without a usable picture, both picture modes look like bdFlat.
    if (picture.width <= 0 || picture.height <= 0) {
        ops.push_back(FillOp{{0, 0, panel.width, panel.height}, props.ColorStart & kRgbMask});
        return;
    }
    const int a = PictureInset(props);
    if (props.BackGroundEffect == bdStretchImage) {
        const Rect dest{a, a, panel.width - a - 1, panel.height - a - 1};
        if (!dest.IsEmpty()) ops.push_back(StretchedPictureOp{dest});
        return;
    }
    // Whole copies from (a, a) on, one more column and row than fit into the
    // panel less twice the inset; the last ones run over the edge.
    const int columns = (panel.width - 2 * a) / picture.width + 1;
    const int rows = (panel.height - 2 * a) / picture.height + 1;
    // A panel 200 wide with a picture 50 wide and inset 2 gets 196 / 50 + 1 = 4 columns, reaching
    // from 2 to 202.
    ops.push_back(TiledPictureOp{{a, a, a + columns * picture.width, a + rows * picture.height}, {a, a}});
}

void AppendOuterBevel(PaintOps& ops, const GradPanProps& props, Size panel) {
    const int w = panel.width, h = panel.height;
    // light is the colour of the top and left lines, not the brighter one: for a lowered bevel it
    // is grey.
    const Colour light = props.BevelOuter == bvRaised ? kWhite : kGrey;
    const Colour dark = props.BevelOuter == bvRaised ? kGrey : kWhite;
    for (int i = 0; i < props.BevelWidth; ++i) {
        ops.push_back(LineOp{{i, i}, {w, i}, light});
        ops.push_back(LineOp{{i, i}, {i, h}, light});
        ops.push_back(LineOp{{i, h - 1 - i}, {w - i, h - 1 - i}, dark});
        ops.push_back(LineOp{{w - 1 - i, h - 1 - i}, {w - 1 - i, i}, dark});
    }
}

// o is the inset of the first ring, worked out by AppendBevels; further rings go inward from it.
void AppendInnerBevel(PaintOps& ops, const GradPanProps& props, Size panel, int o) {
    const int w = panel.width, h = panel.height;
    const Colour light = props.BevelInner == bvRaised ? kWhite : kGrey;
    const Colour dark = props.BevelInner == bvRaised ? kGrey : kWhite;
    for (int k = 0; k < props.BevelWidth; ++k) {
        ops.push_back(LineOp{{o + k, o + k}, {w - o - k, o + k}, light});
        ops.push_back(LineOp{{o + k, o + k}, {o + k, h - o - k}, light});
        ops.push_back(LineOp{{o + k, h - o - k - 1}, {w - o - k, h - o - k - 1}, dark});
        ops.push_back(LineOp{{w - o - k - 1, h - o - 1}, {w - o - k - 1, o + k}, dark});
    }
}

}  // namespace

int PictureInset(const GradPanProps& props) {
    // Room for two bevels and the border, even when a bevel is bvNone. BevelWidth 2 and
    // BorderWidth 3 give 7, where an inner bevel starting at 5 ends.
    return props.Ctl3D ? 2 * props.BevelWidth + props.BorderWidth : 0;
}

void AppendBackground(PaintOps& ops, const GradPanProps& props, Size panel) {
    switch (props.BackGroundEffect) {
    case bdFlat: ops.push_back(FillOp{{0, 0, panel.width, panel.height}, props.ColorStart & kRgbMask}); break;
    case bdStretchImage:
    case bdTileImage: AppendPicture(ops, props, panel); break;
    // AppendGradient adds nothing for a value that is no gradient, so the plain colour stays.
    default: AppendGradient(ops, props.BackGroundEffect, props.ColorStart, props.ColorEnd, panel); break;
    }
}

CaptionPlacement PlaceCaption(const GradPanProps& props, Size panel, int h) {
    const int w = panel.width, ht = panel.height;
    const int b = props.BorderWidth + props.BevelWidth;
    const TAlignment align = props.Alignment;
    const TVertAlign vert = props.VertAlign;
    // Pick one of three values by alignment (left, right, centre) or by
    // vertical alignment (top, centre, bottom).
    const auto byAlign = [align](auto left, auto right, auto centre) {
        return align == taLeftJustify ? left : align == taRightJustify ? right : centre;
    };
    const auto byVert = [vert](auto top, auto centre, auto bottom) {
        return vert == vlTop ? top : vert == vlCenter ? centre : bottom;
    };
    using enum TextAnchor;
    switch (props.TextRotation) {
    case TrUp:
        // Upward text ends at the top, hence the Right anchor there. The line takes h pixels
        // rightward from its origin: w = 200, b = 1 and h = 13 put right-aligned text at 200 - 1 -
        // 13 - 1 = 185.
        return {{byAlign(b + 2, w - b - h - 1, w / 2 - h / 2), byVert(b + 2, ht / 2 - h / 2, ht - b - 1)},
                byVert(Right, Centre, Left), 900};
    case TrDown:
        // Downward text has its glyph tops on the right, so the line extends leftward from its
        // origin and h is added: left-aligned text starts at 13 + 1 + 1 = 15 with the same
        // numbers.
        return {{byAlign(h + b + 1, w - b - 2, h / 2 + w / 2), byVert(b + 1, ht / 2 - h / 2, ht - b - 2)},
                byVert(Left, Centre, Right), 2700};
    default:  // trNone
        return {{byAlign(b + 2, w - b - 2, w / 2), byVert(b + 2, ht / 2 - h / 2, ht - b - h - 1)},
                byAlign(Left, Right, Centre), 0};
    }
}

void AppendCaption(PaintOps& ops, const GradPanProps& props, Size panel, int captionHeight) {
    if (props.Caption.empty()) return;
    const CaptionPlacement p = PlaceCaption(props, panel, captionHeight);
    // The effect copies come first so that the plain caption covers their middle. With teShadow
    // and origin (100, 14) the shadow goes to (101, 15).
    for (const EffectOutput& e : EffectOutputs(props.TextEffect))
        ops.push_back(TextOp{{p.origin.x + e.dx, p.origin.y + e.dy},
                             e.black ? kBlack : props.ColorShadow & kRgbMask, p.anchor, p.escapement});
    ops.push_back(TextOp{p.origin, props.FontColor & kRgbMask, p.anchor, p.escapement});
}

void AppendBevels(PaintOps& ops, const GradPanProps& props, Size panel) {
    // o ends up as the inset of the inner bevel: BevelWidth 2 and BorderWidth 3 give 5 with an
    // outer bevel, and 1 + 3 = 4 without one.
    int o = 1;
    if (props.BevelOuter != bvNone) {
        AppendOuterBevel(ops, props, panel);
        o = props.BevelWidth;
    }
    o += props.BorderWidth;
    if (props.BevelInner != bvNone) AppendInnerBevel(ops, props, panel, o);
    if (props.Ctl3D && props.BevelInner != bvNone) {
        // The frames repaint the border strip in the plain colour, over the background. With the
        // numbers above and an outer bevel, b is 1 and they lie at insets 2, 3 and 4, right up to
        // the inner bevel at 5.
        const int b = props.BevelOuter != bvNone ? props.BevelWidth - 1 : 0;
        for (int i = 1; i <= props.BorderWidth; ++i)
            ops.push_back(FrameOp{{b + i, b + i, panel.width - i - b, panel.height - i - b}, props.Color & kRgbMask});
    }
}

PaintOps PaintGradPan(const GradPanProps& props, Size panel, int captionHeight) {
    PaintOps ops;
    // The steps below can count on a positive size.
    if (panel.width <= 0 || panel.height <= 0) return ops;
    ops.push_back(FillOp{{0, 0, panel.width, panel.height}, props.Color & kRgbMask});
    AppendBackground(ops, props, panel);
    AppendCaption(ops, props, panel, captionHeight);
    AppendBevels(ops, props, panel);
    return ops;
}

PaintOps PlaceholderPictureOps() {
    const Rect all = RectAt({0, 0}, kPlaceholderPictureSize);
    PaintOps ops;
    ops.push_back(FillOp{all, kWhite});
    ops.push_back(FrameOp{all, kBlack});
    return ops;
}

HitTestAnswer GradPanHitTest(const GradPanProps& props, Size panel, Point client) {
    if (!props.Moveable) return htNowhere;
    const int m = props.Marge, x = client.x, y = client.y;
    const int w = panel.width, h = panel.height;
    // Corners are tested before their edges, which would otherwise take their points. With w = 100
    // and Marge 6, the left margin is x 0 to 5 and the right one x 95 to 99.
    if (x < m && y < m) return htTopLeft;
    if (x < m && h - y < m) return htBottomLeft;
    if (x < m) return htLeft;
    if (w - x < m && y < m) return htTopRight;
    if (w - x < m && h - y < m) return htBottomRight;
    if (w - x < m) return htRight;
    if (y < m) return htTop;
    if (h - y < m) return htBottom;
    return htCaption;
}

}  // namespace pellmark::layout
