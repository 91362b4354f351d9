/*
 * Runs the install machine against real files and folders and checks both what it reports and what
 * it leaves on disk. Each test works in a scratch folder of its own, so no test depends on
 * another's files. Results are often read back through the test helpers or plain Win32 calls
 * rather than the machine, so that its methods do not merely confirm one another. Failed changes
 * are expected as exceptions, and the checks after them look for earlier content kept and nothing
 * half-made left behind. The test for a full disk needs a small drive named by the environment and
 * is skipped without one.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "tests/win/support/scratch.h"
#include "win32/install/win32_install_machine.h"

namespace pellmark::win32 {
namespace {

using Folders = std::vector<std::string>;

// Names in a folder, "." and ".." left out.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // The \* asks for the folder's contents; the bare path would find the folder itself.
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A folder that cannot be searched gives an empty list, the same as an empty folder. There is
    // no search handle to close in that case.
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFile has already filled in the first entry, so the body runs once before
    // FindNextFile is asked.
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

void MakeReadOnly(const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY); }

TEST(Win32InstallMachine, CreatesMissingFoldersOutermostFirst) {
    const struct {
        const char* existing;  // below the scratch folder, or nullptr
        const char* folder;
        Folders created;       // below the scratch folder
    } cases[] = {
        {nullptr, "A\\B\\C", {"A\\", "A\\B\\", "A\\B\\C\\"}},
        {"A", "A\\B\\C\\", {"A\\B\\", "A\\B\\C\\"}},
        {"A\\B", "A\\B", {}},
        {nullptr, "A\\\\B", {"A\\", "A\\B\\"}},
    };
    Win32InstallMachine machine;
    for (const auto& c : cases) {
        // A fresh folder for each row: the A\B\C left by the first row would otherwise leave the
        // second nothing to create.
        test::ScratchDir dir;
        const std::string base = dir.Path() + "\\";
        if (c.existing) machine.CreateFolderPath(base + c.existing);
        Folders expected;
        for (const std::string& folder : c.created) expected.push_back(base + folder);
        EXPECT_EQ(machine.CreateFolderPath(base + c.folder), expected) << c.folder;
        EXPECT_TRUE(machine.FolderExists(base + c.folder)) << c.folder;
    }
    // The first three characters of the program's folder are its drive's root. A root is already
    // there and cannot be created, so the result is an empty list and not an error.
    const std::string windowsDrive = test::ProgramDir().substr(0, 3);  // "Z:\" here
    EXPECT_EQ(machine.CreateFolderPath("C:\\"), Folders{});
    EXPECT_EQ(machine.CreateFolderPath(windowsDrive), Folders{});
}

TEST(Win32InstallMachine, AFolderThatCannotBeMadeThrowsAndLeavesNothingBehind) {
    test::ScratchDir dir;
    Win32InstallMachine machine;
    test::WriteFile(dir / "File", "in the way");
    // The error names the level that failed, not always the folder asked for: File\Sub fails at
    // File\, where a file is in the way. In the second row New and New\Deeper can be made, but a
    // 300-character name is over the 255 allowed for one path component, so those two must be
    // undone.
    const struct {
        std::string folder;
        std::string named;  // the folder the error names
    } cases[] = {
        {dir / "File\\Sub", dir / "File\\"},
        {dir / "New\\Deeper\\" + std::string(300, 'n'), dir / "New\\Deeper\\" + std::string(300, 'n') + "\\"},
    };
    for (const auto& c : cases) {
        try {
            machine.CreateFolderPath(c.folder);
            ADD_FAILURE() << "created " << c.folder;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Path(), c.named);
            EXPECT_FALSE(e.Cause().empty());
        }
    }
    EXPECT_EQ(test::ReadFile(dir / "File"), "in the way");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"File"});  // New and New\Deeper removed again
}

TEST(Win32InstallMachine, ExistenceAndSizeTellFilesAndFoldersApart) {
    test::ScratchDir dir;
    Win32InstallMachine machine;
    test::WriteFile(dir / "five.txt", "12345");
    test::WriteFile(dir / "empty.txt", "");
    test::MakeDir(dir / "sub");
    // Size is optional so that an empty file, 0, differs from a folder or an absent path, which
    // have none.
    const struct {
        std::string path;
        bool file, folder;
        std::optional<uint64_t> size;
    } cases[] = {
        {dir / "five.txt", true, false, 5},
        {dir / "empty.txt", true, false, 0},
        {dir / "sub", false, true, std::nullopt},
        {dir / "sub\\", false, true, std::nullopt},
        {dir / "absent.txt", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(machine.FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(machine.FolderExists(c.path), c.folder) << c.path;
        EXPECT_EQ(machine.FileSize(c.path), c.size) << c.path;
    }
}

TEST(Win32InstallMachine, ACopyThatRunsOutOfDiskKeepsTheEarlierFile) {
    const char* drive = std::getenv("PELLMARK_SMALL_DRIVE");
    // GetDriveType needs the root with its backslash. A variable that is unset, empty or names a
    // drive that is not there skips the test.
    if (!drive || !*drive || GetDriveTypeA((std::string(drive) + "\\").c_str()) == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no small drive S: (see scripts/wine-env.sh)";
    test::ScratchDir dir;
    test::WriteFile(dir / "big.dat", std::string(400 * 1024, 'x'));
    const std::string earlier = std::string(drive) + "\\earlier.dat";
    test::WriteFile(earlier, "the earlier version");
    Win32InstallMachine machine;
    try {
        machine.CopyFileOver(dir / "big.dat", earlier);
        ADD_FAILURE() << "a 400 KiB copy fit on the 256 KiB drive";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Path(), earlier);
        EXPECT_FALSE(error.Cause().empty()) << "the system's reason is told";
    }
    // The old file must survive whole although the copy failed part-way for lack of space, so the
    // target cannot be truncated before the new content is known to fit.
    EXPECT_EQ(test::ReadFile(earlier), "the earlier version");
    EXPECT_FALSE(machine.FileExists(earlier + ".pellmark-new"));
    // This file lies on the small drive, outside the scratch folder, and has to be deleted here to
    // free the space for later tests.
    DeleteFileA(earlier.c_str());
}

TEST(Win32InstallMachine, CopyReplacesAFileButNeverAReadOnlyOneOrAFolder) {
    test::ScratchDir dir;
    Win32InstallMachine machine;
    test::WriteFile(dir / "new.dat", "new content");
    // The old text has 32 bytes and the new one 11, so a copy that wrote over the start without
    // shortening the file would leave 21 old bytes at the end.
    test::WriteFile(dir / "plain.dat", "old content, longer than the new");
    test::WriteFile(dir / "locked.dat", "old content");
    MakeReadOnly(dir / "locked.dat");
    test::MakeDir(dir / "folder.dat");

    machine.CopyFileOver(dir / "new.dat", dir / "plain.dat");
    EXPECT_EQ(test::ReadFile(dir / "plain.dat"), "new content");

    EXPECT_THROW(machine.CopyFileOver(dir / "new.dat", dir / "locked.dat"), EFCreateError);
    EXPECT_EQ(test::ReadFile(dir / "locked.dat"), "old content");
    // A folder as the target is an error; the file must not be placed inside it instead, which the
    // empty listing confirms.
    EXPECT_THROW(machine.CopyFileOver(dir / "new.dat", dir / "folder.dat"), EFCreateError);
    EXPECT_TRUE(Entries(dir / "folder.dat").empty());
    // A missing source is EFOpenError, while trouble with the target is EFCreateError. The
    // source's failure leaves the existing target as it was.
    EXPECT_THROW(machine.CopyFileOver(dir / "absent.dat", dir / "plain.dat"), EFOpenError);
    EXPECT_EQ(test::ReadFile(dir / "plain.dat"), "new content");

    // FailureOf runs the call and gives nullopt when it succeeded.
    EXPECT_EQ(install::FailureOf([&] { machine.RemoveFile(dir / "plain.dat"); }), std::nullopt);
    EXPECT_FALSE(test::Exists(dir / "plain.dat"));
    // A file no longer there is removed already.
    EXPECT_EQ(install::FailureOf([&] { machine.RemoveFile(dir / "plain.dat"); }), std::nullopt);
    // Makes the file deletable again, since Windows keeps read-only ones.
    SetFileAttributesA((dir / "locked.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32InstallMachine, TextFilesAreReplacedWholeOrNotAtAll) {
    test::ScratchDir dir;
    Win32InstallMachine machine;
    const std::string log = dir / "uninstaller.cfg";
    // Far longer than the 20 bytes written next, so any remains of the old text would show when
    // the file is read back.
    test::WriteFile(log, std::string(5000, 'x'));
    machine.WriteTextFile(log, "[Name]\r\nTitle=Tool\r\n");
    EXPECT_EQ(machine.ReadTextFile(log), "[Name]\r\nTitle=Tool\r\n");
    // An absent file reads as nullopt, not as empty text or an exception.
    EXPECT_EQ(machine.ReadTextFile(dir / "absent.cfg"), std::nullopt);

    MakeReadOnly(log);
    EXPECT_THROW(machine.WriteTextFile(log, "replaced"), EWriteError);
    EXPECT_EQ(test::ReadFile(log), "[Name]\r\nTitle=Tool\r\n");
    SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
    test::MakeDir(dir / "folder.cfg");
    EXPECT_THROW(machine.WriteTextFile(dir / "folder.cfg", "replaced"), EWriteError);
    EXPECT_TRUE(machine.FolderExists(dir / "folder.cfg"));
    // RemoveDirectory takes only an empty folder, so a stray file inside would keep it there and
    // show in the listing at the end.
    RemoveDirectoryA((dir / "folder.cfg").c_str());

    // The parent folder is not created for the file. The error carries the full path asked for,
    // and the final listing would show a folder named missing.
    const std::string nowhere = dir / "missing\\uninstaller.cfg";
    try {
        machine.WriteTextFile(nowhere, "text");
        ADD_FAILURE() << "written into a missing folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Path(), nowhere);
        EXPECT_FALSE(e.Cause().empty());
    }
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"uninstaller.cfg"});  // no temporary file left
}

TEST(Win32InstallMachine, IniValuesAreOnDiskOnceWritten) {
    test::ScratchDir dir;
    Win32InstallMachine machine;
    const std::string ini = dir / "tool.ini";
    test::WriteFile(ini, "[Other]\r\nKeep=1\r\n");
    machine.WriteIniValue(ini, "Settings", "Path", "C:\\Tool");
    machine.WriteIniValue(ini, "Other", "Added", "2");

    // Read from the file itself while the machine is still alive, so a value merely held in a
    // cache would not pass.
    const std::string onDisk = test::ReadFile(ini);
    EXPECT_NE(onDisk.find("[Settings]\r\nPath=C:\\Tool\r\n"), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("Keep=1\r\n"), std::string::npos) << onDisk;
    // Section and key names match without regard to case, while the value comes back as written.
    EXPECT_EQ(machine.ReadIniValue(ini, "settings", "PATH"), "C:\\Tool");
    EXPECT_EQ(machine.ReadIniValue(ini, "Other", "Added"), "2");
    // An absent key and an absent file both give nullopt, so a caller cannot tell them apart by
    // this result.
    EXPECT_EQ(machine.ReadIniValue(ini, "Other", "Absent"), std::nullopt);
    EXPECT_EQ(machine.ReadIniValue(dir / "absent.ini", "Other", "Keep"), std::nullopt);

    const std::string nowhere = dir / "missing\\tool.ini";
    try {
        machine.WriteIniValue(nowhere, "Settings", "Path", "x");
        ADD_FAILURE() << "written into a missing folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Path(), nowhere);
        EXPECT_FALSE(e.Cause().empty());
    }
}

}  // namespace
}  // namespace pellmark::win32
