// install.cfg read into plain data: the four text lines of the setup screen,
// the screen's colours, the SetupSettings record and the list sections.
// Nothing here touches a window; the UI applies what it finds, and keeps a
// control's current value where a key is absent.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/text.h"
#include "engine/setup/config_values.h"
#include "engine/setup/desktop_entries.h"
#include "engine/setup/ini_source.h"

namespace pellmark::setup {

inline constexpr const char* kSetupScreenSection = "Setup Screen";
inline constexpr const char* kProductSection = "Product";

// "Text Line N" and its seven font keys. An absent value (or an integer that
// does not parse) is nullopt: the label keeps what it has.
struct TextLineConfig {
    std::optional<std::string> text;
    std::optional<std::string> fontName;
    std::optional<int32_t> fontSize;    // points
    std::optional<int32_t> fontPitch;   // the font's pixels per inch
    std::optional<TColor> fontColor;
    std::optional<int32_t> fontHeight;  // pixels; negative: without internal leading
    FontStyles fontStyle = 0;           // absent: no style
    std::optional<TColor> shadowColor;
};

// The N-th (1..4) line's keys: "Text Line N", "Text Line N Font Name" ...
TextLineConfig ReadTextLine(const IniSource& ini, int line);

struct SetupSettings {
    std::string displayStyle = "Horiz In";
    std::string logoPos = "Upper Right";
    std::string logoFile;          // relative to the work folder (see PictureFileName)
    std::string backgroundBitmap;  // the same
    std::string launchApplication;
    std::string mainDirectory = "PLM";
    std::string desktopFolderName = "Applications";
    bool app16Bit = false;
    bool app32Bit = true;
    bool underProgramFiles = true;
    bool rebootOption = false;
    bool restartOption = false;
    bool displayDesktopOptions = true;
};

// [Product]: what Windows' list of installed programs shows beside the
// title. An absent or empty key stays empty and its value is not written.
struct ProductInfo {
    std::string publisher;  // "Publisher"
    std::string version;    // "Version"
    std::string url;        // "URL"
    std::string contact;    // "Contact"
    std::string icon;       // "Icon": a file in the installation folder, "app.exe" or "app.exe,0"
};

ProductInfo ReadProductInfo(const IniSource& ini);

struct SetupConfig {
    std::array<TextLineConfig, 4> textLines;
    std::string productTitle;  // "Text Line 1" trimmed, see ProductTitle
    TColor fromColor = clBlue;
    TColor toColor = clBlack;
    TColor imageBorderColor = clBtnFace;
    SetupSettings settings;
    ProductInfo product;

    std::vector<std::string> autoexecLines;   // [Autoexec.bat] entry names
    std::vector<std::string> iniRegEntries;   // [INI\Registry] "INIREG n" values
    std::vector<std::string> launchEntries;   // [Launch Applications], as stored
    std::vector<std::string> desktopEntries;  // [Desktop], as stored
    std::vector<DesktopEntry> desktop;        // the same, split into fields
};

// Everything install.cfg says. Missing keys take their defaults, missing
// sections give empty lists. In uninstall mode the pictures are taken by
// their file names (the installation copied them beside install.cfg).
// Throws ESetupConfigError for a file that cannot be used (an absurd
// [INI\Registry] Count).
SetupConfig ReadSetupConfig(const IniSource& ini, bool uninstallMode);

}  // namespace pellmark::setup
