/*
 * Checks that a whole setup file, read from memory, ends up in the right fields of SetupConfig.
 * One test pins the defaults of an empty file and another reads a full sample in which the keys
 * are set. Further tests cover the optional product section, the uninstall mode, which shortens
 * picture paths differently, and the error for a file that cannot be used.
 */
#include <gtest/gtest.h>

#include "engine/setup/memory_ini.h"
#include "engine/setup/product_title.h"
#include "engine/setup/setup_config.h"
#include "engine/setup/setup_error.h"

namespace pellmark::setup {
namespace {

using Lines = std::vector<std::string>;

TEST(ReadSetupConfig, AnEmptyFileGivesTheDefaults) {
    const SetupConfig c = ReadSetupConfig(MemoryIni(""), false);
    // Texts and font values stay unset instead of getting a default, which keeps "not given" apart
    // from "given but empty". Only the style is a plain value, with no bits set.
    for (const auto& line : c.textLines) {
        EXPECT_FALSE(line.text);
        EXPECT_FALSE(line.fontName);
        EXPECT_FALSE(line.fontSize);
        EXPECT_FALSE(line.fontColor);
        EXPECT_EQ(line.fontStyle, 0u);
    }
    EXPECT_EQ(c.productTitle, kDefaultTitle);
    // 16711680 is 0xFF0000; a TColor holds blue in its high byte, so this is pure blue.
    EXPECT_EQ(c.fromColor, 16711680);
    EXPECT_EQ(c.toColor, 0);
    EXPECT_EQ(c.imageBorderColor, -2147483633);
    const SetupSettings& s = c.settings;
    EXPECT_EQ(s.displayStyle, "Horiz In");
    EXPECT_EQ(s.logoPos, "Upper Right");
    EXPECT_EQ(s.logoFile, "");
    EXPECT_EQ(s.backgroundBitmap, "");
    EXPECT_EQ(s.launchApplication, "");
    EXPECT_EQ(s.mainDirectory, "PLM");
    EXPECT_EQ(s.desktopFolderName, "Applications");
    EXPECT_FALSE(s.app16Bit);
    EXPECT_TRUE(s.app32Bit);
    EXPECT_TRUE(s.underProgramFiles);
    EXPECT_FALSE(s.rebootOption);
    EXPECT_FALSE(s.restartOption);
    EXPECT_TRUE(s.displayDesktopOptions);
    EXPECT_TRUE(c.autoexecLines.empty());
    EXPECT_TRUE(c.iniRegEntries.empty());
    EXPECT_TRUE(c.launchEntries.empty());
    EXPECT_TRUE(c.desktopEntries.empty());
}

// Shared by the install and uninstall tests. The screen settings differ from the defaults checked
// above, so a key that fails to reach its field shows up. Numbers are deliberately written in
// several forms: decimal, "$" and "0x".
const char* const kInstallCfg =
    "[Setup Screen]\n"
    "Text Line 1=  Tools\\Pro 2000  \n"
    "Text Line 1 Font Name=Arial\n"
    "Text Line 1 Font Size=24\n"
    "Text Line 1 Font Pitch=120\n"
    "Text Line 1 Font Color=$00FFFF\n"
    "Text Line 1 Font Height=-32\n"
    "Text Line 1 Font Style=fsBold,fsItalic,\n"
    "Text Line 1 Shadow Color=-2147483632\n"
    "Text Line 2=\n"
    "Text Line 2 Font Size=big\n"
    "Text Line 3 Font Style=fsBold\n"
    "From Color=0x0000FF\n"
    "To Color=255\n"
    "Display Style=Vertical Out\n"
    "Logo Pos=Center\n"
    "Logo File=C:\\art\\logo.gif\n"
    "Image Border Color=$80000005\n"
    "BitMap=C:\\art\\back.bmp\n"
    "ReBoot Option=1\n"
    "ReStart Option=$1\n"
    "Launch Application=<InstallDir>\\tool.exe\n"
    "Main Directory=HKEY_LOCAL_MACHINE,Software\\Vendor,Path,Tools Pro\n"
    "16Bit App=1\n"
    "32Bit App=0\n"
    "Under Program Files=0\n"
    "Desktop Folder=Tools Pro\n"
    "Display Desktop Options=0\n"
    "[Desktop]\n"
    "Tool,<InstallDir>\\tool.exe,X,X,,C:\\tool.exe,Tools Pro,C:\\tool.ico\n"
    "Help,<InstallDir>\\help.hlp,,,,C:\\help.hlp,Tools Pro\\Docs,\n"
    "[INI\\Registry]\n"
    "Count=1\n"
    "INIREG 0=tools.ini,Main,Dir,C:\\Tools\n"
    "[Launch Applications]\n"
    "C:\\post.exe\n"
    "[Autoexec.bat]\n"
    "SET X=1\n";

TEST(ReadSetupConfig, EveryKeyReachesItsField) {
    const SetupConfig c = ReadSetupConfig(MemoryIni(kInstallCfg), false);
    const TextLineConfig& t1 = c.textLines[0];
    // The blanks around the text are trimmed, and the first text line also supplies the product
    // title. The backslash stays in the title and is replaced only in the key name.
    EXPECT_EQ(t1.text, "Tools\\Pro 2000");
    EXPECT_EQ(c.productTitle, "Tools\\Pro 2000");
    EXPECT_EQ(UninstallKeyName(c.productTitle), "Tools-Pro 2000");
    EXPECT_EQ(t1.fontName, "Arial");
    EXPECT_EQ(t1.fontSize, 24);
    EXPECT_EQ(t1.fontPitch, 120);
    EXPECT_EQ(t1.fontColor, 0x00FFFF);
    EXPECT_EQ(t1.fontHeight, -32);
    // A style name counts only with a comma after it, which is why the sample ends its list with
    // one.
    EXPECT_EQ(t1.fontStyle, fsBold | fsItalic);
    // The file holds the signed decimal form: -2147483632 is -2147483648 + 16, the same 32 bits as
    // 0x80000010.
    EXPECT_EQ(t1.shadowColor, static_cast<TColor>(0x80000010));
    EXPECT_EQ(c.textLines[1].text, "");         // present and empty
    EXPECT_EQ(c.textLines[1].fontSize, std::nullopt);  // not an integer: keep the current size
    EXPECT_EQ(c.textLines[2].fontStyle, 0u);   // no comma after the name
    EXPECT_EQ(c.textLines[3].text, std::nullopt);

    // "0x0000FF" here and "255" for the next colour are the same number in two notations.
    EXPECT_EQ(c.fromColor, 0xFF);
    EXPECT_EQ(c.toColor, 255);
    EXPECT_EQ(c.imageBorderColor, static_cast<TColor>(0x80000005));
    const SetupSettings& s = c.settings;
    EXPECT_EQ(s.displayStyle, "Vertical Out");
    EXPECT_EQ(s.logoPos, "Center");
    // Outside uninstall mode only the drive root is removed, and the subfolder is kept.
    EXPECT_EQ(s.logoFile, "art\\logo.gif");
    EXPECT_EQ(s.backgroundBitmap, "art\\back.bmp");
    EXPECT_TRUE(s.rebootOption);
    EXPECT_TRUE(s.restartOption);
    EXPECT_EQ(s.launchApplication, "<InstallDir>\\tool.exe");
    // Kept as one string, commas included; reading the configuration does not split it.
    EXPECT_EQ(s.mainDirectory, "HKEY_LOCAL_MACHINE,Software\\Vendor,Path,Tools Pro");
    EXPECT_TRUE(s.app16Bit);
    EXPECT_FALSE(s.app32Bit);
    EXPECT_FALSE(s.underProgramFiles);
    EXPECT_EQ(s.desktopFolderName, "Tools Pro");
    EXPECT_FALSE(s.displayDesktopOptions);

    // Only the part before the equals sign is kept, so "SET X=1" arrives as "SET X".
    EXPECT_EQ(c.autoexecLines, Lines{"SET X"});
    EXPECT_EQ(c.iniRegEntries, Lines{"tools.ini,Main,Dir,C:\\Tools"});
    EXPECT_EQ(c.launchEntries, Lines{"C:\\post.exe"});
    // The entries are held twice, as raw texts and as parsed records. Both sizes are fatal checks,
    // because the records are indexed below.
    ASSERT_EQ(c.desktopEntries.size(), 2u);
    ASSERT_EQ(c.desktop.size(), 2u);
    EXPECT_EQ(c.desktop[0].programName, "Tool");
    EXPECT_EQ(c.desktop[0].iconFile, "tool.ico");
    EXPECT_EQ(c.desktop[1].folder, "Tools Pro\\Docs");
}

TEST(ReadSetupConfig, ProductSectionFillsTheEntryTextsAndIsOptional) {
    const SetupConfig c = ReadSetupConfig(MemoryIni("[Product]\n"
                                                    "Publisher=Acme Corp.\n"
                                                    "Version=2.1.0\n"
                                                    "URL=https://acme.example/tools\n"
                                                    "Contact=help@acme.example\n"
                                                    "Icon=bin\\tool.exe,1\n"
                                                    "[Setup Screen]\n"
                                                    "Text Line 1=Tools\n"),
                                          false);
    EXPECT_EQ(c.product.publisher, "Acme Corp.");
    EXPECT_EQ(c.product.version, "2.1.0");
    EXPECT_EQ(c.product.url, "https://acme.example/tools");
    EXPECT_EQ(c.product.contact, "help@acme.example");
    EXPECT_EQ(c.product.icon, "bin\\tool.exe,1");  // checked where it is joined to the folder
    EXPECT_EQ(c.productTitle, "Tools");

    // Absent section, absent keys and empty keys all leave nothing to write.
    for (const char* text : {"", "[Product]\nVersion=3\n", "[Product]\nPublisher=\nVersion=3\nIcon=\n"}) {
        // Keeps only the product part of a configuration that is gone at the end of this
        // statement.
        const ProductInfo p = ReadSetupConfig(MemoryIni(text), false).product;
        EXPECT_EQ(p.publisher, "") << text;
        // The expected version depends on the text: the empty file has none, the other two set 3.
        EXPECT_EQ(p.version, std::string(text).find("Version") == std::string::npos ? "" : "3") << text;
        EXPECT_EQ(p.url, "") << text;
        EXPECT_EQ(p.contact, "") << text;
        EXPECT_EQ(p.icon, "") << text;
    }
}

// The same file read with the flag set: "C:\art\logo.gif" gives "logo.gif" here, but
// "art\logo.gif" in an install.
TEST(ReadSetupConfig, UninstallModeTakesPicturesByFileName) {
    const SetupConfig c = ReadSetupConfig(MemoryIni(kInstallCfg), true);
    EXPECT_EQ(c.settings.logoFile, "logo.gif");
    EXPECT_EQ(c.settings.backgroundBitmap, "back.bmp");
}

TEST(ReadSetupConfig, AnUnusableFileIsAnErrorWithAClearMessage) {
    try {
        ReadSetupConfig(MemoryIni("[INI\\Registry]\nCount=$7FFFFFFF\n"), false);
        // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
        FAIL() << "no error";
    } catch (const ESetupConfigError& e) {
        // The file says $7FFFFFFF, but the message must give the count in decimal.
        EXPECT_NE(std::string(e.what()).find("Count=2147483647"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pellmark::setup
