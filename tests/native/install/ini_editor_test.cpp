/*
 * Feeds whole INI texts to three string functions and compares what comes back: WithIniValue sets
 * a value, WithoutIniValue deletes one and IniValueIn reads one. Each table row gives its texts in
 * full, line ends, blank lines and comments included, so a byte changed anywhere else fails the
 * row. The setter is also checked through the reader, since both must pick the same line when a
 * section or key name occurs twice.
 */
#include "engine/install/ini_editor.h"

#include <gtest/gtest.h>

#include <string>

namespace pellmark::install {
namespace {

// "Müller" in UTF-8; the editor never looks inside bytes above 0x7F.
constexpr const char* kOwner = "Owner=M\xC3\xBCller";

// Section and key match in either case, and the matched line is rebuilt rather than patched: its
// indent and the key's spelling stay, blanks around "=" and after the value go, so "  Path =
// C:\Old  " becomes "  Path=C:\New".
TEST(IniEditor, SettingAValueChangesOnlyItsLine) {
    const struct {
        const char* name;
        std::string before, section, key, value, after;
    } cases[] = {
        {"in place, the file's spelling of the key kept",
         std::string("; settings\r\n[Main]\r\n") + kOwner + "\r\n  Path = C:\\Old  \r\nMode=1\r\n", "MAIN", "path",
         "C:\\New", std::string("; settings\r\n[Main]\r\n") + kOwner + "\r\n  Path=C:\\New\r\nMode=1\r\n"},
        {"a new key after the section's last line, before its blank lines",
         "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n", "a", "Z", "3", "[A]\r\nX=1\r\nZ=3\r\n\r\n[B]\r\nY=2\r\n"},
        {"a new key in a section with only its header", "[A]\r\n[B]\r\n", "A", "K", "v", "[A]\r\nK=v\r\n[B]\r\n"},
        {"a new section at the end", "[A]\r\nX=1\r\n", "B", "K", "v", "[A]\r\nX=1\r\n[B]\r\nK=v\r\n"},
        {"a new section after a last line without a line end", "[A]\r\nX=1", "B", "K", "v",
         "[A]\r\nX=1\r\n[B]\r\nK=v\r\n"},
        {"a new file", "", "Main", "Name", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "[Main]\r\nName=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\n"},
        {"the file's own line ends", "[A]\nX=1\n", "A", "Y", "2", "[A]\nX=1\nY=2\n"},
        {"the first section of a name, the first key of a name", "[A]\r\nK=1\r\nk=2\r\n[a]\r\nK=3\r\n", "A", "K", "9",
         "[A]\r\nK=9\r\nk=2\r\n[a]\r\nK=3\r\n"},
        {"a line without \"=\" is the key", "[A]\r\nFlag\r\n", "A", "flag", "1", "[A]\r\nFlag=1\r\n"},
        {"a key before any section", "Top=1\r\n[A]\r\n", "", "Top", "2", "Top=2\r\n[A]\r\n"},
        {"a mark at the start stays", "\xEF\xBB\xBF[A]\r\nX=1\r\n", "A", "X", "2", "\xEF\xBB\xBF[A]\r\nX=2\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithIniValue(c.before, c.section, c.key, c.value), c.after) << c.name;
        EXPECT_EQ(IniValueIn(WithIniValue(c.before, c.section, c.key, c.value), c.section, c.key), c.value) << c.name;
    }
}

// Only the first section of a name is searched, so a key found solely in the second [A] is left.
// Comments count as content of a section, blank lines do not.
TEST(IniEditor, DeletingAValueRemovesOnlyItsLineAndAnEmptiedSection) {
    const struct {
        const char* name;
        std::string before, section, key, after;
    } cases[] = {
        {"one line of several", std::string("[Main]\r\n") + kOwner + "\r\nPath=C:\\x\r\n", "main", "PATH",
         std::string("[Main]\r\n") + kOwner + "\r\n"},
        {"the last key takes its section and blank lines along", "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n", "A", "x",
         "[B]\r\nY=2\r\n"},
        {"the last section emptied", "[A]\r\nX=1\r\n[B]\r\nY=2", "B", "Y", "[A]\r\nX=1\r\n"},
        {"a comment keeps its section", "[A]\r\n; mine\r\nX=1\r\n", "A", "X", "[A]\r\n; mine\r\n"},
        {"a missing key", "[A]\r\nX=1\r\n", "A", "Y", "[A]\r\nX=1\r\n"},
        {"a missing section", "[A]\r\nX=1\r\n", "B", "X", "[A]\r\nX=1\r\n"},
        {"the key of another section of the name stays", "[A]\r\nX=1\r\nY=1\r\n[A]\r\nZ=1\r\n", "A", "Z",
         "[A]\r\nX=1\r\nY=1\r\n[A]\r\nZ=1\r\n"},
        {"a key before any section", "Top=1\r\n[A]\r\n", "", "top", "[A]\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutIniValue(c.before, c.section, c.key), c.after) << c.name;
}

TEST(IniEditor, ReadsValuesAsTheProfileFunctionsDo) {
    const std::string text = "[Main]\r\n Name = \"Caf\xC3\xA9\" \r\nBare\r\n[MAIN]\r\nOther=1\r\n";
    // The blanks around key and value and the pair of quotes are not part of what is read.
    EXPECT_EQ(IniValueIn(text, "main", "NAME"), "Caf\xC3\xA9");
    // A line without "=" has no value to read, though WithIniValue takes it for the key and turns
    // "Flag" into "Flag=1".
    EXPECT_EQ(IniValueIn(text, "Main", "Bare"), std::nullopt);
    EXPECT_EQ(IniValueIn(text, "Main", "Other"), std::nullopt);  // in the second section of the name
}

}  // namespace
}  // namespace pellmark::install
