/*
 * Checks where the logo goes on the setup screen, which logo files count as still pictures, and
 * how a configured picture path is shortened.
 */
#include <gtest/gtest.h>

#include "engine/setup/screen_styles.h"

namespace pellmark::setup {
namespace {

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
        // Must be fatal, because the position is dereferenced next.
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

    // With false only the drive root is cut off; with true only the file name is kept.
    EXPECT_EQ(PictureFileName("C:\\art\\logo.gif", false), "art\\logo.gif");
    EXPECT_EQ(PictureFileName("C:\\art\\logo.gif", true), "logo.gif");
    EXPECT_EQ(PictureFileName("", false), "");
    EXPECT_EQ(PictureFileName("", true), "");
    EXPECT_EQ(PictureFileName("C:\\", false), "");
}

}  // namespace
}  // namespace pellmark::setup
