/*
 * Checks the registry reader, and the folder lookups that are built on it, against real keys. Most
 * data lives in a TestKey below HKEY_CURRENT_USER that goes away with the object; the uninstall
 * test writes below HKEY_LOCAL_MACHINE, needs the rights for that, and deletes its key as its last
 * step. The setup functions receive the reader as an argument, so these tests cover the way from a
 * stored value to the proposed folder.
 */
#include <gtest/gtest.h>

#include "engine/setup/install_folder.h"
#include "engine/setup/product_title.h"
#include "tests/win/support/scratch.h"
#include "win32/os/routines.h"
#include "win32/setup/registry.h"

namespace pellmark::win32 {
namespace {

using setup::RegistryRoot;
using Kind = setup::RegistryValue::Kind;

constexpr const char* kTestKey = "Software\\PellmarkSetupTest";

// A key of the test's own under HKEY_CURRENT_USER, deleted afterwards.
class TestKey {
public:
    TestKey() { RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr); }
    ~TestKey() {
        // Windows keeps a deleted key around until its last handle is closed, so the handle goes
        // first.
        RegCloseKey(key_);
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
    }
    // The size includes the terminating zero, which registry strings are expected to carry.
    void SetString(const char* name, const std::string& text, DWORD type = REG_SZ) {
        RegSetValueExA(key_, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }
    void SetNumber(const char* name, DWORD number) {
        RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }

private:
    HKEY key_ = nullptr;
};

TEST(Win32Registry, TellsMissingKeysValuesAndNonTextApart) {
    TestKey key;
    // Far longer than a MAX_PATH buffer of 260 characters; it must come back whole.
    const std::string longText(20000, 'p');
    key.SetString("Path", "E:\\Tools");
    key.SetString("Long", longText);
    key.SetString("Expand", "%SystemRoot%\\App", REG_EXPAND_SZ);
    key.SetNumber("Number", 7);
    const Win32Registry registry;
    const struct {
        const char* subkey;
        const char* name;
        Kind kind;
    } cases[] = {
        {kTestKey, "Path", Kind::String},
        {kTestKey, "Number", Kind::NotString},
        {kTestKey, "Nothing", Kind::ValueMissing},
        {"Software\\PellmarkSetupTest\\Missing", "Path", Kind::KeyMissing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registry.Read(RegistryRoot::CurrentUser, c.subkey, c.name).kind, c.kind) << c.name;
    EXPECT_EQ(registry.Read(RegistryRoot::CurrentUser, kTestKey, "Path").text, "E:\\Tools");
    EXPECT_EQ(registry.Read(RegistryRoot::CurrentUser, kTestKey, "Long").text, longText);
    // REG_EXPAND_SZ text must arrive with its variable replaced, for example as "C:\Windows\App".
    EXPECT_EQ(registry.Read(RegistryRoot::CurrentUser, kTestKey, "Expand").text, GetWindowsDir() + "\\App");
}

TEST(Win32Registry, ProposedFolderFromARegistryReference) {
    TestKey key;
    key.SetString("Path", "E:\\Tools");
    key.SetNumber("Number", 7);
    const Win32Registry registry;
    const std::string root = GetWindowsDir().substr(0, 3);
    // The text stored under "Path" is proposed with a backslash added; the last field, "Tool", is
    // not appended to it.
    EXPECT_EQ(setup::ProposedInstallFolder("HKEY_CURRENT_USER,Software\\PellmarkSetupTest,Path,Tool", true,
                                           GetWindowsDir(), registry),
              "E:\\Tools\\");
    // The value is a number and cannot be a path, so the proposal falls back to Program Files on
    // the Windows drive, with "Tool" as the folder.
    EXPECT_EQ(setup::ProposedInstallFolder("HKEY_CURRENT_USER,\\Software\\PellmarkSetupTest,Number,Tool", true,
                                           GetWindowsDir(), registry),
              root + "Program Files\\Tool\\");
}

TEST(ReadUninstallString, FindsTheFolderOfARegisteredTitle) {
    // The title has a backslash where the key name has "-", because a backslash would separate two
    // keys in a registry path.
    const std::string keyName = "Pellmark Test-Tools";
    const std::string path = std::string(setup::kUninstallKeyPath) + keyName;
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The quoted program path gives the folder; the title follows it outside the quotes.
    const std::string value = "\"C:\\Program Files\\Test Tools\\setup.exe\" Pellmark Test\\Tools";
    RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    EXPECT_EQ(setup::FindUninstallFolder("Pellmark Test\\Tools", ReadUninstallString), "C:\\Program Files\\Test Tools\\");
    EXPECT_EQ(setup::FindUninstallFolder("Pellmark Nobody", ReadUninstallString), std::nullopt);
    // The EXPECT checks above do not leave the test when they fail, so this cleanup is still
    // reached.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
}

}  // namespace
}  // namespace pellmark::win32
