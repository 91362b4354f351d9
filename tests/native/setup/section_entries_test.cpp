/*
 * Checks the readers for the list-like sections of a setup file and the texts built from them.
 * Section lines become entry names, and comma-separated entries become desktop or INI/registry
 * records; desktop entries then give shortcut paths, the rows of the shortcut page and the lines
 * of the summary. The tests use in-memory text, so a whole section can be read next to the result
 * expected from it.
 */
#include <gtest/gtest.h>

#include "engine/setup/desktop_entries.h"
#include "engine/setup/memory_ini.h"
#include "engine/setup/section_entries.h"
#include "engine/setup/setup_error.h"

namespace pellmark::setup {
namespace {

using Lines = std::vector<std::string>;

// An entry's name is the text before the equals sign, or the whole line without one. Comments and
// blank lines are skipped, but "=empty name" still counts, with an empty name. Section names match
// in any case.
TEST(SectionEntryNames, EveryLineCountsWithOrWithoutEquals) {
    const MemoryIni ini(
        "[Autoexec.bat]\n"
        "SET PATH=%PATH%;C:\\APP\n"
        "C:\\APP\\INIT.EXE\n"
        "; a comment\n"
        "  \n"
        "=empty name\n"
        "[Launch Applications]\n"
        "C:\\tool.exe\n"
        "C:\\Sub\\run.exe /x=1\n");
    EXPECT_EQ(SectionEntryNames(ini, "autoexec.bat"), (Lines{"SET PATH", "C:\\APP\\INIT.EXE", ""}));
    const auto launch = SectionEntryNames(ini, "Launch Applications");
    EXPECT_EQ(launch, (Lines{"C:\\tool.exe", "C:\\Sub\\run.exe /x"}));
    // The first two characters, the drive, are replaced by the folder. The backslash after the
    // drive stays, so a folder ending in one gives a doubled backslash.
    EXPECT_EQ(RebaseLaunchEntries(launch, "C:\\W\\T\\"), (Lines{"C:\\W\\T\\\\tool.exe", "C:\\W\\T\\\\Sub\\run.exe /x"}));
    // Entries of two characters or fewer have nothing left after the cut and give the bare folder.
    EXPECT_EQ(RebaseLaunchEntries({"C:", "x"}, "W\\"), (Lines{"W\\", "W\\"}));
    EXPECT_TRUE(SectionEntryNames(ini, "Desktop").empty());
}

// Only an exact capital "X" sets a flag: "x", "X " and "Y" all leave it off. The icon field is
// reduced to its file name, so "D:icon.ico" becomes "icon.ico". Missing fields are empty and those
// past the eighth are ignored.
TEST(DesktopEntry, FieldsFromTheLeft) {
    const struct {
        const char* text;
        DesktopEntry entry;
    } cases[] = {
        {"Calc,<InstallDir>\\calc.exe,X,,X,C:\\calc.exe,Tools\\Sub,C:\\icons\\calc.ico",
         {"Calc", "<InstallDir>\\calc.exe", true, false, true, "C:\\calc.exe", "Tools\\Sub", "calc.ico"}},
        {"A,t,x,X ,Y,i,f,D:icon.ico,extra,more", {"A", "t", false, false, false, "i", "f", "icon.ico"}},
        {"Only name", {"Only name", "", false, false, false, "", "", ""}},
        {",,X,X,X,,,", {"", "", true, true, true, "", "", ""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const DesktopEntry e = ParseDesktopEntry(c.text);
        EXPECT_EQ(e.programName, c.entry.programName) << c.text;
        EXPECT_EQ(e.target, c.entry.target) << c.text;
        EXPECT_EQ(e.startMenu, c.entry.startMenu) << c.text;
        EXPECT_EQ(e.desktop, c.entry.desktop) << c.text;
        EXPECT_EQ(e.quickLaunch, c.entry.quickLaunch) << c.text;
        EXPECT_EQ(e.iconSource, c.entry.iconSource) << c.text;
        EXPECT_EQ(e.folder, c.entry.folder) << c.text;
        EXPECT_EQ(e.iconFile, c.entry.iconFile) << c.text;
    }
}

TEST(DesktopEntry, PathsResolveAgainstTheFolders) {
    const auto e = ParseDesktopEntry("Calc,<InstallDir>\\calc.exe,X,,,C:\\bin\\calc.exe,Tools,");
    EXPECT_EQ(ShortcutTargetPath(e, FolderContext("C:\\Apps\\Calc", "C:\\WINDOWS")), "C:\\Apps\\Calc\\calc.exe");
    // The icon source loses its drive and is placed under the work folder, keeping its subfolder
    // "bin".
    EXPECT_EQ(IconSourcePath(e, "C:\\WINDOWS\\Temp\\p2000_000000\\"), "C:\\WINDOWS\\Temp\\p2000_000000\\bin\\calc.exe");
}

// A place that the entry does not mark still gets a row, only unchecked, so row i belongs to entry
// i / 3: row 4 is the second entry's Desktop.
TEST(ShortcutRows, ThreeRowsPerEntryInPlaceOrder) {
    const std::vector<DesktopEntry> entries = {ParseDesktopEntry("One,t,X,,X,i,F,"),
                                               ParseDesktopEntry("Two,t,,X,,i,G,")};
    const auto rows = ShortcutRows(entries);
    // Fatal, since the loop below indexes the six expected rows by the size of rows.
    ASSERT_EQ(rows.size(), 6u);
    const struct {
        size_t entry;
        const char* where;
        const char* caption;
        bool checked;
    } expected[] = {
        {0, "StartMenu", "One", true}, {0, "Desktop", "One", false}, {0, "Quick Launch", "One", true},
        {1, "StartMenu", "Two", false}, {1, "Desktop", "Two", true}, {1, "Quick Launch", "Two", false},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].entryIndex, expected[i].entry) << i;
        EXPECT_STREQ(ShortcutPlaceText(rows[i].place), expected[i].where) << i;
        EXPECT_EQ(rows[i].caption, expected[i].caption) << i;
        EXPECT_EQ(rows[i].checked, expected[i].checked) << i;
    }
    EXPECT_TRUE(ShortcutRows({}).empty());
}

// The extra lines follow the two flags and not the entries' own marks: "Two" marks no place, yet
// gets a Desktop and a StartMenu line when both flags are set. Without entries the headings
// remain.
TEST(SummaryLines, ListEachEntryAndTheChosenGroupFolders) {
    const std::vector<DesktopEntry> entries = {ParseDesktopEntry("One,t,X,,,i,Tools,"),
                                               ParseDesktopEntry("Two,t,,,,i,Games\\Fun,")};
    EXPECT_EQ(SummaryLines("C:\\App\\", entries, false, false),
              (Lines{"Install To: C:\\App\\", "", "Folders:", "Tools: One", "Games\\Fun: Two"}));
    EXPECT_EQ(SummaryLines("C:\\App\\", entries, true, true),
              (Lines{"Install To: C:\\App\\", "", "Folders:", "Tools: One", "Tools Desktop : One",
                     "Tools StartMenu : One", "Games\\Fun: Two", "Games\\Fun Desktop : Two",
                     "Games\\Fun StartMenu : Two"}));
    EXPECT_EQ(SummaryLines("C:\\App\\", {}, true, false), (Lines{"Install To: C:\\App\\", "", "Folders:"}));
}

// A target counts as an INI file when ".ini" occurs anywhere in it, in any case. That makes
// "My.Ini.bak" one, and even a registry path ending in "x.inix". The value ends at the next comma,
// and missing fields are empty.
TEST(IniRegEntry, FourFieldsAndTheIniTest) {
    const struct {
        const char* text;
        const char* target;
        const char* section;
        const char* name;
        const char* value;
        bool ini;
    } cases[] = {
        {"app.ini,Options,Path,C:\\App", "app.ini", "Options", "Path", "C:\\App", true},
        {"HKEY_LOCAL_MACHINE\\Software\\Vendor,Tool,Path,C:\\App,dropped,too", "HKEY_LOCAL_MACHINE\\Software\\Vendor",
         "Tool", "Path", "C:\\App", false},
        {"My.Ini.bak,S,N,V", "My.Ini.bak", "S", "N", "V", true},
        {"HKEY_CURRENT_USER\\Software\\x.inix,S", "HKEY_CURRENT_USER\\Software\\x.inix", "S", "", "", true},
        {"", "", "", "", "", false},
    };
    for (const auto& c : cases) {
        const auto e = ParseIniRegEntry(c.text);
        EXPECT_EQ(e.target, c.target) << c.text;
        EXPECT_EQ(e.section, c.section) << c.text;
        EXPECT_EQ(e.name, c.name) << c.text;
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_EQ(e.IsIniFile(), c.ini) << c.text;
    }
}

// Entries are looked up by number from 0 to Count - 1, whatever their order in the file. Count=2
// with only INIREG 0 present gives that entry and an empty one. A count that is absent, negative
// or not a number gives no entries.
TEST(ReadIniRegEntries, CountDecidesAndAbsentEntriesAreEmpty) {
    const struct {
        const char* file;
        Lines entries;
    } cases[] = {
        {"[INI\\Registry]\nCount=2\nINIREG 0=a.ini,S,N,V\n", {"a.ini,S,N,V", ""}},
        {"[INI\\Registry]\nCount=$2\nINIREG 1=b\ninireg 0=a\n", {"a", "b"}},
        {"[INI\\Registry]\nINIREG 0=a\n", {}},  // no Count
        {"[INI\\Registry]\nCount=0\nINIREG 0=a\n", {}},
        {"[INI\\Registry]\nCount=-5\n", {}},
        {"[INI\\Registry]\nCount=two\nINIREG 0=a\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadIniRegEntries(MemoryIni(c.file)), c.entries) << c.file;
}

TEST(ReadIniRegEntries, AnAbsurdCountIsAnErrorNotAMemoryBlowUp) {
    EXPECT_THROW(ReadIniRegEntries(MemoryIni("[INI\\Registry]\nCount=2147483647\n")), ESetupConfigError);
    // 65536 is still accepted, and with no INIREG keys present it gives that many empty entries.
    EXPECT_EQ(ReadIniRegEntries(MemoryIni("[INI\\Registry]\nCount=65536\n")).size(), 65536u);
}

}  // namespace
}  // namespace pellmark::setup
