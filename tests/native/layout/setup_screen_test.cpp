#include <gtest/gtest.h>

#include <string>

#include "engine/layout/setup_screen.h"
#include "tests/native/layout/raster.h"

namespace pellmark::layout {
namespace {

TEST(DisplayStyleEffect, ElevenExactValuesSelectAnEffect) {
    const struct {
        const char* style;
        TDirection effect;
    } cases[] = {
        {"Solid Color", bdFlat},           {"Horizontal In", bdHorzIn},
        {"Horizontal Out", bdHorzOut},     {"Vertical In", bdVertIn},
        {"Vertical Out", bdVertOut},       {"Left", bdLeft},
        {"Right", bdRight},                {"Up", bdUp},
        {"Down", bdDown},                  {"Stretch Bitmap Image", bdStretchImage},
        {"Tile Bitmap Image", bdTileImage},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayStyleEffect(c.style), c.effect) << c.style;
    // The effects keep the panel's stored numbering.
    EXPECT_EQ(static_cast<int>(bdHorzIn), 7);
    EXPECT_EQ(static_cast<int>(bdVertOut), 10);
}

// Matching is exact, so other case, a stray blank, a shortened name or the enumerator's own name
// gives no value. The caller can then tell "unknown" from bdFlat, which is a real choice.
TEST(DisplayStyleEffect, AnythingElseKeepsTheCurrentEffect) {
    for (const char* style : {"Horiz In", "solid color", "LEFT", "Up ", " Up", "Solid Color ", "", "Stretch Bitmap", "bdFlat", "7"})
        EXPECT_FALSE(DisplayStyleEffect(style).has_value()) << '"' << style << '"';
    // The explicit length keeps the NUL in the string. A comparison that stopped at the NUL would
    // take this for "Up".
    EXPECT_FALSE(DisplayStyleEffect(std::string("Up\0", 3)).has_value());
}

// The test is for ".bmp" in any case and at any place, so "logo.Bmp.gif" is a still picture. The
// dot counts: plain "bmp" is not one. Any other name that isn't empty falls through to Animated,
// even without an extension.
TEST(LogoKindOf, BmpAnywhereInTheNameMeansAStillPicture) {
    const struct {
        const char* file;
        LogoKind kind;
    } cases[] = {
        {"", LogoKind::None},
        {"logo.bmp", LogoKind::Still},
        {"Pics\\LOGO.BMP", LogoKind::Still},
        {"logo.Bmp.gif", LogoKind::Still},
        {"anim.gif", LogoKind::Animated},
        {"logo.bm", LogoKind::Animated},
        {"bmp", LogoKind::Animated},
        {"logo", LogoKind::Animated},
    };
    for (const auto& c : cases) EXPECT_EQ(LogoKindOf(c.file), c.kind) << c.file;
}

// The 8 pixels are added to the whole width and height, not to each side, and grow with the dpi: 8
// * 144 / 96 = 12, so 40 becomes 52. A still picture has no border, so its frame stays the same at
// either dpi.
TEST(LogoFrameSize, AnimatedLogosGetAnEightPixelBorder) {
    EXPECT_EQ(LogoFrameSize(LogoKind::Still, {40, 30}, 96), (Size{40, 30}));
    EXPECT_EQ(LogoFrameSize(LogoKind::Still, {40, 30}, 144), (Size{40, 30}));
    EXPECT_EQ(LogoFrameSize(LogoKind::Animated, {40, 30}, 96), (Size{48, 38}));
    EXPECT_EQ(LogoFrameSize(LogoKind::Animated, {40, 30}, 144), (Size{52, 42}));
}

TEST(LogoPosition, SevenPlacesOthersKeepTheLogoWhereItIs) {
    LogoPlacementInput in;
    in.screen = {1024, 768};
    in.frame = {100, 61};
    in.textLine3Bottom = 80;
    in.textLine4Top = 750;
    // A point that none of the seven places produces, so a result of {33, 44} shows that the
    // position was not recognised.
    in.current = {33, 44};
    const struct {
        const char* pos;
        Point at;
    } cases[] = {
        {"Upper Right", {919, 5}},
        {"Bottom Right", {919, 702}},
        {"Upper Left (Under Text)", {5, 90}},
        {"Bottom Left", {5, 702}},
        {"Upper Center", {462, 90}},
        {"Lower Center", {462, 684}},
        {"Center", {462, 354}},
        {"upper right", {33, 44}},
        {"Upper Left", {33, 44}},
        {"", {33, 44}},
    };
    for (const auto& c : cases) EXPECT_EQ(LogoPosition(c.pos, in), c.at) << c.pos;

    // 5 * 1.5 is 7.5 and rounds up to 8. Screen, frame and text edges are already in pixels and
    // are not scaled again.
    in.dpi = 144;  // margins 8 and 15
    EXPECT_EQ(LogoPosition("Upper Right", in), (Point{916, 8}));
    EXPECT_EQ(LogoPosition("Upper Left (Under Text)", in), (Point{8, 95}));
    EXPECT_EQ(LogoPosition("Lower Center", in), (Point{462, 681}));
}

TEST(StackTextLines, ThreeLinesFromTheTopLeftTheFourthAlongTheBottom) {
    const std::array<Size, 4> sizes{Size{300, 40}, Size{200, 20}, Size{4, 20}, Size{180, 16}};
    const auto at96 = StackTextLines({1024, 768}, sizes, 96);
    EXPECT_EQ(at96[0], (Rect{8, 8, 308, 48}));
    EXPECT_EQ(at96[1], (Rect{8, 50, 208, 70}));
    EXPECT_EQ(at96[2], (Rect{8, 72, 12, 92}));
    EXPECT_EQ(at96[3], (Rect{0, 752, 1024, 768}));

    // Margin and gap scale to 12 and 3, while the measured sizes are used as given.
    const auto at144 = StackTextLines({1536, 1152}, sizes, 144);
    EXPECT_EQ(at144[0], (Rect{12, 12, 312, 52}));
    EXPECT_EQ(at144[1], (Rect{12, 55, 212, 75}));
    EXPECT_EQ(at144[2], (Rect{12, 78, 16, 98}));
    EXPECT_EQ(at144[3], (Rect{0, 1136, 1536, 1152}));
}

TEST(LayoutSetupScreen, FollowsTheScreenWhenItChangesSize) {
    SetupScreenInput in;
    in.textLineSizes = {Size{300, 40}, Size{200, 20}, Size{4, 19}, Size{180, 16}};
    in.logoFrame = {48, 38};
    in.logoNow = {1, 2};
    // These three positions depend on the right edge, the bottom edge or the middle, so a larger
    // screen has to move the logo both right and down.
    for (const char* pos : {"Bottom Right", "Lower Center", "Center"}) {
        in.logoPos = pos;
        in.screen = {800, 600};
        const SetupScreenLayout small = LayoutSetupScreen(in);
        in.screen = {1280, 1024};
        const SetupScreenLayout large = LayoutSetupScreen(in);
        EXPECT_EQ(large.textLines[3].bottom, 1024) << pos;
        EXPECT_EQ(large.textLines[3].Width(), 1280) << pos;
        EXPECT_EQ(large.textLines[0], small.textLines[0]) << pos;
        EXPECT_GT(large.logo.left, small.logo.left) << pos;
        EXPECT_GT(large.logo.top, small.logo.top) << pos;
        EXPECT_EQ(large.logo.Width(), 48);
        EXPECT_EQ(large.logo.Height(), 38);
    }
    in.logoPos = "Lower Center";
    in.screen = {800, 600};
    // The left edge is (800 - 48) / 2 = 376, and the top is 584 - 5 - 38 = 541.
    EXPECT_EQ(LayoutSetupScreen(in).logo, (Rect{376, 541, 424, 579}));  // 5 above line 4 at 584
}

TEST(LayoutSetupScreen, UnderTextLogoGoesTenPixelsBelowAnEmptyThirdLine) {
    SetupScreenInput in;
    in.screen = {640, 480};
    // Line 3 is empty but measured as one blank line of its font.
    in.textLineSizes = {Size{250, 37}, Size{180, 19}, Size{4, 19}, Size{640, 15}};
    in.logoPos = "Upper Left (Under Text)";
    in.logoFrame = {32, 32};
    const SetupScreenLayout out = LayoutSetupScreen(in);
    // The lines stack as 8 to 45, 47 to 66 and 68 to 87. The empty line still takes up its height,
    // which puts the logo at 87 + 10 = 97. The logo's left margin is 5, not the 8 of the text.
    EXPECT_EQ(out.textLines[2], (Rect{8, 68, 12, 87}));
    EXPECT_EQ(out.logo, (Rect{5, 97, 37, 129}));
}

}  // namespace
}  // namespace pellmark::layout
