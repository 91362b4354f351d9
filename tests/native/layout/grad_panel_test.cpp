/*
 * Checks how a gradient panel turns its properties into a list of paint operations, and how it
 * answers hit tests. Painting runs from the panel colour through background and caption to bevels,
 * and the Append functions add to a list the caller owns, so a reused list has to be cleared
 * first. Some tests compare the operations themselves; the bevel and placeholder tests run them on
 * a raster and read pixels back, which leaves the order of the lines free as long as the picture
 * is right.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/layout/grad_panel.h"
#include "tests/native/layout/raster.h"

namespace pellmark::layout {
namespace {

using test::OpsOfKind;
using test::Raster;

// A panel with nothing inherited in the way: no bevels, no caption.
GradPanProps PlainPanel(TDirection effect) {
    GradPanProps p;
    p.BackGroundEffect = effect;
    // Bevel lines would otherwise join the operations and upset the tests that count them.
    p.BevelOuter = bvNone;
    p.ColorStart = 0x0000FF;
    p.ColorEnd = 0x00FF00;
    p.Color = 0xC0C0C0;
    return p;
}

// Later tests lean on these values without setting them: the hit test table assumes a Marge of 6,
// and the picture tests must clear BitmapSize to get a missing picture.
TEST(GradPanProps, NewPanelDefaults) {
    const GradPanProps p;
    EXPECT_EQ(p.BackGroundEffect, bdVertIn);
    EXPECT_EQ(p.VertAlign, vlCenter);
    EXPECT_EQ(p.ColorEnd, 0xFFFFFFu);
    EXPECT_EQ(p.ColorStart, 0x808000u);
    EXPECT_EQ(p.ColorShadow, 0x808080u);
    EXPECT_EQ(p.TextEffect, teShadow);
    EXPECT_EQ(p.TextRotation, trNone);
    EXPECT_FALSE(p.Ctl3D);
    EXPECT_EQ(p.Marge, 6);
    EXPECT_FALSE(p.Moveable);
    EXPECT_EQ(p.BitmapSize, kPlaceholderPictureSize);
}

TEST(PaintGradPan, PanelColourFirstThenBackgroundTextAndBevels) {
    GradPanProps p = PlainPanel(bdFlat);
    p.Caption = "Hi";
    // The default teShadow would add a second text operation and shift the indexes below.
    p.TextEffect = tenone;
    p.BevelOuter = bvRaised;
    const PaintOps ops = PaintGradPan(p, {40, 20}, 10);
    // Two fills, one text and four bevel lines. The check is an ASSERT because the indexing that
    // follows would run past the end of a shorter list.
    ASSERT_EQ(ops.size(), 2u + 1u + 4u);
    EXPECT_EQ(std::get<FillOp>(ops[0]), (FillOp{{0, 0, 40, 20}, 0xC0C0C0}));
    EXPECT_EQ(std::get<FillOp>(ops[1]), (FillOp{{0, 0, 40, 20}, 0x0000FF}));
    EXPECT_TRUE(std::holds_alternative<TextOp>(ops[2]));
    for (size_t i = 3; i < ops.size(); ++i) EXPECT_TRUE(std::holds_alternative<LineOp>(ops[i])) << i;
    // A panel with no width or a negative height paints nothing at all, not even the panel colour.
    EXPECT_TRUE(PaintGradPan(p, {0, 20}, 10).empty());
    EXPECT_TRUE(PaintGradPan(p, {40, -1}, 10).empty());
}

TEST(PaintGradPan, FlatAndMissingPicturesFillWithTheStartColourAsItStands) {
    for (TDirection effect : {bdFlat, bdStretchImage, bdTileImage}) {
        GradPanProps p = PlainPanel(effect);
        // New properties carry the placeholder picture's size, so without this the two picture
        // effects would draw a picture instead of falling back to the fill.
        p.BitmapSize = {};
        // Only the low 24 bits survive: 0x80000005 is painted as 0x000005.
        p.ColorStart = 0x80000005;  // a system colour code is not looked up
        PaintOps ops;
        AppendBackground(ops, p, {30, 20});
        ASSERT_EQ(ops.size(), 1u) << int(effect);
        EXPECT_EQ(std::get<FillOp>(ops[0]), (FillOp{{0, 0, 30, 20}, 0x000005})) << int(effect);
    }
    GradPanProps p = PlainPanel(bdStretchImage);
    // One zero dimension is enough for the fallback, even with a height of 30.
    p.BitmapSize = {0, 30};  // a picture with no width is empty too
    PaintOps ops;
    AppendBackground(ops, p, {30, 20});
    EXPECT_TRUE(std::holds_alternative<FillOp>(ops.at(0)));
}

TEST(PaintGradPan, PicturesStretchedIntoTheInsetOrTiledFromIt) {
    const struct {
        const char* name;
        TDirection effect;
        bool ctl3d;
        int bevelWidth, borderWidth;
        Size panel, picture;
        // At most one of the two lists is filled in a case. Both empty means that nothing is
        // drawn: in a panel 14 wide with inset 7, the right edge 14 - 7 - 1 = 6 lies left of the
        // inset, and no fill takes the picture's place.
        std::vector<StretchedPictureOp> stretched;
        std::vector<TiledPictureOp> tiled;
    } cases[] = {
        {"stretch", bdStretchImage, false, 2, 3, {200, 100}, {50, 50}, {{{0, 0, 199, 99}}}, {}},
        {"stretch inset", bdStretchImage, true, 2, 3, {200, 100}, {50, 50}, {{{7, 7, 192, 92}}}, {}},
        {"stretch too small", bdStretchImage, true, 2, 3, {14, 100}, {50, 50}, {}, {}},
        // One copy at the inset when the picture is larger than the panel.
        {"tile larger than panel", bdTileImage, true, 1, 0, {40, 30}, {64, 64}, {}, {{{2, 2, 66, 66}, {2, 2}}}},
        // 120 / 50 + 1 = 3 columns, 70 / 30 + 1 = 3 rows.
        {"tile 3 x 3", bdTileImage, false, 1, 0, {120, 70}, {50, 30}, {}, {{{0, 0, 150, 90}, {0, 0}}}},
        // An exact fit still adds one column and row beyond the panel:
        // inset 3, (106 - 6) / 50 + 1 = 3 columns, (56 - 6) / 50 + 1 = 2 rows.
        {"tile exact fit", bdTileImage, true, 1, 1, {106, 56}, {50, 50}, {}, {{{3, 3, 153, 103}, {3, 3}}}},
        {"tile 1 x 1 picture", bdTileImage, false, 1, 0, {1920, 1080}, {1, 1}, {}, {{{0, 0, 1921, 1081}, {0, 0}}}},
    };
    for (const auto& c : cases) {
        GradPanProps p = PlainPanel(c.effect);
        // Ctl3D switches the inset on. It is twice the bevel width plus the border width, 2 * 2 +
        // 3 = 7 in the stretch case, and applies although PlainPanel has no outer bevel. The
        // stretched picture ends one pixel short of the far inset: 200 - 7 - 1 = 192 and 100 - 7 -
        // 1 = 92.
        p.Ctl3D = c.ctl3d;
        p.BevelWidth = c.bevelWidth;
        p.BorderWidth = c.borderWidth;
        p.BitmapSize = c.picture;
        PaintOps ops;
        AppendBackground(ops, p, c.panel);
        EXPECT_EQ(OpsOfKind<StretchedPictureOp>(ops), c.stretched) << c.name;
        EXPECT_EQ(OpsOfKind<TiledPictureOp>(ops), c.tiled) << c.name;
        // The total rules out a stray fill beside the picture. It also holds tiling to a single
        // operation for the whole grid, even for the 1921 by 1081 copies of the 1 x 1 picture.
        EXPECT_EQ(ops.size(), c.stretched.size() + c.tiled.size()) << c.name;
    }
}

TEST(PlaceCaption, OriginAndAnchorFollowRotationAndAlignment) {
    // 200 × 100 panel, border 3 + bevel 2, text height 14.
    const struct {
        TTextRotation rotation;
        TAlignment align;
        TVertAlign vert;
        // Turned text swaps the roles of the axes: the alignment picks x from the text height, and
        // the vertical alignment picks the anchor. Upward text ends at the top, so vlTop anchors
        // it Right; downward text starts there, so vlTop anchors it Left. Centred across the
        // width, upward text has x = (200 - 14) / 2 = 93, while downward text extends to the left
        // of its origin and starts at 93 + 14 = 107.
        CaptionPlacement expected;
    } cases[] = {
        {trNone, taLeftJustify, vlTop, {{7, 7}, TextAnchor::Left, 0}},
        {trNone, taRightJustify, vlCenter, {{193, 43}, TextAnchor::Right, 0}},
        {trNone, taCenter, VlBottom, {{100, 80}, TextAnchor::Centre, 0}},
        {TrUp, taLeftJustify, vlTop, {{7, 7}, TextAnchor::Right, 900}},
        {TrUp, taRightJustify, vlCenter, {{180, 43}, TextAnchor::Centre, 900}},
        {TrUp, taCenter, VlBottom, {{93, 94}, TextAnchor::Left, 900}},
        {TrDown, taLeftJustify, vlTop, {{20, 6}, TextAnchor::Left, 2700}},
        {TrDown, taRightJustify, vlCenter, {{193, 43}, TextAnchor::Centre, 2700}},
        {TrDown, taCenter, VlBottom, {{107, 93}, TextAnchor::Right, 2700}},
    };
    for (const auto& c : cases) {
        GradPanProps p;
        p.BorderWidth = 3;
        p.BevelWidth = 2;
        p.TextRotation = c.rotation;
        p.Alignment = c.align;
        p.VertAlign = c.vert;
        const CaptionPlacement got = PlaceCaption(p, {200, 100}, 14);
        EXPECT_EQ(got.origin, c.expected.origin) << int(c.rotation) << "/" << int(c.align) << "/" << int(c.vert);
        EXPECT_EQ(got.anchor, c.expected.anchor) << int(c.rotation) << "/" << int(c.align) << "/" << int(c.vert);
        EXPECT_EQ(got.escapement, c.expected.escapement);
    }
}

TEST(AppendCaption, EffectsDrawOffsetCopiesThenTheCaptionInTheFontColour) {
    // Three different colours, so that a copy drawn in the wrong one fails the comparison.
    constexpr Colour S = 0x00AA55, F = 0x0000FF, K = kBlack;
    // An expected text output, given as an offset from the place PlaceCaption returns. The order
    // matters: the font colour comes last so that it lies on top of the copies.
    struct Out {
        int dx, dy;
        Colour colour;
    };
    const struct {
        TTextEffect effect;
        std::vector<Out> outputs;
    } cases[] = {
        {tenone, {{0, 0, F}}},
        {teShadow, {{1, 1, S}, {0, 0, F}}},
        {teRaised, {{-1, 0, S}, {0, -1, S}, {1, 0, K}, {0, 1, K}, {0, 0, F}}},
        {teLowered, {{1, 0, S}, {0, 1, S}, {-1, 0, K}, {0, -1, K}, {0, 0, F}}},
        {teEmbossed, {{-1, 0, S}, {1, 0, S}, {0, -1, S}, {0, 1, S}, {0, 0, F}}},
    };
    for (const auto& c : cases) {
        GradPanProps p;
        p.Caption = "Setup";
        p.ColorShadow = S;
        p.FontColor = F;
        p.TextEffect = c.effect;
        // The offsets are panel pixels and do not turn with the text, so the same table holds for
        // a rotated caption.
        p.TextRotation = TrDown;
        const CaptionPlacement at = PlaceCaption(p, {300, 60}, 12);
        PaintOps ops;
        AppendCaption(ops, p, {300, 60}, 12);
        const std::vector<TextOp> texts = OpsOfKind<TextOp>(ops);
        ASSERT_EQ(texts.size(), c.outputs.size()) << int(c.effect);
        for (size_t i = 0; i < texts.size(); ++i) {
            const TextOp expected{{at.origin.x + c.outputs[i].dx, at.origin.y + c.outputs[i].dy},
                                  c.outputs[i].colour, at.anchor, 2700};
            EXPECT_EQ(texts[i], expected) << int(c.effect) << " output " << i;
        }
    }
    // The default effect is teShadow, yet without a caption not even the shadow copy is emitted.
    GradPanProps empty;
    PaintOps ops;
    AppendCaption(ops, empty, {300, 60}, 12);
    EXPECT_TRUE(ops.empty());
}

TEST(AppendBevels, OuterBevelLightTopLeftDarkBottomRight) {
    const Size panel{20, 10};
    const struct {
        TBevelCut outer;
        Colour topLeft, bottomRight;
    } cases[] = {{bvRaised, kWhite, kGrey}, {bvLowered, kGrey, kWhite}};
    for (const auto& c : cases) {
        GradPanProps p = PlainPanel(bdFlat);
        p.BevelOuter = c.outer;
        p.BevelWidth = 2;
        PaintOps ops;
        AppendBevels(ops, p, panel);
        // The raster starts in a colour that no bevel uses, so a pixel that was never drawn can be
        // told from a drawn one.
        Raster r(panel, 0x123456);
        r.Run(ops);
        const Colour inside = 0x123456;
        // Top and left edges, two pixels deep.
        for (Point pt : {Point{0, 0}, Point{1, 1}, Point{10, 0}, Point{10, 1}, Point{0, 5}, Point{1, 5}, Point{19, 0},
                         Point{18, 1}})
            EXPECT_EQ(r.At(pt.x, pt.y), c.topLeft) << pt << " outer " << int(c.outer);
        // Bottom and right edges, the bottom line running into the corner.
        for (Point pt : {Point{0, 9}, Point{1, 8}, Point{10, 9}, Point{10, 8}, Point{19, 5}, Point{18, 5}, Point{19, 9}})
            EXPECT_EQ(r.At(pt.x, pt.y), c.bottomRight) << pt << " outer " << int(c.outer);
        // The first pixels inside a ring two deep: 2 from the top left, and 20 - 2 - 1 = 17 and 10
        // - 2 - 1 = 7 from the bottom right.
        EXPECT_EQ(r.At(2, 2), inside);
        EXPECT_EQ(r.At(17, 7), inside);
    }
}

TEST(AppendBevels, InnerBevelSitsInsideTheBorder) {
    GradPanProps p = PlainPanel(bdFlat);
    p.BevelOuter = bvNone;  // offset starts at 1
    p.BevelInner = bvLowered;
    p.BevelWidth = 1;
    p.BorderWidth = 2;
    const Size panel{20, 10};
    PaintOps ops;
    AppendBevels(ops, p, panel);
    Raster r(panel, 0x123456);
    r.Run(ops);
    // Offset 1 plus border 2 puts the ring at 3, with its right column at 20 - 3 - 1 = 16 and its
    // bottom row at 10 - 3 - 1 = 6. Lowered means grey at the top and left, white at the bottom
    // and right.
    EXPECT_EQ(r.At(3, 3), kGrey);
    EXPECT_EQ(r.At(16, 3), kGrey);
    EXPECT_EQ(r.At(3, 5), kGrey);
    EXPECT_EQ(r.At(8, 6), kWhite);
    EXPECT_EQ(r.At(16, 5), kWhite);
    // Three points just outside the ring and one just inside, which holds the bevel to a single
    // pixel.
    for (Point pt : {Point{2, 2}, Point{17, 3}, Point{3, 7}, Point{4, 4}})
        EXPECT_EQ(r.At(pt.x, pt.y), 0x123456u) << pt;
}

TEST(AppendBevels, Ctl3DFramesTheBorderInThePanelColourOnlyWithAnInnerBevel) {
    GradPanProps p = PlainPanel(bdFlat);
    p.Ctl3D = true;
    p.BevelOuter = bvRaised;
    p.BevelInner = bvLowered;
    p.BevelWidth = 2;
    p.BorderWidth = 2;
    p.Color = 0x101010;
    PaintOps ops;
    AppendBevels(ops, p, {50, 40});
    // One frame for each pixel of border, starting where the outer bevel ends: at 2, then at 3,
    // each shrinking the rectangle by one on every side.
    EXPECT_EQ(OpsOfKind<FrameOp>(ops),
              (std::vector<FrameOp>{{{2, 2, 48, 38}, 0x101010}, {{3, 3, 47, 37}, 0x101010}}));
    EXPECT_EQ(OpsOfKind<LineOp>(ops).size(), 16u);  // 2 × 4 outer, 2 × 4 inner

    // Without an outer bevel the offset starts at 1 instead of 2, so both frames move out by one
    // pixel.
    p.BevelOuter = bvNone;
    ops.clear();
    AppendBevels(ops, p, {50, 40});
    EXPECT_EQ(OpsOfKind<FrameOp>(ops),
              (std::vector<FrameOp>{{{1, 1, 49, 39}, 0x101010}, {{2, 2, 48, 38}, 0x101010}}));

    // With both bevels gone nothing is drawn, although Ctl3D and the border width are still set.
    p.BevelInner = bvNone;
    ops.clear();
    AppendBevels(ops, p, {50, 40});
    EXPECT_TRUE(ops.empty());
}

TEST(PlaceholderPicture, WhiteWithABlackFrame) {
    Raster r(kPlaceholderPictureSize, 0x123456);
    r.Run(PlaceholderPictureOps());
    for (Point pt : {Point{0, 0}, Point{49, 0}, Point{0, 49}, Point{49, 49}, Point{25, 0}, Point{0, 25}})
        EXPECT_EQ(r.At(pt.x, pt.y), kBlack) << pt;
    // White starts at 1 and still holds at 48, so the frame is one pixel thick.
    for (Point pt : {Point{1, 1}, Point{48, 48}, Point{25, 25}}) EXPECT_EQ(r.At(pt.x, pt.y), kWhite) << pt;
}

TEST(GradPanHitTest, CornersEdgesAndCaptionWithinMarge) {
    // Marge keeps its default of 6. The near edges take coordinates below 6, so 5 is an edge and 6
    // is caption. The far edges take those above size minus Marge: 94 is still caption and 95 is
    // right, 44 is caption and 45 is bottom. Where two edges meet, the corner answer wins, as at
    // {5, 45}.
    GradPanProps p;
    p.Moveable = true;
    const Size panel{100, 50};
    const struct {
        Point at;
        HitTestAnswer answer;
    } cases[] = {
        {{3, 3}, htTopLeft},      {{3, 47}, htBottomLeft},  {{3, 20}, htLeft},      {{97, 3}, htTopRight},
        {{97, 47}, htBottomRight}, {{97, 20}, htRight},     {{50, 3}, htTop},       {{50, 47}, htBottom},
        {{50, 20}, htCaption},    {{5, 20}, htLeft},        {{6, 20}, htCaption},   {{95, 20}, htRight},
        {{94, 20}, htCaption},    {{50, 44}, htCaption},    {{50, 45}, htBottom},   {{5, 45}, htBottomLeft},
    };
    for (const auto& c : cases) EXPECT_EQ(GradPanHitTest(p, panel, c.at), c.answer) << c.at;

    // With no margin even the corner pixel belongs to the caption, because 0 is not below 0.
    p.Marge = 0;
    EXPECT_EQ(GradPanHitTest(p, panel, {0, 0}), htCaption);
    p.Moveable = false;
    // Restoring the margin leaves Moveable as the only difference from the first pass, so it alone
    // accounts for htNowhere at the same points.
    p.Marge = 6;
    for (const auto& c : cases) EXPECT_EQ(GradPanHitTest(p, panel, c.at), htNowhere) << c.at;
}

}  // namespace
}  // namespace pellmark::layout
