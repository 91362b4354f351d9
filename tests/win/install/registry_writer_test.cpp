/*
 * Checks how registry values are written, read and deleted by key path: which keys a write reports
 * as created, how a value is replaced, what an error text names, and that a path without a key in
 * it leaves the root alone. TestKeyTree clears the tests' branch of HKEY_CURRENT_USER before and
 * after use. The HKEY_LOCAL_MACHINE test clears its own branch by hand and needs the rights to
 * write there. The last test runs the install and uninstall machines side by side, since both must
 * read a path the same way.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "win32/install/registry_writer.h"
#include "win32/install/win32_install_machine.h"
#include "win32/install/win32_uninstall_machine.h"

namespace pellmark::win32 {
namespace {

using setup::RegistryRoot;
using Kind = setup::RegistryValue::Kind;
using Keys = std::vector<std::string>;

constexpr const char* kBase = "Software\\PellmarkInstallTest";

// The test's own key under HKEY_CURRENT_USER, deleted with everything below it.
class TestKeyTree {
public:
    // Only clears the branch and doesn't create it, so a test can begin with the base key missing;
    // the first case of the creation test relies on that.
    TestKeyTree() { RegDeleteTreeA(HKEY_CURRENT_USER, kBase); }
    ~TestKeyTree() { RegDeleteTreeA(HKEY_CURRENT_USER, kBase); }
    TestKeyTree(const TestKeyTree&) = delete;
    TestKeyTree& operator=(const TestKeyTree&) = delete;
    // Missing parents are created too: "\A\B" makes the base, A and B. The text must be empty or
    // begin with a backslash, as it is joined directly to the base. The handle is closed at once,
    // because an open one would keep the key from going away when the tree is deleted.
    static void Create(const std::string& below) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kBase) + below).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegCloseKey(key);
    }
};

std::string Under(const std::string& below) { return std::string(kBase) + below; }

TEST(RegistryWriter, ReportsTheKeysItCreatedOutermostFirst) {
    // A null existing leaves even the base missing, so the base is reported as created too. With
    // "\A" present, writing to "\A\B\C" reports only B and C. In the last case the doubled and
    // trailing backslashes don't show up in the reported paths.
    const struct {
        const char* existing;  // below the base; "" for the base alone
        const char* path;      // written below the base
        Keys created;
    } cases[] = {
        {nullptr, "\\A\\B", {Under(""), Under("\\A"), Under("\\A\\B")}},
        {"", "\\A\\B", {Under("\\A"), Under("\\A\\B")}},
        {"\\A", "\\A\\B\\C", {Under("\\A\\B"), Under("\\A\\B\\C")}},
        {"\\A\\B", "\\A\\B", {}},
        {"", "\\A\\\\B\\", {Under("\\A"), Under("\\A\\B")}},
    };
    Win32InstallMachine machine;
    for (const auto& c : cases) {
        // A new guard for each case, so that keys made by one case don't count as existing in the
        // next.
        TestKeyTree tree;
        if (c.existing) TestKeyTree::Create(c.existing);
        EXPECT_EQ(machine.WriteRegistryString(RegistryRoot::CurrentUser, Under(c.path), "Name", "Value"), c.created)
            << c.path;
        const setup::RegistryValue value = machine.ReadRegistryValue(RegistryRoot::CurrentUser, Under(c.path), "Name");
        EXPECT_EQ(value.kind, Kind::String) << c.path;
        EXPECT_EQ(value.text, "Value") << c.path;
        EXPECT_TRUE(machine.RegistryKeyExists(RegistryRoot::CurrentUser, Under(c.path)));
    }
}

TEST(RegistryWriter, WritesStringsAndNumbersAndReplacesEarlierValues) {
    TestKeyTree tree;
    Win32InstallMachine machine;
    const std::string key = Under("\\Values");
    machine.WriteRegistryString(RegistryRoot::CurrentUser, key, "Text", "first");
    // The key exists by now, so replacing the value reports no created keys.
    EXPECT_EQ(machine.WriteRegistryString(RegistryRoot::CurrentUser, key, "Text", "second"), Keys{});
    EXPECT_EQ(machine.ReadRegistryValue(RegistryRoot::CurrentUser, key, "Text").text, "second");
    // An empty name addresses the key's default value.
    machine.WriteRegistryString(RegistryRoot::CurrentUser, key, "", "default value");
    EXPECT_EQ(machine.ReadRegistryValue(RegistryRoot::CurrentUser, key, "").text, "default value");

    // The top bit is set, so a number that went through a signed type or lost bytes on the way
    // would not compare equal.
    machine.WriteRegistryDword(RegistryRoot::CurrentUser, key, "Number", 0xFEDCBA98u);
    // ReadRegistryValue only tells that the value is no string, so the number itself is read with
    // a raw call. RRF_RT_ANY accepts whatever type is stored, which leaves the type check below
    // something to prove.
    EXPECT_EQ(machine.ReadRegistryValue(RegistryRoot::CurrentUser, key, "Number").kind, Kind::NotString);
    DWORD type = 0, number = 0, size = sizeof number;
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Number", RRF_RT_ANY, &type, &number, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(number, 0xFEDCBA98u);
}

TEST(RegistryWriter, HklmValuesAndKeyExistence) {
    Win32InstallMachine machine;
    const std::string key = "Software\\PellmarkInstallTestLM\\Product";
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\PellmarkInstallTestLM");
    EXPECT_FALSE(machine.RegistryKeyExists(RegistryRoot::LocalMachine, key));
    // Software is there already, so two keys are reported, the outer one first.
    EXPECT_EQ(machine.WriteRegistryDword(RegistryRoot::LocalMachine, key, "Size", 12),
              (Keys{"Software\\PellmarkInstallTestLM", key}));
    EXPECT_TRUE(machine.RegistryKeyExists(RegistryRoot::LocalMachine, key));
    EXPECT_FALSE(machine.RegistryKeyExists(RegistryRoot::CurrentUser, key));
    // The checks above are all EXPECT, so a failed one still reaches this cleanup.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\PellmarkInstallTestLM");
}

TEST(RegistryWriter, FailuresNameRootKeyAndValue) {
    TestKeyTree tree;
    const std::string tooLong(300, 'k');  // longer than a key name may be
    // Set member by member: GCC 12 at -O3 takes the name of a root braced
    // in place for one used uninitialised.
    RegistryRootKey bogus;
    bogus.handle = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7F00));
    bogus.name = "BOGUS_ROOT";
    // The text looked for ends at the component where the write is expected to fail: "Software"
    // under the bogus root, and the 300-character name without the "\Y" below it. It is searched
    // for as a part of the full error text. The last path names no key at all.
    const struct {
        RegistryRootKey root;
        std::string path;
        std::string named;  // what the error text must contain
    } cases[] = {
        {bogus, "Software\\X", "BOGUS_ROOT\\Software"},
        {RootKeyOf(RegistryRoot::CurrentUser), Under("\\" + tooLong + "\\Y"),
         "HKEY_CURRENT_USER\\" + Under("\\" + tooLong)},
        {RootKeyOf(RegistryRoot::LocalMachine), "\\", "HKEY_LOCAL_MACHINE\\"},  // the root itself
    };
    for (const auto& c : cases) {
        try {
            WriteStringValue(c.root, c.path, "Name", "Value");
            ADD_FAILURE() << "written: " << c.named;
        } catch (const Exception& e) {
            EXPECT_NE(e.FullText().find(c.named), std::string::npos) << e.FullText();
            EXPECT_FALSE(e.Cause().empty()) << e.FullText();
        }
    }
    // The overlong case creates the base key on its way down before it fails, so this shows that a
    // failed write takes back the keys it made.
    EXPECT_FALSE(RegistryKeyExists(RootKeyOf(RegistryRoot::CurrentUser), kBase));  // made, then removed again
}

// A key path is read the same by both runs: empty components are skipped,
// and a path that names no key is the root, which is no key of theirs: it
// is not there, holds no value of theirs and takes no write or removal,
// even with a value of its own in it.
TEST(RegistryWriter, BothRunsReadAKeyPathAlikeAndNeverActOnTheRoot) {
    TestKeyTree tree;
    constexpr const char* kRootValue = "PellmarkRootProbe";
    // The zero is added to the string so that size() counts the terminator, which belongs in the
    // data of a REG_SZ value.
    const std::string stored = std::string("at the root") + '\0';
    ASSERT_EQ(RegSetValueExA(HKEY_CURRENT_USER, kRootValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.data()),
                             static_cast<DWORD>(stored.size())),
              ERROR_SUCCESS);
    TestKeyTree::Create("\\App");
    const std::string kept = std::string("in the key") + '\0';
    // The same value name with another text, so a read that lands in the wrong key shows in what
    // it returns.
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, Under("\\App").c_str(), kRootValue, REG_SZ, kept.data(),
                              static_cast<DWORD>(kept.size())),
              ERROR_SUCCESS);
    const struct {
        std::string path;
        bool isKey;
    } cases[] = {
        {"", false},
        {"\\", false},
        {"\\\\", false},
        {Under("\\App"), true},
        {"\\" + Under("\\App\\"), true},
        {"Software\\\\PellmarkInstallTest\\App", true},
    };
    Win32InstallMachine installer;
    Win32UninstallMachine uninstaller;
    // Both machines are asked through their common interface, so each path gets identical checks
    // from the two.
    const install::Machine* machines[] = {&installer, &uninstaller};
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.path + "\"");
        for (const install::Machine* machine : machines) {
            EXPECT_EQ(machine->RegistryKeyExists(RegistryRoot::CurrentUser, c.path), c.isKey);
            // False for all the paths: the real key holds a value, and a path that names no key
            // doesn't count as an empty key either.
            EXPECT_EQ(machine->RegistryKeyIsEmpty(RegistryRoot::CurrentUser, c.path), false);
            const setup::RegistryValue value =
                machine->ReadRegistryValue(RegistryRoot::CurrentUser, c.path, kRootValue);
            // For the root the answer must be a missing key, although a value of that name is
            // really stored there.
            EXPECT_EQ(value.kind, c.isKey ? Kind::String : Kind::KeyMissing);
            EXPECT_EQ(value.text, c.isKey ? "in the key" : "");
        }
        const std::optional<install::RegistryData> data =
            installer.ReadRegistryData(RegistryRoot::CurrentUser, c.path, kRootValue);
        EXPECT_EQ(data.has_value(), c.isKey);
        // Only the paths that name no key go on to the writes and removals, each of which must
        // throw.
        if (c.isKey) continue;
        EXPECT_THROW(installer.WriteRegistryData(RegistryRoot::CurrentUser, c.path, kRootValue,
                                                 {REG_SZ, std::string("overwritten") + '\0'}),
                     Exception);
        EXPECT_THROW(installer.WriteRegistryString(RegistryRoot::CurrentUser, c.path, kRootValue, "overwritten"),
                     Exception);
        EXPECT_THROW(uninstaller.DeleteRegistryValue(RegistryRoot::CurrentUser, c.path, kRootValue), Exception);
        EXPECT_THROW(installer.DeleteEmptyRegistryKey(RegistryRoot::CurrentUser, c.path), Exception);
    }
    char text[64] = {};
    DWORD size = sizeof text;
    // Read raw, with a null subkey meaning the root itself, to show that none of the refused calls
    // changed the value.
    EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, nullptr, kRootValue, RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "at the root");
    // TestKeyTree doesn't cover the root, so the probe value is removed here.
    RegDeleteValueA(HKEY_CURRENT_USER, kRootValue);
}

}  // namespace
}  // namespace pellmark::win32
