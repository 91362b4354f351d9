/*
 * Exercises the undo side of Win32InstallMachine against the real registry and file system: values
 * captured and put back, deletions that accept a thing already gone, and files held open that are
 * replaced through the restart list. TestKey and PendingRenamesKept restore the registry in their
 * destructors, so an ASSERT that leaves a test early still cleans up after them. Many results are
 * checked by a second route, such as raw Win32 calls or the file helpers, so a mistake shared by
 * the machine's reads and writes would show. The restart test changes HKEY_LOCAL_MACHINE and needs
 * the rights for it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "tests/win/support/scratch.h"
#include "win32/install/win32_install_machine.h"

namespace pellmark::win32 {
namespace {

using install::RegistryData;
using setup::RegistryRoot;

constexpr const char* kBase = "Software\\PellmarkUndoTest";
constexpr const char* kSessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingRenames = "PendingFileRenameOperations";

// The test's own key under HKEY_CURRENT_USER, gone again afterwards.
class TestKey {
public:
    // The tree is deleted before it is made, so values left by a run that never reached its
    // destructor can't affect this one. If there is nothing to delete, the call just returns an
    // error code, which is ignored.
    TestKey() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kBase);
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kBase, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        key_ = key;
    }
    // The handle is closed first because Windows removes a deleted key only when its last open
    // handle is gone.
    ~TestKey() {
        RegCloseKey(key_);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBase);
    }
    // A copy would close the same handle a second time and delete the tree while the other object
    // still used it.
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A value as the registry holds it, read without the machine.
std::optional<RegistryData> RawValue(HKEY key, const std::string& name) {
    DWORD type = 0, size = 0;
    // Called without a buffer, the function only reports the size. Any failure counts as an absent
    // value, while a value of zero bytes is still returned, with empty bytes.
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::string bytes(size, '\0');
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The second call sets size to the bytes it really copied, so the string is cut to that count.
    bytes.resize(size);
    return RegistryData{type, bytes};
}

// Each value is written raw, captured through the machine, overwritten with a string and restored
// from the capture. The overwrite changes the type as well: "Number" is REG_SZ in between, so the
// last comparison passes only if type and bytes both come back.
TEST(Win32InstallMachineUndo, RegistryValuesComeBackWithTheirTypeAndBytes) {
    TestKey key;
    Win32InstallMachine machine;
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, where a plain literal would end at the first one:
    // "C:\Old" with its terminator is 7 bytes, the binary value 3 and the list 9. "Empty" has no
    // bytes at all, not even a terminator, and the empty name means the key's default value.
    const struct {
        const char* name;
        RegistryData data;
    } cases[] = {
        {"Text", {REG_SZ, "C:\\Old\0"s}},
        {"Number", {REG_DWORD, "\x07\x00\x00\x00"s}},
        {"Expandable", {REG_EXPAND_SZ, "%WINDIR%\\tool\0"s}},
        {"Binary", {REG_BINARY, "\x01\x00\xff"s}},
        {"List", {REG_MULTI_SZ, "one\0two\0\0"s}},
        {"Empty", {REG_SZ, ""s}},
        {"", {REG_SZ, "the key's default\0"s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegSetValueExA(key.Get(), c.name, 0, c.data.type, reinterpret_cast<const BYTE*>(c.data.bytes.data()),
                       static_cast<DWORD>(c.data.bytes.size()));
        const std::optional<RegistryData> kept = machine.ReadRegistryData(RegistryRoot::CurrentUser, kBase, c.name);
        EXPECT_EQ(kept, c.data);
        machine.WriteRegistryString(RegistryRoot::CurrentUser, kBase, c.name, "the installation's");
        // Stops the test before kept is dereferenced; the EXPECT_EQ above would let it run on.
        ASSERT_TRUE(kept);
        // The path is given with a trailing backslash here, so the restore must also accept that
        // spelling of the same key.
        machine.WriteRegistryData(RegistryRoot::CurrentUser, std::string(kBase) + "\\", c.name, *kept);
        EXPECT_EQ(RawValue(key.Get(), c.name), c.data);
    }
    // A missing value and a missing key both read as nullopt, unlike the "Empty" case above, which
    // is a value with no bytes.
    EXPECT_EQ(machine.ReadRegistryData(RegistryRoot::CurrentUser, kBase, "Absent"), std::nullopt);
    EXPECT_EQ(machine.ReadRegistryData(RegistryRoot::CurrentUser, std::string(kBase) + "\\Absent", "Text"),
              std::nullopt);
}

// The steps build on each other: a key with a value is refused, the value is deleted, and only
// then can the key itself go.
TEST(Win32InstallMachineUndo, ValuesAndEmptyKeysAreDeletedButNoKeyIsMade) {
    TestKey key;
    Win32InstallMachine machine;
    const std::string sub = std::string(kBase) + "\\Made";
    machine.WriteRegistryDword(RegistryRoot::CurrentUser, sub, "Size", 12);
    try {
        // Unlike WriteRegistryDword, which made the key above, this write must fail when the key
        // is missing. The data is four bytes, the right size for a REG_DWORD, so only the missing
        // key is left as a cause.
        machine.WriteRegistryData(RegistryRoot::CurrentUser, sub + "\\Missing", "Size", {REG_DWORD, "1234"});
        ADD_FAILURE() << "wrote into a missing key";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Path(), "HKEY_CURRENT_USER\\" + sub + "\\Missing");
        EXPECT_FALSE(e.Cause().empty());
    }
    EXPECT_FALSE(machine.RegistryKeyExists(RegistryRoot::CurrentUser, sub + "\\Missing"));

    // FailureOf turns a failure into a value and success into nullopt, so a refusal can be tested
    // without a try block.
    EXPECT_TRUE(install::FailureOf([&] { machine.DeleteEmptyRegistryKey(RegistryRoot::CurrentUser, sub); }))
        << "a key with a value stays";
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteRegistryValue(RegistryRoot::CurrentUser, sub, "Size"); }),
              std::nullopt);
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteRegistryValue(RegistryRoot::CurrentUser, sub, "Size"); }),
              std::nullopt);  // already gone
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteEmptyRegistryKey(RegistryRoot::CurrentUser, sub); }),
              std::nullopt);
    EXPECT_FALSE(machine.RegistryKeyExists(RegistryRoot::CurrentUser, sub));
}

TEST(Win32InstallMachineUndo, AnIniValueIsDeletedOnDiskAndAMissingFileIsNotMade) {
    test::ScratchDir dir;
    Win32InstallMachine machine;
    const std::string ini = dir / "tool.ini";
    test::WriteFile(ini, "[Settings]\r\nPath=C:\\Tool\r\nKeep=1\r\n");
    // Section and key are spelled in another case than in the file and must still match.
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteIniValue(ini, "settings", "PATH"); }), std::nullopt);
    EXPECT_EQ(machine.ReadIniValue(ini, "Settings", "Path"), std::nullopt);
    // Read straight from the file, so the check covers what reached the disk and not only what the
    // machine reports.
    const std::string onDisk = test::ReadFile(ini);
    EXPECT_EQ(onDisk.find("Path="), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("Keep=1"), std::string::npos) << onDisk;

    EXPECT_EQ(install::FailureOf([&] { machine.DeleteIniValue(dir / "absent.ini", "Settings", "Path"); }),
              std::nullopt);
    EXPECT_FALSE(test::Exists(dir / "absent.ini"));
}

// The rename list Windows works through when it starts, as it was before
// the test, put back afterwards.
class PendingRenamesKept {
public:
    PendingRenamesKept() : before_(machine_.ReadRegistryData(RegistryRoot::LocalMachine, kSessionManager, kPendingRenames)) {}
    ~PendingRenamesKept() {
        // A list that existed is written back whole; if there was none, the value is deleted so
        // that no empty list stays behind.
        if (before_)
            machine_.WriteRegistryData(RegistryRoot::LocalMachine, kSessionManager, kPendingRenames, *before_);
        else
            machine_.DeleteRegistryValue(RegistryRoot::LocalMachine, kSessionManager, kPendingRenames);
    }
    PendingRenamesKept(const PendingRenamesKept&) = delete;
    PendingRenamesKept& operator=(const PendingRenamesKept&) = delete;

    // The list's strings in order.
    std::vector<std::string> Now() {
        std::vector<std::string> names;
        const auto value = machine_.ReadRegistryData(RegistryRoot::LocalMachine, kSessionManager, kPendingRenames);
        if (!value) return names;
        EXPECT_EQ(value->type, static_cast<uint32_t>(REG_MULTI_SZ));
        // Empty strings are kept, because an empty target in this list means that the file is to
        // be deleted. The bytes "a\0\0\0" give "a", "" and "", the last one from the list's own
        // terminator.
        for (size_t start = 0; start < value->bytes.size();) {
            // If no zero byte is left, find returns npos and the minimum takes the rest of the
            // data as the last string.
            const size_t end = std::min(value->bytes.find('\0', start), value->bytes.size());
            names.push_back(value->bytes.substr(start, end - start));
            start = end + 1;
        }
        return names;
    }

private:
    // Must stay declared before before_, whose initializer reads through it; members are built in
    // order of declaration.
    Win32InstallMachine machine_;
    std::optional<RegistryData> before_;
};

TEST(Win32InstallMachineUndo, AFileHeldOpenIsReplacedWhenWindowsRestarts) {
    const struct {
        const char* name;
        DWORD share;
        bool readable;  // a copy of the earlier file can be kept
    } cases[] = {
        // Held as a running program holds a library: shared for reading and
        // writing, but not for deleting or renaming.
        {"shared for reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"shared for reading", FILE_SHARE_READ, true},
        {"shared with nobody", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so each case starts from the list as it was found and returns to
        // it.
        PendingRenamesKept renames;
        test::ScratchDir dir;
        Win32InstallMachine machine;
        const std::string dest = dir / "tool.dll", fresh = dir / "new.dll", staged = dest + ".pellmark-restart";
        test::WriteFile(dest, "old tool");
        test::WriteFile(fresh, "new tool");
        const HANDLE held =
            CreateFileA(dest.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        try {
            // None of the cases shares the file for deletion. Even the first, where it could be
            // written in place, must end in EFileInUse.
            machine.CopyFileOver(fresh, dest);
            ADD_FAILURE() << "replaced a file held open";
        } catch (const install::EFileInUse& e) {
            EXPECT_EQ(e.Path(), dest);
            EXPECT_FALSE(e.Cause().empty());
        } catch (const Exception& e) {
            ADD_FAILURE() << "not told as in use: " << e.FullText();
        }
        EXPECT_EQ(test::ReadFile(fresh), "new tool");
        EXPECT_FALSE(test::Exists(dest + ".pellmark-new"));

        // The copy of the earlier file: made, or refused as held.
        const std::string kept = dir / "kept.dll";
        try {
            machine.CopyFileOver(dest, kept);
            EXPECT_TRUE(c.readable) << "read a file nobody may read";
        } catch (const install::EFileHeldExclusively& e) {
            // The failure names the source file, since it is the source that can't be opened here.
            EXPECT_FALSE(c.readable) << e.FullText();
            EXPECT_EQ(e.Path(), dest);
            EXPECT_FALSE(e.Cause().empty());
        } catch (const Exception& e) {
            ADD_FAILURE() << "not told as held: " << e.FullText();
        }
        EXPECT_EQ(test::Exists(kept), c.readable);

        // Another program's move waits for the restart too.
        const std::string other = dir / "other.tmp";
        test::WriteFile(other, "another program's");
        // With no target this schedules a deletion, which puts the file's name and an empty string
        // in the list.
        ASSERT_TRUE(MoveFileExA(other.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
        machine.CopyFileOver(fresh, staged);
        machine.ReplaceAtRestart(staged, dest);
        // Closed before the assertions below, which may leave the test; the entry was made while
        // the file was still held.
        CloseHandle(held);
        const std::vector<std::string> pending = renames.Now();
        const auto at = std::find(pending.begin(), pending.end(), "\\??\\" + staged);
        ASSERT_NE(at, pending.end()) << "no rename of " << staged;
        ASSERT_NE(at + 1, pending.end());
        EXPECT_EQ(*(at + 1), "!\\??\\" + dest);  // "!": an existing file is replaced
        EXPECT_EQ(test::ReadFile(dest), "old tool") << "nothing moves before the restart";

        // Undone: the move is called off and the new file goes; the earlier
        // file stays as it was.
        EXPECT_EQ(install::FailureOf([&] { machine.CancelReplaceAtRestart(staged, dest); }), std::nullopt);
        const std::vector<std::string> left = renames.Now();
        EXPECT_EQ(std::find(left.begin(), left.end(), "\\??\\" + staged), left.end()) << "the move is still there";
        // One move is two strings, so exactly its pair may be missing. The terminator's empty
        // entry is in both counts and cancels out.
        EXPECT_EQ(left.size() + 2, pending.size()) << "other moves stay";
        EXPECT_NE(std::find(left.begin(), left.end(), "\\??\\" + other), left.end());
        EXPECT_EQ(install::FailureOf([&] { machine.RemoveFile(staged); }), std::nullopt);
        EXPECT_FALSE(test::Exists(staged));
        EXPECT_EQ(test::ReadFile(dest), "old tool");
        // Cancelling and removing again must also report success, so an undo can be repeated.
        EXPECT_EQ(install::FailureOf([&] { machine.CancelReplaceAtRestart(staged, dest); }), std::nullopt);
        EXPECT_EQ(install::FailureOf([&] { machine.RemoveFile(staged); }), std::nullopt);
    }
}

TEST(Win32InstallMachineUndo, OnlyAFileInUseCountsAsInUse) {
    test::ScratchDir dir;
    Win32InstallMachine machine;
    test::WriteFile(dir / "new.dat", "new");
    test::WriteFile(dir / "locked.dat", "old");
    SetFileAttributesA((dir / "locked.dat").c_str(), FILE_ATTRIBUTE_READONLY);
    try {
        machine.CopyFileOver(dir / "new.dat", dir / "locked.dat");
        ADD_FAILURE() << "replaced a read-only file";
    } catch (const EFCreateError& e) {
        // The cast tells a plain EFCreateError from an EFileInUse, which this handler would also
        // catch if it derives from that class.
        EXPECT_EQ(dynamic_cast<const install::EFileInUse*>(&e), nullptr) << e.FullText();
    }
    // Windows refuses to delete a read-only file, so the attribute is cleared before the scratch
    // folder goes out of scope.
    SetFileAttributesA((dir / "locked.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32InstallMachineUndo, FreeSpaceIsTheDrivesAndUnknownWithoutAFolder) {
    test::ScratchDir dir;
    Win32InstallMachine machine;
    const std::optional<uint64_t> free = machine.FreeSpace(dir.Path());
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    EXPECT_EQ(machine.FreeSpace(dir / "absent\\deeper"), std::nullopt);

    const char* drive = std::getenv("PELLMARK_SMALL_DRIVE");
    // The small-drive check is optional: it is skipped if the variable is unset or empty or names
    // no existing drive. The value is expected without a trailing backslash, as in "X:".
    if (!drive || !*drive || GetDriveTypeA((std::string(drive) + "\\").c_str()) == DRIVE_NO_ROOT_DIR) return;
    const std::optional<uint64_t> small = machine.FreeSpace(std::string(drive) + "\\");
    ASSERT_TRUE(small);
    // The drive may have at most 256 KiB free, which is 262144 bytes.
    EXPECT_LE(*small, 256u * 1024u);
}

}  // namespace
}  // namespace pellmark::win32
