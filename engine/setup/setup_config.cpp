#include "engine/setup/setup_config.h"

#include "engine/setup/product_title.h"
#include "engine/setup/screen_styles.h"
#include "engine/setup/section_entries.h"

namespace pellmark::setup {

TextLineConfig ReadTextLine(const IniSource& ini, int line) {
    const std::string key = "Text Line " + std::to_string(line);
    // The constant is a char pointer, so this reference binds to a temporary std::string, which
    // then lives as long as the reference does.
    const std::string& s = kSetupScreenSection;
    TextLineConfig config;
    config.text = ini.Value(s, key);
    config.fontName = ini.Value(s, key + " Font Name");
    config.fontSize = ReadOptionalInteger(ini, s, key + " Font Size");
    config.fontPitch = ReadOptionalInteger(ini, s, key + " Font Pitch");
    config.fontColor = ReadOptionalInteger(ini, s, key + " Font Color");
    config.fontHeight = ReadOptionalInteger(ini, s, key + " Font Height");
    // The style has no "absent" state: a missing key is read as empty text, which stands for no
    // style.
    config.fontStyle = FontStylesFromText(ReadString(ini, s, key + " Font Style", ""));
    config.shadowColor = ReadOptionalInteger(ini, s, key + " Shadow Color");
    return config;
}

namespace {

SetupSettings ReadSettings(const IniSource& ini, bool uninstallMode) {
    const std::string& s = kSetupScreenSection;
    // An untouched record supplies the fallback values, so the defaults are written down once, in
    // the struct itself.
    SetupSettings d;  // the defaults
    SetupSettings r;
    r.displayStyle = ReadString(ini, s, "Display Style", d.displayStyle);
    r.logoPos = ReadString(ini, s, "Logo Pos", d.logoPos);
    // An absent key gives "", which PictureFileName passes on as an empty name, meaning no
    // picture.
    r.logoFile = PictureFileName(ReadString(ini, s, "Logo File", ""), uninstallMode);
    r.backgroundBitmap = PictureFileName(ReadString(ini, s, "BitMap", ""), uninstallMode);
    r.rebootOption = ReadBool(ini, s, "ReBoot Option", d.rebootOption);
    r.restartOption = ReadBool(ini, s, "ReStart Option", d.restartOption);
    r.launchApplication = ReadString(ini, s, "Launch Application", "");
    r.mainDirectory = ReadString(ini, s, "Main Directory", d.mainDirectory);
    r.app16Bit = ReadBool(ini, s, "16Bit App", d.app16Bit);
    r.app32Bit = ReadBool(ini, s, "32Bit App", d.app32Bit);
    r.underProgramFiles = ReadBool(ini, s, "Under Program Files", d.underProgramFiles);
    r.desktopFolderName = ReadString(ini, s, "Desktop Folder", d.desktopFolderName);
    r.displayDesktopOptions = ReadBool(ini, s, "Display Desktop Options", d.displayDesktopOptions);
    return r;
}

}  // namespace

ProductInfo ReadProductInfo(const IniSource& ini) {
    const std::string& s = kProductSection;
    ProductInfo product;
    product.publisher = ReadString(ini, s, "Publisher", "");
    product.version = ReadString(ini, s, "Version", "");
    product.url = ReadString(ini, s, "URL", "");
    product.contact = ReadString(ini, s, "Contact", "");
    product.icon = ReadString(ini, s, "Icon", "");
    return product;
}

SetupConfig ReadSetupConfig(const IniSource& ini, bool uninstallMode) {
    SetupConfig config;
    for (int n = 1; n <= 4; ++n) config.textLines[n - 1] = ReadTextLine(ini, n);
    config.productTitle = ProductTitle(config.textLines[0].text);

    const std::string& s = kSetupScreenSection;
    config.fromColor = ReadInteger(ini, s, "From Color", clBlue);
    config.toColor = ReadInteger(ini, s, "To Color", clBlack);
    config.imageBorderColor = ReadInteger(ini, s, "Image Border Color", clBtnFace);
    config.settings = ReadSettings(ini, uninstallMode);
    config.product = ReadProductInfo(ini);

    config.autoexecLines = SectionEntryNames(ini, "Autoexec.bat");
    // The one list read here that can throw, when its Count is above the limit.
    config.iniRegEntries = ReadIniRegEntries(ini);
    config.launchEntries = SectionEntryNames(ini, "Launch Applications");
    config.desktopEntries = SectionEntryNames(ini, "Desktop");
    // Entry i of desktop is the parsed form of entry i of desktopEntries; whoever changes one list
    // must keep the other in step.
    for (const auto& entry : config.desktopEntries) config.desktop.push_back(ParseDesktopEntry(entry));
    return config;
}

}  // namespace pellmark::setup
