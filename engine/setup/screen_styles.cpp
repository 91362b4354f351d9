/*
 * Turns the logo settings of install.cfg into a screen position and a file name, with no state
 * kept between calls: the position text becomes a LogoPosition, which LogoTopLeft combines with
 * the measured sizes to give a corner in pixels.
 */
#include "engine/setup/screen_styles.h"

#include <utility>

#include "engine/core/paths.h"
#include "engine/setup/config_values.h"

namespace pellmark::setup {

std::optional<LogoPosition> LogoPositionFromText(const std::string& logoPos) {
    static const std::pair<const char*, LogoPosition> positions[] = {
        {"Upper Right", LogoPosition::UpperRight},
        {"Bottom Right", LogoPosition::BottomRight},
        {"Upper Left (Under Text)", LogoPosition::UpperLeftUnderText},
        {"Bottom Left", LogoPosition::BottomLeft},
        {"Upper Center", LogoPosition::UpperCenter},
        {"Lower Center", LogoPosition::LowerCenter},
        {"Center", LogoPosition::Center},
    };
    for (const auto& [text, position] : positions)
        if (logoPos == text) return position;
    return std::nullopt;
}

// On a 640 x 480 screen a 100 x 50 logo gets right = 535, bottom = 425 and centreLeft = 320 - 50 =
// 270.
Point LogoTopLeft(LogoPosition position, const LogoLayout& l) {
    const int right = l.screenWidth - l.logoWidth - 5;
    const int bottom = l.screenHeight - l.logoHeight - 5;
    const int centreLeft = l.screenWidth / 2 - l.logoWidth / 2;
    switch (position) {
        case LogoPosition::UpperRight: return {right, 5};
        case LogoPosition::BottomRight: return {right, bottom};
        case LogoPosition::UpperLeftUnderText: return {5, l.textLine3Bottom + 10};
        case LogoPosition::BottomLeft: return {5, bottom};
        case LogoPosition::UpperCenter: return {centreLeft, l.textLine3Bottom + 10};
        case LogoPosition::LowerCenter: return {centreLeft, l.textLine4Top - l.logoHeight - 5};
        case LogoPosition::Center: return {centreLeft, l.screenHeight / 2 - l.logoHeight / 2};
    }
    // Reached only for a value outside the enumeration, which then gives the corner (0, 0).
    return {};
}

bool IsStillLogo(const std::string& logoFile) { return UpperCaseAscii(logoFile).find(".BMP") != std::string::npos; }

// In setup mode "C:\pics\a.bmp" gives "pics\a.bmp". The length test matters because substr throws
// when it starts beyond the end of a shorter text.
std::string PictureFileName(const std::string& stored, bool uninstallMode) {
    if (uninstallMode) return FileNameOf(stored);
    return stored.size() > 3 ? stored.substr(3) : std::string();
}

}  // namespace pellmark::setup
