#include "engine/layout/setup_screen.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/text.h"
namespace pellmark::layout {

namespace {

struct DisplayStyle {
    std::string_view name;
    TDirection effect;
};

constexpr DisplayStyle kDisplayStyles[] = {
    {"Solid Color", bdFlat},
    {"Horizontal In", bdHorzIn},
    {"Horizontal Out", bdHorzOut},
    {"Vertical In", bdVertIn},
    {"Vertical Out", bdVertOut},
    {"Left", bdLeft},
    {"Right", bdRight},
    {"Up", bdUp},
    {"Down", bdDown},
    {"Stretch Bitmap Image", bdStretchImage},
    {"Tile Bitmap Image", bdTileImage},
};

// Design pixels of the setup screen.
constexpr int kTextMargin = 8;   // left of the text lines, top of the first
constexpr int kTextGap = 2;      // between stacked text lines
constexpr int kLogoMargin = 5;   // from the screen edges and above line 4
constexpr int kLogoUnderText = 10;
constexpr int kAnimatedLogoBorder = 8;

}  // namespace

// The name must match exactly, case included; nullopt keeps an unknown name apart from "Solid
// Color", which gives bdFlat.
std::optional<TDirection> DisplayStyleEffect(std::string_view displayStyle) {
    for (const DisplayStyle& style : kDisplayStyles)
        if (style.name == displayStyle) return style.effect;
    return std::nullopt;
}

LogoKind LogoKindOf(std::string_view logoFile) {
    if (logoFile.empty()) return LogoKind::None;
    const std::string upper = UpperCaseAscii(std::string(logoFile));
    return upper.find(".BMP") != std::string::npos ? LogoKind::Still : LogoKind::Animated;
}

// The border is the total added to each dimension, not a width per side: at 144 DPI it is 12, so a
// 100 × 50 animation gets a 112 × 62 frame.
Size LogoFrameSize(LogoKind kind, Size picture, int dpi) {
    if (kind != LogoKind::Animated) return picture;
    const int border = ScaleForDpi(kAnimatedLogoBorder, dpi);
    return {picture.width + border, picture.height + border};
}

Point LogoPosition(std::string_view logoPos, const LogoPlacementInput& in) {
    const int margin = ScaleForDpi(kLogoMargin, in.dpi);
    const int underText = in.textLine3Bottom + ScaleForDpi(kLogoUnderText, in.dpi);
    const int w = in.screen.width, h = in.screen.height;
    const int right = w - in.frame.width - margin;
    const int bottom = h - in.frame.height - margin;
    // Each half is truncated before subtracting: 800 and 101 give 400 − 50 = 350, where halving
    // the difference would give 349.
    const int centreX = w / 2 - in.frame.width / 2;
    if (logoPos == "Upper Right") return {right, margin};
    if (logoPos == "Bottom Right") return {right, bottom};
    if (logoPos == "Upper Left (Under Text)") return {margin, underText};
    if (logoPos == "Bottom Left") return {margin, bottom};
    if (logoPos == "Upper Center") return {centreX, underText};
    if (logoPos == "Lower Center") return {centreX, in.textLine4Top - in.frame.height - margin};
    if (logoPos == "Center") return {centreX, h / 2 - in.frame.height / 2};
    // An unrecognised position name leaves the logo where it is.
    return in.current;
}

std::array<Rect, 4> StackTextLines(Size screen, const std::array<Size, 4>& sizes, int dpi) {
    const int margin = ScaleForDpi(kTextMargin, dpi);
    const int gap = ScaleForDpi(kTextGap, dpi);
    std::array<Rect, 4> lines{};
    int top = margin;
    for (int i = 0; i < 3; ++i) {
        lines[i] = RectAt({margin, top}, sizes[i]);
        top = lines[i].bottom + gap;
    }
    lines[3] = {0, screen.height - sizes[3].height, screen.width, screen.height};
    return lines;
}

SetupScreenLayout LayoutSetupScreen(const SetupScreenInput& in) {
    SetupScreenLayout out;
    out.textLines = StackTextLines(in.screen, in.textLineSizes, in.dpi);
    const LogoPlacementInput logo{in.screen, in.logoFrame, out.textLines[2].bottom, out.textLines[3].top,
                                  in.logoNow, in.dpi};
    out.logo = RectAt(LogoPosition(in.logoPos, logo), in.logoFrame);
    return out;
}

}  // namespace pellmark::layout
