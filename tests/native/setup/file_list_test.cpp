/*
 * Checks how lines of a file list become pairs of target and source paths. Text is split into
 * lines, then each line that is not blank is parsed against the folders of the machine and the
 * work folder, and the entries keep the order of the lines. Macro expansion and the normalising of
 * the folders are tested separately, since they use the same folder context.
 */
#include <gtest/gtest.h>

#include "engine/setup/file_list.h"

namespace pellmark::setup {
namespace {

const FolderContext kFolders("C:\\Program Files\\App", "C:\\WINDOWS");
// Ends in a backslash because the expected source is simply appended to it.
const std::string kWork = "C:\\WINDOWS\\Temp\\p2000_142530\\";

TEST(FileList, FieldsAndKeywordsGiveTheDestination) {
    const struct {
        const char* line;
        // The fields before the last one build the folder, and only the bare name of the last
        // field is added. A last field that ends in a backslash has no name, so "C:\src\data\"
        // leaves the target as a folder.
        const char* target;
        // The source is the last field without its first three characters, normally the drive and
        // backslash. In the row that splits "a,b.txt", the last field is "b.txt", so dropping
        // "b.t" leaves "xt".
        const char* source;
    } cases[] = {
        {"Installation Directory\tbin\tC:\\Build\\App\\bin\\app.exe", "C:\\Program Files\\App\\bin\\app.exe",
         "Build\\App\\bin\\app.exe"},
        {"Installation Directory,C:\\setup.exe", "C:\\Program Files\\App\\setup.exe", "setup.exe"},
        {"Windows\tx\tC:\\src\\f.ini", "C:\\WINDOWS\\x\\f.ini", "src\\f.ini"},
        {"System\tC:\\s.dll", "C:\\WINDOWS\\System\\s.dll", "s.dll"},
        {"System32,C:\\s.dll", "C:\\WINDOWS\\System32\\s.dll", "s.dll"},
        {"Program Files\tShared\tC:\\a.dll", "C:\\Program Files\\Shared\\a.dll", "a.dll"},
        // A keyword replaces the folder built so far.
        {"a\tRoot\tC:\\src\\f.txt", "C:\\f.txt", "src\\f.txt"},
        {"Fonts\tC:\\f.ttf", "C:\\WINDOWS\\Fonts\\f.ttf", "f.ttf"},
        {"fonts\tC:\\f.ttf", "fonts\\f.ttf", "f.ttf"},  // keywords are case-sensitive
        {" Windows\tC:\\f", " Windows\\f", "f"},        // and not trimmed
        // TAB fields come first, wherever the commas stand.
        {"Installation Directory\ta,b\tc,C:\\x\\f.txt", "C:\\Program Files\\App\\a,b\\c\\f.txt", "x\\f.txt"},
        {"Installation Directory\tdata\tC:\\src\\data\\", "C:\\Program Files\\App\\data\\", "src\\data\\"},
        {"Installation Directory\t\tC:\\f", "C:\\Program Files\\App\\\\f", "f"},  // an empty field adds "\"
        {"C:\\only\\file.txt", "file.txt", "only\\file.txt"},                     // no field: the bare name
        // A comma after the last TAB splits the source path.
        {"Windows\tC:\\Build\\a,b.txt", "C:\\WINDOWS\\C:\\Build\\a\\b.txt", "xt"},
        {"Root\tC:", "C:\\", ""},
    };
    for (const auto& c : cases) {
        const auto entry = ParseFileListLine(c.line, kFolders, kWork);
        // The entry is dereferenced below, so a missing one must end the test here.
        ASSERT_TRUE(entry) << c.line;
        EXPECT_EQ(entry->target, c.target) << c.line;
        EXPECT_EQ(entry->source, kWork + c.source) << c.line;
    }
}

TEST(FileList, BlankLinesAddNothingAndOrderIsKept) {
    const auto lines = SplitTextLines("Windows\tC:\\a\r\n\r\nSystem\tC:\\b\n\nRoot\tC:\\c\r\n");
    // Three lines with text and two blank ones make five. The final CR LF does not open a sixth,
    // and the blank ones are dropped only when the entries are built.
    ASSERT_EQ(lines.size(), 5u);
    const auto entries = BuildFileLists(lines, kFolders, kWork);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].target, "C:\\WINDOWS\\a");
    EXPECT_EQ(entries[1].target, "C:\\WINDOWS\\System\\b");
    EXPECT_EQ(entries[2].target, "C:\\c");
    EXPECT_TRUE(BuildFileLists({}, kFolders, kWork).empty());
}

TEST(SplitTextLines, EndsLinesAtCrLfLfOrCr) {
    using Lines = std::vector<std::string>;
    // CR LF counts as one line end, otherwise an empty line would appear between "a" and "b".
    EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitTextLines("a\n"), Lines{"a"});
    EXPECT_EQ(SplitTextLines("a\n\n"), (Lines{"a", ""}));
    EXPECT_EQ(SplitTextLines("\r\n\r\n"), (Lines{"", ""}));
    EXPECT_EQ(SplitTextLines(""), Lines{});
    // The length is given because construction from a plain literal would stop at the NUL. The NUL
    // must stay inside the line.
    EXPECT_EQ(SplitTextLines(std::string("a\0b\n", 4)), Lines{std::string("a\0b", 3)});
}

TEST(ExpandPathMacro, ReplacesTheLeadingMacroAndLeavesOtherPathsAlone) {
    // A macro counts only in its exact case, at the start of the path and with its backslash. The
    // Program Files folder is not passed to the context, yet it comes out on the drive of the
    // Windows directory.
    const struct {
        const char* path;
        const char* expanded;
    } cases[] = {
        {"<InstallDir>\\app.exe", "C:\\Program Files\\App\\app.exe"},
        {"<ProgramFiles>\\Common\\x.dll", "C:\\Program Files\\Common\\x.dll"},
        {"<Windows>\\notepad.exe", "C:\\WINDOWS\\notepad.exe"},
        {"<Windows>\\System\\x.dll", "C:\\WINDOWS\\System\\x.dll"},
        {"<Windows>\\System32\\x.dll", "C:\\WINDOWS\\System32\\x.dll"},
        {"<Windows>\\Fonts\\arial.ttf", "C:\\WINDOWS\\Fonts\\arial.ttf"},
        {"<Root>\\boot.ini", "C:\\boot.ini"},
        {"<InstallDir>\\<Root>\\x", "C:\\x"},  // a later macro in what is left wins
        {"<InstallDir>\\", "C:\\Program Files\\App\\"},
        // No folder macro: unchanged.
        {"C:\\tools\\app.exe", "C:\\tools\\app.exe"},
        {"app.exe", "app.exe"},
        {"", ""},
        {"<installdir>\\app.exe", "<installdir>\\app.exe"},
        {"<InstallDir>app.exe", "<InstallDir>app.exe"},
        {"x<InstallDir>\\app.exe", "x<InstallDir>\\app.exe"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPathMacro(c.path, kFolders), c.expanded) << c.path;
}

TEST(FolderContext, NormalisesTheInstallationFolderAndWindowsDirectory) {
    // The two folders are normalised in opposite ways: the installation folder gains a missing
    // final backslash, so an empty one becomes "\", while the Windows directory loses its own.
    const FolderContext folders("", "D:\\WINNT\\");
    EXPECT_EQ(folders.InstallFolder(), "\\");
    EXPECT_EQ(folders.WindowsDir(), "D:\\WINNT");
    EXPECT_EQ(folders.WindowsRoot(), "D:\\");
    // A Windows directory that kept its backslash would give "D:\WINNT\\System\a" here.
    EXPECT_EQ(ExpandPathMacro("<Windows>\\System\\a", folders), "D:\\WINNT\\System\\a");
    // A backslash that is already there is not doubled.
    EXPECT_EQ(FolderContext("C:\\App\\", "C:\\W").InstallFolder(), "C:\\App\\");
}

}  // namespace
}  // namespace pellmark::setup
