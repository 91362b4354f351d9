#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "engine/setup/install_folder.h"

namespace pellmark::setup {
namespace {

using Kind = RegistryValue::Kind;

// A registry of a few keys and values; the reads it saw are kept.
class TableRegistry : public RegistrySource {
public:
    using Key = std::tuple<RegistryRoot, std::string, std::string>;
    std::map<Key, RegistryValue> values;
    std::vector<std::string> existingKeys;
    mutable std::vector<Key> reads;

    RegistryValue Read(RegistryRoot root, const std::string& subkey, const std::string& name) const override {
        reads.emplace_back(root, subkey, name);
        const auto it = values.find({root, subkey, name});
        if (it != values.end()) return it->second;
        for (const auto& k : existingKeys)
            if (k == subkey) return {Kind::ValueMissing, ""};
        return {Kind::KeyMissing, ""};
    }
};

TEST(ParseRegistryReference, FourFieldsWithTheFallbackTakingTheRest) {
    const auto ref = ParseRegistryReference("HKEY_LOCAL_MACHINE,Software\\Vendor\\Tool,Path,Tool, Inc");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->root, RegistryRoot::LocalMachine);
    EXPECT_EQ(ref->subkey, "Software\\Vendor\\Tool");
    EXPECT_EQ(ref->valueName, "Path");
    EXPECT_EQ(ref->fallback, "Tool, Inc");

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
        if (!r) continue;
        EXPECT_EQ(r->root, c.root) << c.text;
        EXPECT_EQ(r->subkey, c.subkey) << c.text;
    }
}

TEST(ProposedInstallFolder, PlainNamesGoOnTheWindowsDrive) {
    const TableRegistry none;
    EXPECT_EQ(ProposedInstallFolder("PLM", true, "C:\\WINDOWS", none), "C:\\Program Files\\PLM\\");
    EXPECT_EQ(ProposedInstallFolder("Apps", false, "D:\\WINNT", none), "D:\\Apps\\");
    EXPECT_EQ(ProposedInstallFolder("Apps\\", false, "C:\\WINDOWS", none), "C:\\Apps\\");
    EXPECT_EQ(ProposedInstallFolder("", false, "C:\\WINDOWS", none), "C:\\");
    EXPECT_TRUE(none.reads.empty());
}

TEST(ProposedInstallFolder, RegistryReferenceUsesAStringValueElseTheFallback) {
    const std::string ref = "HKEY_LOCAL_MACHINE,Software\\Vendor\\Tool,Path,Tool";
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
        if (c.value) registry.values[{RegistryRoot::LocalMachine, "Software\\Vendor\\Tool", "Path"}] = *c.value;
        EXPECT_EQ(ProposedInstallFolder(ref, c.underProgramFiles, "C:\\WINDOWS", registry), c.folder) << c.what;
        ASSERT_EQ(registry.reads.size(), 1u) << c.what;
    }
}

TEST(ProposedInstallFolder, OtherRootsReadTheCurrentUser) {
    TableRegistry registry;
    registry.values[{RegistryRoot::CurrentUser, "Software\\X", "Dir"}] = {Kind::String, "F:\\X"};
    EXPECT_EQ(ProposedInstallFolder("HKEY_USERS,\\Software\\X,Dir,X", true, "C:\\WINDOWS", registry), "F:\\X\\");
}

}  // namespace
}  // namespace pellmark::setup
