// The setup screen's look as install.cfg words it: the logo's position and
// picture kind. The display style's effect is layout::DisplayStyleEffect.
#pragma once

#include <optional>
#include <string>

namespace pellmark::setup {

enum class LogoPosition { UpperRight, BottomRight, UpperLeftUnderText, BottomLeft, UpperCenter, LowerCenter, Center };

// "Upper Right", "Bottom Right", "Upper Left (Under Text)", "Bottom Left",
// "Upper Center", "Lower Center", "Center"; exact text. nullopt (keep the
// logo where it is) for anything else.
std::optional<LogoPosition> LogoPositionFromText(const std::string& logoPos);

struct Point {
    int left = 0;
    int top = 0;
};

// What the placement depends on: the screen (W, H), the logo frame (w, h)
// and the text lines above and below it.
struct LogoLayout {
    int screenWidth = 0, screenHeight = 0;
    int logoWidth = 0, logoHeight = 0;
    int textLine3Bottom = 0;  // top + height of the third text line
    int textLine4Top = 0;
};

// The logo frame's top left corner for the position.
Point LogoTopLeft(LogoPosition position, const LogoLayout& layout);

// A ".BMP" anywhere in the upper-cased name picks a still picture; anything
// else is loaded as an animated picture.
bool IsStillLogo(const std::string& logoFile);

// The name a picture of the payload ("Logo File", "BitMap") is loaded under,
// relative to the work folder: in setup mode the stored path without its
// three-character drive root, in uninstall mode its file-name part (the
// installation copied it into the installation folder). Empty stays empty.
std::string PictureFileName(const std::string& stored, bool uninstallMode);

}  // namespace pellmark::setup
