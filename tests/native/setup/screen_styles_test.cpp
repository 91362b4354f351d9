#include <gtest/gtest.h>

#include "engine/setup/screen_styles.h"

namespace pellmark::setup {
namespace {

using E = BackgroundEffect;

TEST(DisplayStyleEffect, ElevenExactTextsAndNothingElse) {
    const struct {
        const char* text;
        std::optional<E> effect;
    } cases[] = {
        {"Solid Color", E::bdFlat},
        {"Horizontal In", E::bdHorzIn},
        {"Horizontal Out", E::bdHorzOut},
        {"Vertical In", E::bdVertIn},
        {"Vertical Out", E::bdVertOut},
        {"Left", E::bdLeft},
        {"Right", E::bdRight},
        {"Up", E::bdUp},
        {"Down", E::bdDown},
        {"Stretch Bitmap Image", E::bdStretchImage},
        {"Tile Bitmap Image", E::bdTileImage},
        {"Horiz In", std::nullopt},  // the configuration's default keeps the design effect
        {"solid color", std::nullopt},
        {"Solid Color ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayStyleEffect(c.text), c.effect) << c.text;
    EXPECT_EQ(static_cast<int>(E::bdVertOut), 10);
    EXPECT_EQ(static_cast<int>(E::bdHorzIn), 7);
}

TEST(LogoPosition, TextsAndPlacesOnAScreen) {
    // Screen 800 x 600, logo frame 101 x 51, third text line ends at 60,
    // the fourth starts at 580.
    const LogoLayout layout = {800, 600, 101, 51, 60, 580};
    const struct {
        const char* text;
        int left, top;
    } cases[] = {
        {"Upper Right", 694, 5},       {"Bottom Right", 694, 544},      {"Upper Left (Under Text)", 5, 70},
        {"Bottom Left", 5, 544},       {"Upper Center", 350, 70},       {"Lower Center", 350, 524},
        {"Center", 350, 275},
    };
    for (const auto& c : cases) {
        const auto position = LogoPositionFromText(c.text);
        ASSERT_TRUE(position) << c.text;
        const Point p = LogoTopLeft(*position, layout);
        EXPECT_EQ(p.left, c.left) << c.text;
        EXPECT_EQ(p.top, c.top) << c.text;
    }
    EXPECT_EQ(LogoPositionFromText("upper right"), std::nullopt);
    EXPECT_EQ(LogoPositionFromText("Upper Left"), std::nullopt);
}

TEST(LogoFiles, KindAndNameByMode) {
    EXPECT_TRUE(IsStillLogo("C:\\Logo.bmp"));
    EXPECT_TRUE(IsStillLogo("C:\\x.BMP.gif"));  // ".BMP" anywhere
    EXPECT_FALSE(IsStillLogo("C:\\anim.gif"));
    EXPECT_FALSE(IsStillLogo(""));

    EXPECT_EQ(PictureFileName("C:\\art\\logo.gif", false), "art\\logo.gif");
    EXPECT_EQ(PictureFileName("C:\\art\\logo.gif", true), "logo.gif");
    EXPECT_EQ(PictureFileName("", false), "");
    EXPECT_EQ(PictureFileName("", true), "");
    EXPECT_EQ(PictureFileName("C:\\", false), "");
}

}  // namespace
}  // namespace pellmark::setup
