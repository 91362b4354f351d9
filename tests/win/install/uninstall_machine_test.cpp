// The uninstall run's Win32 machine on real files, folders, INI files and a
// sandbox key below HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "engine/core/exception.h"
#include "tests/win/support/scratch.h"
#include "win32/install/win32_uninstall_machine.h"

namespace pellmark::win32 {
namespace {

using setup::RegistryRoot;

// For a missing path this gives INVALID_FILE_ATTRIBUTES, which has every bit set, so a test of one
// bit passes on its own even when the file is gone.
DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

TEST(Win32UninstallMachine, RemovesFilesReadOnlyOnesTooAndReportsWhatStays) {
    test::ScratchDir dir;
    Win32UninstallMachine machine;
    const struct {
        const char* name;
        std::function<void(const std::string& path)> prepare;
        bool removed;  // nullopt answered and the path gone afterwards
    } cases[] = {
        {"plain.txt", [](const std::string& p) { test::WriteFile(p, "x"); }, true},
        {"readonly.txt",
         [](const std::string& p) {
             test::WriteFile(p, "x");
             SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
         },
         true},
        {"never-there.txt", [](const std::string&) {}, true},
        {"missing-folder\\file.txt", [](const std::string&) {}, true},
        {"a-folder", [](const std::string& p) { test::MakeDir(p); }, false},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        c.prepare(path);
        const std::optional<std::string> reason = install::FailureOf([&] { machine.RemoveFile(path); });
        EXPECT_EQ(!reason, c.removed) << c.name << ": " << reason.value_or("");
        EXPECT_EQ(test::Exists(path), !c.removed) << c.name;
    }
}

TEST(Win32UninstallMachine, AFileThatCannotGoKeepsItsReadOnlyAttribute) {
    test::ScratchDir dir;
    Win32UninstallMachine machine;
    const std::string path = dir / "busy.dll";
    test::WriteFile(path, "in use");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE open = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    const std::optional<std::string> reason = install::FailureOf([&] { machine.RemoveFile(path); });
    CloseHandle(open);
    ASSERT_TRUE(reason);
    EXPECT_FALSE(reason->empty());
    EXPECT_TRUE(Attributes(path) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(test::ReadFile(path), "in use");
}

TEST(Win32UninstallMachine, RemovesAFolderOnlyWhenItIsEmpty) {
    Win32UninstallMachine machine;
    const struct {
        const char* name;
        std::function<void(const std::string& folder)> prepare;
        bool empty;    // FolderIsEmpty
        bool removed;  // nullopt answered and the folder gone
    } cases[] = {
        {"Empty", [](const std::string& f) { test::MakeDir(f); }, true, true},
        {"Empty\\", [](const std::string& f) { test::MakeDir(f); }, true, true},
        {"HoldsAFile",
         [](const std::string& f) {
             test::MakeDir(f);
             test::WriteFile(f + "\\user.doc", "mine");
         },
         false, false},
        {"HoldsAFolder",
         [](const std::string& f) {
             test::MakeDir(f);
             test::MakeDir(f + "\\Sub");
         },
         false, false},
        {"HoldsAHiddenFile",
         [](const std::string& f) {
             test::MakeDir(f);
             test::WriteFile(f + "\\h", "");
             SetFileAttributesA((f + "\\h").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
         },
         false, false},
        {"AFile", [](const std::string& f) { test::WriteFile(f, "not a folder"); }, false, false},
    };
    for (const auto& c : cases) {
        test::ScratchDir dir;
        const std::string folder = dir / c.name;
        c.prepare(folder);
        EXPECT_EQ(machine.FolderIsEmpty(folder), c.empty) << c.name;
        const std::optional<std::string> reason = install::FailureOf([&] { machine.RemoveEmptyFolder(folder); });
        EXPECT_EQ(!reason, c.removed) << c.name << ": " << reason.value_or("");
        EXPECT_EQ(test::Exists(folder), !c.removed) << c.name;
    }
    test::ScratchDir dir;
    EXPECT_FALSE(machine.FolderIsEmpty(dir / "Missing"));
    EXPECT_EQ(install::FailureOf([&] { machine.RemoveEmptyFolder(dir / "Missing\\"); }), std::nullopt);
    EXPECT_TRUE(install::FailureOf([&] { machine.RemoveEmptyFolder("C:\\"); }));
    EXPECT_TRUE(machine.FolderExists("C:\\"));
}

TEST(Win32UninstallMachine, DeletesIniValuesAndSeesTheFileEmptyAfterTheLast) {
    test::ScratchDir dir;
    Win32UninstallMachine machine;
    const std::string ini = dir / "app.ini";
    test::WriteFile(ini, "[Paths]\r\nHome=C:\\App\r\nData=C:\\Data\r\n[Other]\r\nKeep=1\r\n");
    EXPECT_FALSE(machine.IniFileIsEmpty(ini));
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteIniValue(ini, "Paths", "home"); }),
              std::nullopt);  // keys compare without case
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteIniValue(ini, "Paths", "Missing"); }), std::nullopt);
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteIniValue(ini, "NoSection", "Home"); }), std::nullopt);
    std::string text = test::ReadFile(ini);
    EXPECT_EQ(text.find("Home="), std::string::npos) << text;
    EXPECT_NE(text.find("Data=C:\\Data"), std::string::npos) << text;
    EXPECT_NE(text.find("Keep=1"), std::string::npos) << text;

    EXPECT_EQ(install::FailureOf([&] { machine.DeleteIniValue(ini, "Paths", "Data"); }), std::nullopt);
    EXPECT_FALSE(machine.IniFileIsEmpty(ini));
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteIniValue(ini, "Other", "Keep"); }), std::nullopt);
    EXPECT_TRUE(machine.IniFileIsEmpty(ini)) << test::ReadFile(ini);

    // A missing file is not made by a deletion, and is not "empty".
    const std::string missing = dir / "missing.ini";
    EXPECT_EQ(install::FailureOf([&] { machine.DeleteIniValue(missing, "Paths", "Home"); }), std::nullopt);
    EXPECT_FALSE(test::Exists(missing));
    EXPECT_FALSE(machine.IniFileIsEmpty(missing));
}

constexpr const char* kBase = "Software\\PellmarkUninstallTest";
// Directly below HKEY_CURRENT_USER, unlike kBase, which sits under Software. The tree deletion
// must refuse a key at this depth.
constexpr const char* kFirstLevel = "PellmarkUninstallTopLevelTest";

std::string Under(const std::string& below) { return std::string(kBase) + below; }

void CreateKey(const std::string& path) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
}

void SetString(const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // A REG_SZ size counts the terminating zero, hence the + 1. An empty name writes the key's
    // default value.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// The test's keys, deleted with everything below them before and after.
class SandboxKeys : public ::testing::Test {
protected:
    SandboxKeys() { Clear(); }
    ~SandboxKeys() override { Clear(); }
    // The results are ignored, as a key that is not there is no problem. RegDeleteTreeA with a
    // subkey name removes that key too.
    static void Clear() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kBase);
        RegDeleteTreeA(HKEY_CURRENT_USER, kFirstLevel);
    }
    bool Exists(const std::string& path) { return machine.RegistryKeyExists(RegistryRoot::CurrentUser, path); }

    Win32UninstallMachine machine;
};

TEST_F(SandboxKeys, DeletesValuesAndKeepsTheOthers) {
    SetString(Under("\\App"), "Path", "C:\\App");
    SetString(Under("\\App"), "Other", "theirs");
    EXPECT_EQ(
        install::FailureOf([&] { machine.DeleteRegistryValue(RegistryRoot::CurrentUser, Under("\\App"), "Path"); }),
        std::nullopt);
    EXPECT_EQ(
        install::FailureOf([&] { machine.DeleteRegistryValue(RegistryRoot::CurrentUser, Under("\\App"), "Path"); }),
        std::nullopt);
    EXPECT_EQ(
        install::FailureOf([&] { machine.DeleteRegistryValue(RegistryRoot::CurrentUser, Under("\\Missing"), "Path"); }),
        std::nullopt);
    EXPECT_EQ(machine.ReadRegistryValue(RegistryRoot::CurrentUser, Under("\\App"), "Path").kind,
              setup::RegistryValue::Kind::ValueMissing);
    EXPECT_EQ(machine.ReadRegistryValue(RegistryRoot::CurrentUser, Under("\\App"), "Other").text, "theirs");
    EXPECT_FALSE(machine.RegistryKeyIsEmpty(RegistryRoot::CurrentUser, Under("\\App")));
    EXPECT_EQ(
        install::FailureOf([&] { machine.DeleteRegistryValue(RegistryRoot::CurrentUser, Under("\\App\\"), "Other"); }),
        std::nullopt);
    EXPECT_TRUE(machine.RegistryKeyIsEmpty(RegistryRoot::CurrentUser, Under("\\App")));
}

TEST_F(SandboxKeys, DeletesAKeyOnlyWhenItIsEmpty) {
    const struct {
        const char* key;  // below the base
        std::function<void(const std::string& path)> prepare;
        bool empty;
        bool deleted;
    } cases[] = {
        {"\\Empty", [](const std::string& p) { CreateKey(p); }, true, true},
        {"\\\\Empty\\", [](const std::string&) { CreateKey(Under("\\Empty")); }, true, true},
        {"\\HoldsAValue", [](const std::string& p) { SetString(p, "Name", "v"); }, false, false},
        {"\\HoldsTheDefaultValue", [](const std::string& p) { SetString(p, "", "v"); }, false, false},
        {"\\HoldsAKey", [](const std::string& p) { CreateKey(p + "\\Sub"); }, false, false},
        {"\\Missing", [](const std::string&) {}, false, true},
    };
    for (const auto& c : cases) {
        const std::string path = Under(c.key);
        c.prepare(path);
        EXPECT_EQ(machine.RegistryKeyIsEmpty(RegistryRoot::CurrentUser, path), c.empty) << c.key;
        const std::optional<std::string> reason =
            install::FailureOf([&] { machine.DeleteEmptyRegistryKey(RegistryRoot::CurrentUser, path); });
        EXPECT_EQ(!reason, c.deleted) << c.key << ": " << reason.value_or("");
        EXPECT_EQ(Exists(path), !c.deleted) << c.key;
    }
    EXPECT_TRUE(install::FailureOf([&] { machine.DeleteEmptyRegistryKey(RegistryRoot::CurrentUser, ""); }));
    EXPECT_TRUE(install::FailureOf([&] { machine.DeleteEmptyRegistryKey(RegistryRoot::CurrentUser, "\\"); }));
    EXPECT_FALSE(machine.RegistryKeyIsEmpty(RegistryRoot::CurrentUser, ""));
}

TEST_F(SandboxKeys, DeletesTheUninstallEntryWholeButNeverARootOrFirstLevelKey) {
    SetString(Under("\\Uninstall\\My App"), "UninstallString", "\"C:\\App\\setup.exe\" My App");
    SetString(Under("\\Uninstall\\My App\\Deeper\\Still"), "", "x");
    SetString(Under("\\Uninstall\\Other App"), "UninstallString", "theirs");
    EXPECT_EQ(install::FailureOf(
                  [&] { machine.DeleteRegistryKeyTree(RegistryRoot::CurrentUser, Under("\\Uninstall\\My App")); }),
              std::nullopt);
    EXPECT_FALSE(Exists(Under("\\Uninstall\\My App")));
    EXPECT_TRUE(Exists(Under("\\Uninstall\\Other App")));
    EXPECT_EQ(install::FailureOf(
                  [&] { machine.DeleteRegistryKeyTree(RegistryRoot::CurrentUser, Under("\\Uninstall\\My App")); }),
              std::nullopt);

    SetString(std::string(kFirstLevel) + "\\Sub", "Name", "v");
    for (const std::string& path : {std::string(kFirstLevel), "\\" + std::string(kFirstLevel) + "\\", std::string()})
        EXPECT_TRUE(install::FailureOf([&] { machine.DeleteRegistryKeyTree(RegistryRoot::CurrentUser, path); }))
            << path;
    EXPECT_TRUE(Exists(std::string(kFirstLevel) + "\\Sub"));
    EXPECT_TRUE(Exists("Software"));
}

// A change that cannot be made throws, naming what it was about and with
// the system's reason; what it was about is left as it was.
TEST_F(SandboxKeys, AFailedChangeThrowsNamingTheThingWithTheSystemsReason) {
    test::ScratchDir dir;
    const std::string busy = dir / "busy.dll";
    test::WriteFile(busy, "in use");
    const std::string full = dir / "Full\\";
    test::MakeDir(full);
    test::WriteFile(full + "user.doc", "mine");
    SetString(Under("\\Held"), "Name", "v");
    HANDLE open = CreateFileA(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    const struct {
        const char* name;
        std::function<void()> change;
        std::string named;  // Path() of the error
    } cases[] = {
        {"a file held open", [&] { machine.RemoveFile(busy); }, busy},
        {"a folder holding a file", [&] { machine.RemoveEmptyFolder(full); }, full},
        {"a key holding a value", [&] { machine.DeleteEmptyRegistryKey(RegistryRoot::CurrentUser, Under("\\Held")); },
         "HKEY_CURRENT_USER\\" + Under("\\Held")},
        {"a first-level key whole", [&] { machine.DeleteRegistryKeyTree(RegistryRoot::CurrentUser, "Software"); },
         "HKEY_CURRENT_USER\\Software"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.change();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Path(), c.named) << e.FullText();
            EXPECT_FALSE(e.Cause().empty()) << e.FullText();
        }
    }
    CloseHandle(open);
    EXPECT_EQ(test::ReadFile(busy), "in use");
    EXPECT_TRUE(test::Exists(full + "user.doc"));
    EXPECT_TRUE(Exists(Under("\\Held")));
}

}  // namespace
}  // namespace pellmark::win32
