/*
 * Fixes the exact results of the path helpers with tables of literal Windows paths, many of them
 * edge cases such as empty text, bare drives, shares and mixed separators. The helpers have to
 * agree with each other: FolderOrDriveOf and FileNameOf cut a path at the same place, and a path
 * that IsRootPath accepts has no folders for FoldersBelowRoot to list. Most loops print the row's
 * text on failure, which identifies the case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/paths.h"

namespace pellmark {
namespace {

TEST(Paths, TrailingBackslash) {
    EXPECT_EQ(StripTrailingBackslash("C:\\Temp\\"), "C:\\Temp");
    EXPECT_EQ(StripTrailingBackslash("C:\\Temp"), "C:\\Temp");
    EXPECT_EQ(StripTrailingBackslash("C:\\Temp\\\\"), "C:\\Temp\\");  // only one
    EXPECT_EQ(StripTrailingBackslash(""), "");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\Temp"), "C:\\Temp\\");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\Temp\\"), "C:\\Temp\\");
    // An empty path stays empty, because a backslash added to it would turn it into the root of
    // the current drive.
    EXPECT_EQ(IncludeTrailingBackslash(""), "");
}

// The folder part ends at the last "\" or "/"; only FolderOrDriveOf also
// ends it at a drive's ":". The rows with "/" and "C:" are where the former
// copies disagreed.
TEST(Paths, FolderPartsEndAtTheLastSeparator) {
    const struct {
        const char* path;
        const char* folder;
        const char* folderOrDrive;
        const char* fileName;
    } cases[] = {
        {"C:\\App\\bin\\app.exe", "C:\\App\\bin\\", "C:\\App\\bin\\", "app.exe"},
        {"C:\\App\\data\\", "C:\\App\\data\\", "C:\\App\\data\\", ""},
        {"C:\\App/bin/app.exe", "C:\\App/bin/", "C:\\App/bin/", "app.exe"},
        {"C:\\App\\bin/", "C:\\App\\bin/", "C:\\App\\bin/", ""},
        {"C:\\App/..", "C:\\App/", "C:\\App/", ".."},
        {"C:\\App\\a:b.txt", "C:\\App\\", "C:\\App\\a:", "b.txt"},
        {"C:/", "C:/", "C:/", ""},
        {"C:app.exe", "", "C:", "app.exe"},
        {"A:", "", "A:", ""},
        {"\\\\srv\\share\\disk.001", "\\\\srv\\share\\", "\\\\srv\\share\\", "disk.001"},
        {"\\", "\\", "\\", ""},
        {"app.exe", "", "", "app.exe"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(FolderOrDriveOf(c.path), c.folderOrDrive) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.fileName) << c.path;
        // The two parts must join up to the original path. FolderOf would not do here: for
        // "C:app.exe" it returns nothing and the drive would be lost. In "C:\App\a:b.txt" the
        // later colon is the cut, so the file name is "b.txt".
        EXPECT_EQ(FolderOrDriveOf(c.path) + FileNameOf(c.path), c.path) << c.path;
    }
    for (const char c : std::string("\\/")) EXPECT_TRUE(IsPathSeparator(c));
    for (const char c : std::string(":.a ")) EXPECT_FALSE(IsPathSeparator(c));
}

// A full path starts at a drive root or a share; a drive is an ASCII letter
// only, in any locale.
TEST(Paths, FullPathsStartAtADriveRootOrAShare) {
    const struct {
        const char* path;
        bool full;
    } cases[] = {
        {"C:\\App", true},       {"z:\\", true},      {"\\\\srv\\share", true}, {"\\\\?\\C:\\App", true},
        {"C:App", false},        {"C:", false},        {"C:/App", false},       {"\\App", false},
        {"App\\x", false},       {"1:\\App", false},   {"\xC4:\\App", false},  {"", false},
    };
    // Only a backslash after the colon makes a drive path full, so "C:/App" is refused, and
    // "C:App" is relative to the drive's current folder.
    for (const auto& c : cases) EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
    for (const char c : std::string("AZaz")) EXPECT_TRUE(IsDriveLetter(c));
    // The first four characters sit directly before and after A-Z and a-z in ASCII, so a range
    // that is off by one fails here. The last two are letters in some code pages but not in ASCII.
    for (const char c : std::string("@[`{1:\xC4\xE4")) EXPECT_FALSE(IsDriveLetter(c));
}

// One list for the archive reader and the install's name checks; the install
// copy lacked CONIN$, CONOUT$ and CLOCK$.
TEST(Paths, DeviceNamesWhateverTheExtension) {
    const struct {
        const char* name;
        bool device;
    } cases[] = {
        {"CON", true},        {"con.txt", true},     {"Nul .log", true},   {"aux.tar.gz", true},
        {"PRN", true},        {"COM1", true},        {"com9.dat", true},   {"LPT1", true},
        {"CONIN$", true},     {"conout$.txt", true}, {"Clock$", true},     {"COM0", false},
        {"COM10", false},     {"LPT", false},        {"CONSOLE", false},   {"CON_", false},
        {" CON", false},      {"", false},           {"\xC7ON", false},    {"icon.ico", false},
    };
    // The name is judged up to its first dot, without regard to case: "aux.tar.gz" counts as AUX.
    // Spaces before the dot are ignored, as in "Nul .log", but a leading space makes it an
    // ordinary name. COM takes one digit from 1 up, so COM0 and COM10 are not devices.
    for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.name), c.device) << c.name;
}

TEST(Paths, StripTrailingSeparatorsKeepsALoneRoot) {
    const struct {
        const char* path;
        const char* stripped;
    } cases[] = {
        {"C:\\A\\\\/", "C:\\A"}, {"C:\\A", "C:\\A"}, {"C:\\", "C:"},
        {"\\", "\\"},             {"//", "/"},          {"", ""},
    };
    // Any mix of trailing separators goes, unlike StripTrailingBackslash, which removes one. Only
    // a separator that is the first character is kept, so "//" becomes "/" while "C:\" becomes
    // "C:".
    for (const auto& c : cases) EXPECT_EQ(StripTrailingSeparators(c.path), c.stripped) << c.path;
}

TEST(Paths, RootPathsAreRecognised) {
    const struct {
        const char* path;
        bool root;
    } cases[] = {
        {"C:\\", true},           {"c:", true},
        {"C:\\\\", true},         {"C:/", true},
        {"\\", true},             {"", true},
        {"\\\\srv", true},        {"\\\\srv\\share", true},
        {"\\\\srv\\share\\", true}, {"\\\\?\\C:\\", true},
        {"\\\\?\\UNC\\srv\\share", true}, {"\\\\.\\D:", true},
        {"C:\\Temp", false},      {"\\\\srv\\share\\dir", false},
        {"\\\\?\\C:\\Temp", false}, {"C:\\Temp\\", false},
        {"Temp", false},
    };
    // A share counts as a root with or without its trailing backslash, and so does a server name
    // alone. The "\\?\" and "\\.\" prefixes do not hide the root behind them, and an empty path
    // counts as one too.
    for (const auto& c : cases) EXPECT_EQ(IsRootPath(c.path), c.root) << c.path;
}

TEST(Paths, FoldersBelowRootLeaveTheRootOut) {
    using Folders = std::vector<std::string>;
    const struct {
        const char* path;
        Folders folders;
    } cases[] = {
        {"C:\\", {}},
        {"C:\\A\\B", {"C:\\A\\", "C:\\A\\B\\"}},
        {"C:\\A\\B\\", {"C:\\A\\", "C:\\A\\B\\"}},
        {"C:\\A\\\\B", {"C:\\A\\", "C:\\A\\B\\"}},
        {"\\\\srv\\share", {}},
        {"\\\\srv\\share\\", {}},
        {"\\\\srv\\share\\A\\B", {"\\\\srv\\share\\A\\", "\\\\srv\\share\\A\\B\\"}},
        {"\\\\?\\C:\\A", {"\\\\?\\C:\\A\\"}},
        {"\\\\?\\UNC\\srv\\share\\A", {"\\\\?\\UNC\\srv\\share\\A\\"}},
        {"\\A", {"\\A\\"}},
        {"A\\B", {"A\\", "A\\B\\"}},
        {"", {}},
    };
    // Parents come before their children, so the list can be walked in order to create folders.
    // Each entry ends in one backslash, even where the path has none or a doubled one: "C:\A\\B"
    // gives "C:\A\" and "C:\A\B\".
    for (const auto& c : cases) EXPECT_EQ(FoldersBelowRoot(c.path), c.folders) << c.path;
}

TEST(Paths, SamePathIgnoresCaseAndOneTrailingBackslash) {
    EXPECT_TRUE(SamePath("C:\\Windows", "c:\\WINDOWS\\"));
    EXPECT_TRUE(SamePath("C:/Windows/System32", "C:\\windows\\system32"));
    EXPECT_FALSE(SamePath("C:\\Windows", "C:\\Windows2"));
    // A shared beginning is not enough: the paths must match to their ends.
    EXPECT_FALSE(SamePath("C:\\Windows\\System", "C:\\Windows\\System32"));
}

}  // namespace
}  // namespace pellmark
