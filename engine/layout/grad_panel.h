// The gradient panel TGradPan as arithmetic: from its properties and size to
// the list of drawing operations that paint it, and its answer to the
// system's hit test when the user may move and size it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/layout/geometry.h"
#include "engine/layout/gradient.h"
#include "engine/layout/paint_ops.h"

namespace pellmark::layout {

enum TVertAlign : std::uint8_t { vlTop, vlCenter, VlBottom };
enum TTextEffect : std::uint8_t { tenone, teShadow, teRaised, teLowered, teEmbossed };
enum TTextRotation : std::uint8_t { trNone, TrUp, TrDown };
// The panel's horizontal text alignment and bevel kinds.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised };

// Everything painting reads. Colours are used as RGB values as they stand;
// `Color`, the plain panel colour, must already be an RGB value (a system
// colour is looked up by the caller).
struct GradPanProps {
    TDirection BackGroundEffect = bdVertIn;
    TVertAlign VertAlign = vlCenter;
    Colour ColorEnd = 0xFFFFFF;
    Colour ColorStart = 0x808000;
    Colour ColorShadow = 0x808080;
    TTextEffect TextEffect = teShadow;
    TTextRotation TextRotation = trNone;
    bool Ctl3D = false;
    int Marge = 6;
    bool Moveable = false;

    // Inherited panel properties.
    std::string Caption;
    TAlignment Alignment = taCenter;
    Colour Color = 0xC0C0C0;
    Colour FontColor = kBlack;
    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvRaised;
    int BevelWidth = 1;
    int BorderWidth = 0;

    // Size of the panel's picture; an empty size means no picture.
    Size BitmapSize{50, 50};
};

// The operations that paint a panel of the given client size, in order: the
// plain panel colour, the background, the caption with its effect, the
// bevels. captionHeight is the height of "^_" in the panel's font.
PaintOps PaintGradPan(const GradPanProps& props, Size panel, int captionHeight);

// The pieces PaintGradPan puts together.
void AppendBackground(PaintOps& ops, const GradPanProps& props, Size panel);
void AppendCaption(PaintOps& ops, const GradPanProps& props, Size panel, int captionHeight);
void AppendBevels(PaintOps& ops, const GradPanProps& props, Size panel);

// Where the caption's last (plain) output goes and how it is anchored and
// turned.
struct CaptionPlacement {
    Point origin;
    TextAnchor anchor = TextAnchor::Left;
    int escapement = 0;
    friend bool operator==(const CaptionPlacement&, const CaptionPlacement&) = default;
};
CaptionPlacement PlaceCaption(const GradPanProps& props, Size panel, int captionHeight);

// The inset of the pictures from the panel's edges.
int PictureInset(const GradPanProps& props);

// The placeholder picture a new panel holds: 50 × 50 white with a black
// one-pixel frame.
constexpr Size kPlaceholderPictureSize{50, 50};
PaintOps PlaceholderPictureOps();

// The system's hit-test answers the panel gives.
enum HitTestAnswer : int {
    htNowhere = 0,
    htCaption = 2,
    htLeft = 10,
    htRight = 11,
    htTop = 12,
    htTopLeft = 13,
    htTopRight = 14,
    htBottom = 15,
    htBottomLeft = 16,
    htBottomRight = 17,
};

// The answer for a point in client coordinates: nowhere unless Moveable;
// then a corner or edge within Marge pixels of the border, else the caption,
// so the panel is dragged.
HitTestAnswer GradPanHitTest(const GradPanProps& props, Size panel, Point client);

}  // namespace pellmark::layout
