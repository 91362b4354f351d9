/*
 * Checks the Win32 helper routines against the live machine: the running program's path, the
 * Windows and shell folders, icon lookup, starting programs and deleting files by pattern. The
 * shell folder tests write to the current user's real registry, so each one first makes a
 * ShellFoldersBackup, whose destructor puts the key back however the test ends. The RunAndWait
 * tests start a small helper program from the test's own folder and judge by its exit code and by
 * a marker file it leaves. File tests work inside a ScratchDir.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/win/support/scratch.h"
#include "win32/os/routines.h"

namespace pellmark::win32 {
namespace {

using test::ScratchDir;

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Saves the Shell Folders key's values and puts them back afterwards, so a
// test may change or delete the key.
class ShellFoldersBackup {
public:
    // If the key cannot be opened, existed_ stays false and the destructor leaves no key behind.
    ShellFoldersBackup() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
        existed_ = true;
        for (DWORD i = 0;; ++i) {
            char name[512];
            BYTE data[4096];
            // RegEnumValueA overwrites both lengths with the sizes it found, so they must be set
            // back to the full buffer sizes on every pass.
            DWORD nameLen = sizeof name, dataLen = sizeof data, type = 0;
            if (RegEnumValueA(key, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
            // The type and the raw bytes are kept as read, so a value that is not plain text, or
            // holds unexpanded variables, goes back unchanged.
            values_.push_back({name, type, std::vector<BYTE>(data, data + dataLen)});
        }
        RegCloseKey(key);
    }
    ~ShellFoldersBackup() {
        // Deleting first drops values the test added; writing the saved ones over the key would
        // leave those in place.
        RegDeleteKeyA(HKEY_CURRENT_USER, kShellFolders);
        if (!existed_) return;
        HKEY key;
        RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        for (const auto& v : values_)
            RegSetValueExA(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        RegCloseKey(key);
    }

private:
    struct Value {
        std::string name;
        DWORD type;
        std::vector<BYTE> data;
    };
    bool existed_ = false;
    std::vector<Value> values_;
};

// Creates the key when it is missing and otherwise opens it, leaving its other values alone. A
// failed ASSERT returns only from this helper, not from the test that called it.
void SetShellFolder(const char* name, const char* value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating null, hence the + 1.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(key);
}

TEST(RunningProgramPath, NamesThisProgramInFull) {
    const std::string path = RunningProgramPath();
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path[1], ':');
    // The 17 is the length of the expected ending, backslash included, so the compare covers
    // exactly the file name. It ignores case because Windows paths do.
    EXPECT_EQ(lstrcmpiA(path.substr(path.size() - 17).c_str(), "\\win_os_tests.exe"), 0) << path;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) << path;
}

TEST(GetWindowsDir, HasNoTrailingBackslash) {
    const std::string dir = GetWindowsDir();
    ASSERT_GE(dir.size(), 3u);
    EXPECT_NE(dir.back(), '\\');
    EXPECT_EQ(dir[1], ':');
}

TEST(ShellFolderPath, ReadsTheShellFoldersKey) {
    // Must come before the first SetShellFolder, or the backup would save the test's values as the
    // user's own.
    ShellFoldersBackup backup;
    SetShellFolder("Desktop", "C:\\Users\\Tester\\Desktop");
    SetShellFolder("Programs", "C:\\Menu\\Programs");
    SetShellFolder("Start Menu", "C:\\Menu");
    // The only value stored with a trailing backslash: the result must end in one backslash,
    // neither missing nor doubled.
    SetShellFolder("Startup", "C:\\Menu\\Programs\\Startup\\");
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::Desktop), "C:\\Users\\Tester\\Desktop\\");
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::Programs), "C:\\Menu\\Programs\\");
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::StartMenu), "C:\\Menu\\");
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::Startup), "C:\\Menu\\Programs\\Startup\\");
}

TEST(ShellFolderPath, FallsBackToTheWindowsDirectory) {
    ShellFoldersBackup backup;
    const std::string windows = GetWindowsDir();
    // A key without the value: the default instead of a bare "\" (a drive root).
    SetShellFolder("Desktop", "C:\\Elsewhere");
    HKEY key;
    RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_WRITE, &key);
    // The user's own key may well hold a Programs value, which would be returned instead of the
    // default.
    RegDeleteValueA(key, "Programs");
    RegCloseKey(key);
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::Programs), windows + "\\Start Menu\\Programs\\");

    // With the key still there the four defaults below would not be put to the test, so a failed
    // delete stops here.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kShellFolders), ERROR_SUCCESS);
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::Desktop), windows + "\\Desktop\\");
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::Programs), windows + "\\Start Menu\\Programs\\");
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::StartMenu), windows + "\\Start Menu\\");
    EXPECT_EQ(ShellFolderPath(ShellFolderKind::Startup), windows + "\\Start Menu\\Programs\\StartUp\\");
}

TEST(SmallIconIndex, IsDefinedForUnknownPaths) {
    ScratchDir dir;
    test::WriteFile(dir / "a.txt", "x");
    const int known = SmallIconIndex(dir / "a.txt");
    EXPECT_GE(known, 0);
    // Asking again for the same file must give the same index.
    EXPECT_EQ(SmallIconIndex(dir / "a.txt"), known);
    // A path that does not exist still gives an index, 0, not a negative error value.
    EXPECT_EQ(SmallIconIndex(dir / "missing\\nothing.qqq"), 0);
}

std::string Helper() { return test::ProgramDir() + "\\exit_with.exe"; }

TEST(RunAndWait, ReturnsTheExitCode) {
    // 300 does not fit in a byte: an exit code cut to eight bits would come back as 44.
    for (int code : {0, 7, 300}) EXPECT_EQ(RunAndWait("\"" + Helper() + "\" " + std::to_string(code), SW_HIDE), code);
}

TEST(RunAndWait, MissingProgramIsMinusOne) {
    ScratchDir dir;
    EXPECT_EQ(RunAndWait("\"" + (dir / "no_such_program.exe") + "\" 1", SW_HIDE), -1);
}

TEST(RunAndWait, NeverStartsACommandLineCutShort) {
    ScratchDir dir;
    const std::string marker = dir / "started.txt";
    // The closing space ends the marker's path, so the padding and the extra "x" added below
    // cannot become part of the file name.
    std::string line = "\"" + Helper() + "\" 5 yes " + marker + " ";
    // Keeps the unsigned subtraction on the next line from wrapping round to a huge count.
    ASSERT_LT(line.size(), kMaxCommandLine);
    std::string atLimit = line + std::string(kMaxCommandLine - line.size(), ' ');
    EXPECT_EQ(RunAndWait(atLimit, SW_HIDE), 5);
    // Proves that the helper leaves the marker when it starts; without that, the marker's absence
    // further down would show nothing.
    ASSERT_TRUE(test::Exists(marker));
    // The first run's marker has to go, or the last check would find it and blame the second run.
    DeleteFileA(marker.c_str());

    // One character over the limit. The result alone could also come from a failed start, so the
    // marker is checked as well.
    EXPECT_EQ(RunAndWait(atLimit + "x", SW_HIDE), -1);
    EXPECT_FALSE(test::Exists(marker));
}

TEST(DeleteMatchingFiles, DeletesMatchesAndLeavesFoldersAndOthers) {
    ScratchDir dir;
    for (const char* name : {"a.txt", "b.txt", "c.log"}) test::WriteFile(dir / name, name);
    test::MakeDir(dir / "sub");
    test::WriteFile(dir / "sub\\d.txt", "d");
    // A folder whose name fits "*.txt", to show that a match on the name is not enough.
    test::MakeDir(dir / "folder.txt");

    DeleteMatchingFiles(dir.Path() + "\\", "*.txt");
    EXPECT_FALSE(test::Exists(dir / "a.txt"));
    EXPECT_FALSE(test::Exists(dir / "b.txt"));
    EXPECT_TRUE(test::Exists(dir / "c.log"));
    EXPECT_TRUE(test::Exists(dir / "folder.txt"));
    EXPECT_TRUE(test::Exists(dir / "sub\\d.txt"));

    test::WriteFile(dir / "e.dat", "e");
    // A pattern without wildcards deletes just the file of that name.
    DeleteMatchingFiles(dir.Path() + "\\", "e.dat");
    EXPECT_FALSE(test::Exists(dir / "e.dat"));
    EXPECT_TRUE(test::Exists(dir / "c.log"));

    // In a Windows file search "*.*" matches every name, "sub" included, yet the folder and the
    // file inside it must stay.
    DeleteMatchingFiles(dir.Path() + "\\", "*.*");
    EXPECT_FALSE(test::Exists(dir / "c.log"));
    EXPECT_TRUE(test::Exists(dir / "sub\\d.txt"));
}

TEST(DeleteMatchingFiles, NoMatchOrMissingFolderIsHarmless) {
    ScratchDir dir;
    test::WriteFile(dir / "keep.log", "k");
    DeleteMatchingFiles(dir.Path() + "\\", "*.none");
    // A missing folder is passed over quietly, and nothing is deleted in the folder above it.
    DeleteMatchingFiles(dir.Path() + "\\missing\\", "*.*");
    EXPECT_TRUE(test::Exists(dir / "keep.log"));
}

}  // namespace
}  // namespace pellmark::win32
