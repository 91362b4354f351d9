// The setup screen's layout: the full-screen gradient panel behind the
// wizard, its four text lines, the logo in one of seven places, and the
// display style that picks the panel's background effect. Everything is
// computed again whenever the screen changes size.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "engine/layout/dpi.h"
#include "engine/layout/geometry.h"
#include "engine/layout/gradient.h"

namespace pellmark::layout {

// The effect a "Display Style" value selects ("Solid Color", "Horizontal In",
// …, "Tile Bitmap Image"); nothing for any other value, which leaves the
// current effect as it is. Values compare exactly, case included.
std::optional<TDirection> DisplayStyleEffect(std::string_view displayStyle);

// The kind of logo a "Logo File" names: none when empty, a still picture
// when its upper-cased name contains ".BMP" anywhere, else an animated one.
enum class LogoKind { None, Still, Animated };
LogoKind LogoKindOf(std::string_view logoFile);

// The size of the logo's frame (the place-holding panel): the picture's own
// size for a still logo, 8 design pixels larger each way for an animated
// one (its bevelled border). Pictures are shown at their own size.
Size LogoFrameSize(LogoKind kind, Size picture, int dpi);

// What placing the logo needs: the screen, the frame's size, the third text
// line's bottom and the fourth's top, and where the logo is now.
struct LogoPlacementInput {
    Size screen;
    Size frame;
    int textLine3Bottom = 0;
    int textLine4Top = 0;
    Point current;
    int dpi = kDesignDpi;
};

// The logo's top left corner for a "Logo Pos" value ("Upper Right",
// "Bottom Right", "Upper Left (Under Text)", "Bottom Left", "Upper Center",
// "Lower Center", "Center"); any other value keeps the current corner.
Point LogoPosition(std::string_view logoPos, const LogoPlacementInput& in);

// The four text lines: lines 1 to 3 stacked from the top left (line 1 at
// 8,8, each further one 2 pixels under the one above), line 4 across the
// whole width along the bottom edge, its text centred. sizes are the
// labels' sizes from their text and font; an empty text measures as one
// blank line, so an empty line still takes its height.
std::array<Rect, 4> StackTextLines(Size screen, const std::array<Size, 4>& sizes, int dpi);

struct SetupScreenInput {
    Size screen;
    int dpi = kDesignDpi;
    std::array<Size, 4> textLineSizes{};
    std::string_view logoPos;
    Size logoFrame;
    Point logoNow;
};

struct SetupScreenLayout {
    std::array<Rect, 4> textLines{};
    Rect logo;  // the logo's frame
};

// Text lines first, then the logo, which may sit under the third line or
// above the fourth.
SetupScreenLayout LayoutSetupScreen(const SetupScreenInput& in);

}  // namespace pellmark::layout
