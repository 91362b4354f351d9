/*
 * Checks how setup chooses the folder it proposes. A configured text is either a plain name placed
 * on the Windows drive or a registry reference with a fallback name, and an earlier installation
 * of the same title takes precedence over both while its folder exists. The registry is replaced
 * by a table that records its reads, and the test for an existing folder is passed in as a
 * function, so the cases depend on neither the real registry nor the disk.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "engine/setup/install_folder.h"

namespace pellmark::setup {
namespace {

using Kind = RegistryValue::Kind;

// A registry of a few keys and values; the reads it saw are kept.
class TableRegistry : public RegistrySource {
public:
    using Key = std::tuple<RegistryRoot, std::string, std::string>;
    // Keys compare exactly, case included, so a test must spell the subkey just as the tested code
    // asks for it.
    std::map<Key, RegistryValue> values;
    // Keys that exist although the wanted value may not. The root is not compared.
    std::vector<std::string> existingKeys;
    // Mutable because Read is const, yet has to record its calls.
    mutable std::vector<Key> reads;

    // An entry in the table is returned as it stands, so a test can also store a ValueMissing or
    // NotString result. Otherwise the answer is ValueMissing for a listed key and KeyMissing for
    // the rest. Values stored under a key do not make it exist for other names; it must be listed
    // too.
    RegistryValue Read(RegistryRoot root, const std::string& subkey, const std::string& name) const override {
        // Recorded before the lookup, so reads that find nothing are counted as well.
        reads.emplace_back(root, subkey, name);
        const auto it = values.find({root, subkey, name});
        if (it != values.end()) return it->second;
        for (const auto& k : existingKeys)
            if (k == subkey) return {Kind::ValueMissing, ""};
        return {Kind::KeyMissing, ""};
    }
};

TEST(ParseRegistryReference, FourFieldsWithTheFallbackTakingTheRest) {
    // Only the first three commas separate fields, so the comma in "Tool, Inc" stays in the
    // fallback.
    const auto ref = ParseRegistryReference("HKEY_LOCAL_MACHINE,Software\\Vendor\\Tool,Path,Tool, Inc");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->root, RegistryRoot::LocalMachine);
    EXPECT_EQ(ref->subkey, "Software\\Vendor\\Tool");
    EXPECT_EQ(ref->valueName, "Path");
    EXPECT_EQ(ref->fallback, "Tool, Inc");

    // The prefix decides whether the text is a reference, and the exact name HKEY_LOCAL_MACHINE
    // decides the root. "HKEY_local_machine" is therefore a reference, but to the current user.
    // One leading backslash is taken off the subkey.
    const struct {
        const char* text;
        bool reference;
        RegistryRoot root;
        const char* subkey;
    } cases[] = {
        {"HKEY_CURRENT_USER,\\Software\\X,P,F", true, RegistryRoot::CurrentUser, "Software\\X"},
        {"HKEY_USERS,Software\\X,P,F", true, RegistryRoot::CurrentUser, "Software\\X"},  // any other root
        {"HKEY_local_machine,S,P,F", true, RegistryRoot::CurrentUser, "S"},
        {"HKEY_", true, RegistryRoot::CurrentUser, ""},
        {"hkey_local_machine,S,P,F", false, {}, ""},  // exactly "HKEY_" starts a reference
        {"PLM", false, {}, ""},
        {" HKEY_LOCAL_MACHINE,S,P,F", false, {}, ""},
    };
    for (const auto& c : cases) {
        const auto r = ParseRegistryReference(c.text);
        ASSERT_EQ(r.has_value(), c.reference) << c.text;
        // Rows that are no reference have only placeholders for root and subkey, so they stop
        // here.
        if (!r) continue;
        EXPECT_EQ(r->root, c.root) << c.text;
        EXPECT_EQ(r->subkey, c.subkey) << c.text;
    }
}

TEST(ProposedInstallFolder, PlainNamesGoOnTheWindowsDrive) {
    const TableRegistry none;
    EXPECT_EQ(ProposedInstallFolder("PLM", true, "C:\\WINDOWS", none), "C:\\Program Files\\PLM\\");
    // The drive comes from the Windows directory: "D:\WINNT" and "Apps" give "D:\Apps\".
    EXPECT_EQ(ProposedInstallFolder("Apps", false, "D:\\WINNT", none), "D:\\Apps\\");
    EXPECT_EQ(ProposedInstallFolder("Apps\\", false, "C:\\WINDOWS", none), "C:\\Apps\\");
    // An empty name leaves the drive root itself, without a second backslash.
    EXPECT_EQ(ProposedInstallFolder("", false, "C:\\WINDOWS", none), "C:\\");
    // A plain name must not cause a registry read.
    EXPECT_TRUE(none.reads.empty());
}

TEST(ProposedInstallFolder, RegistryReferenceUsesAStringValueElseTheFallback) {
    const std::string ref = "HKEY_LOCAL_MACHINE,Software\\Vendor\\Tool,Path,Tool";
    // A registry string is used whole, so underProgramFiles matters only for the fallback name.
    // The number row carries the text "junk" to show that the kind decides, not whether there is
    // text.
    const struct {
        const char* what;
        std::optional<RegistryValue> value;  // nullopt: the key is missing
        bool underProgramFiles;
        const char* folder;
    } cases[] = {
        {"string value", RegistryValue{Kind::String, "E:\\Tools\\Tool"}, true, "E:\\Tools\\Tool\\"},
        {"string value with \\", RegistryValue{Kind::String, "E:\\Tool\\"}, false, "E:\\Tool\\"},
        {"missing key", std::nullopt, true, "C:\\Program Files\\Tool\\"},
        {"missing key, not under Program Files", std::nullopt, false, "C:\\Tool\\"},
        {"missing value", RegistryValue{Kind::ValueMissing, ""}, true, "C:\\Program Files\\Tool\\"},
        {"empty value", RegistryValue{Kind::String, ""}, true, "C:\\Program Files\\Tool\\"},
        {"number value", RegistryValue{Kind::NotString, "junk"}, true, "C:\\Program Files\\Tool\\"},
    };
    for (const auto& c : cases) {
        TableRegistry registry;
        // Without a value the table stays empty and the read reports a missing key.
        if (c.value) registry.values[{RegistryRoot::LocalMachine, "Software\\Vendor\\Tool", "Path"}] = *c.value;
        EXPECT_EQ(ProposedInstallFolder(ref, c.underProgramFiles, "C:\\WINDOWS", registry), c.folder) << c.what;
        // Falling back must not lead to further reads, under another root for instance.
        ASSERT_EQ(registry.reads.size(), 1u) << c.what;
    }
}

TEST(ProposedInstallFolder, OtherRootsReadTheCurrentUser) {
    TableRegistry registry;
    // The subkey is stored without the leading backslash of the reference. The table compares
    // exactly, so the lookup succeeds only if that backslash is removed first.
    registry.values[{RegistryRoot::CurrentUser, "Software\\X", "Dir"}] = {Kind::String, "F:\\X"};
    EXPECT_EQ(ProposedInstallFolder("HKEY_USERS,\\Software\\X,Dir,X", true, "C:\\WINDOWS", registry), "F:\\X\\");
}

// An earlier installation of the title proposes its own folder while that
// folder exists; anything else falls back to the configured one.
TEST(ProposedFolderForProduct, AnEarlierInstallationOfTheTitleWinsWhileItsFolderExists) {
    const std::string key = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Acme App";
    // The folders end in a backslash, so the existence test must be asked with the completed path.
    // "C:\" is listed so that its row is refused for being a whole drive and not for being absent.
    const std::set<std::string> existing = {"D:\\Apps\\Acme\\", "E:\\Old Acme\\", "C:\\", "\\\\srv\\share\\Acme\\"};
    const auto exists = [&](const std::string& folder) { return existing.count(folder) > 0; };
    const std::string configured = "C:\\Program Files\\PLM\\";
    using Values = std::map<std::string, RegistryValue>;
    const struct {
        const char* what;
        // InstallLocation decides alone once it holds text: if its folder is gone, UninstallString
        // is not tried. A blank or non-text InstallLocation does pass on to UninstallString, whose
        // folder is what stands before the program name, with or without quotes.
        Values values;  // of the title's key; empty: no key
        std::string folder;
    } cases[] = {
        {"no entry", {}, configured},
        {"InstallLocation", {{"InstallLocation", {Kind::String, "D:\\Apps\\Acme\\"}}}, "D:\\Apps\\Acme\\"},
        {"InstallLocation without its \\", {{"InstallLocation", {Kind::String, "D:\\Apps\\Acme"}}}, "D:\\Apps\\Acme\\"},
        {"InstallLocation before UninstallString",
         {{"InstallLocation", {Kind::String, "D:\\Apps\\Acme\\"}},
          {"UninstallString", {Kind::String, "\"E:\\Old Acme\\setup.exe\" Acme App"}}},
         "D:\\Apps\\Acme\\"},
        {"only a quoted UninstallString", {{"UninstallString", {Kind::String, "\"E:\\Old Acme\\setup.exe\" Acme App"}}},
         "E:\\Old Acme\\"},
        {"only an unquoted UninstallString", {{"UninstallString", {Kind::String, "E:\\Old Acme\\setup.exe Acme App"}}},
         "E:\\Old Acme\\"},
        {"empty InstallLocation", {{"InstallLocation", {Kind::String, " "}},
                                   {"UninstallString", {Kind::String, "\"E:\\Old Acme\\setup.exe\" Acme App"}}},
         "E:\\Old Acme\\"},
        {"InstallLocation not text", {{"InstallLocation", {Kind::NotString, ""}},
                                      {"UninstallString", {Kind::String, "\"E:\\Old Acme\\setup.exe\" Acme App"}}},
         "E:\\Old Acme\\"},
        {"a share", {{"InstallLocation", {Kind::String, "\\\\srv\\share\\Acme"}}}, "\\\\srv\\share\\Acme\\"},
        {"folder gone", {{"InstallLocation", {Kind::String, "D:\\Gone\\"}}}, configured},
        {"folder of UninstallString gone", {{"UninstallString", {Kind::String, "\"D:\\Gone\\setup.exe\" Acme App"}}},
         configured},
        {"InstallLocation gone, even with an UninstallString elsewhere",
         {{"InstallLocation", {Kind::String, "D:\\Gone\\"}},
          {"UninstallString", {Kind::String, "\"E:\\Old Acme\\setup.exe\" Acme App"}}},
         configured},
        {"a whole drive is never proposed", {{"InstallLocation", {Kind::String, "C:\\"}}}, configured},
        {"a relative folder is never proposed", {{"InstallLocation", {Kind::String, "Apps\\Acme"}}}, configured},
        {"UninstallString without a folder", {{"UninstallString", {Kind::String, "setup.exe Acme App"}}}, configured},
        {"the key without either value", {{"DisplayName", {Kind::String, "Acme App"}}}, configured},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TableRegistry registry;
        for (const auto& [name, value] : c.values) registry.values[{RegistryRoot::LocalMachine, key, name}] = value;
        // Listing the key makes a value that is not stored read as ValueMissing. The row with only
        // DisplayName needs this to differ from the row without a key.
        if (!c.values.empty()) registry.existingKeys.push_back(key);
        EXPECT_EQ(ProposedFolderForProduct("Acme App", "PLM", true, "C:\\WINDOWS", registry, exists), c.folder);
        const auto earlier = EarlierInstallFolder("Acme App", registry, exists);
        // The lookup of the earlier installation returns nothing where the configured folder is
        // expected, so value_or lets both functions share one expected column.
        EXPECT_EQ(earlier.value_or(configured), c.folder);
    }
}

TEST(ProposedFolderForProduct, TheTitleIsLookedUpUnderItsKeyName) {
    TableRegistry registry;
    const std::string uninstall = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\";
    // A backslash in the title would split the key path into a further level, so "Tools\Pro" is
    // looked up as "Tools-Pro".
    registry.values[{RegistryRoot::LocalMachine, uninstall + "Tools-Pro", "InstallLocation"}] = {Kind::String, "D:\\TP"};
    // Accepts only the form with the final backslash, while the stored value lacks it. The
    // backslash must be added before the folder is tested.
    const auto exists = [](const std::string& folder) { return folder == "D:\\TP\\"; };
    EXPECT_EQ(ProposedFolderForProduct("Tools\\Pro", "PLM", false, "C:\\WINDOWS", registry, exists), "D:\\TP\\");
    // Another title's entry is not this product's installation.
    EXPECT_EQ(ProposedFolderForProduct("Tools", "PLM", false, "C:\\WINDOWS", registry, exists), "C:\\PLM\\");
}

}  // namespace
}  // namespace pellmark::setup
