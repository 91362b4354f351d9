/*
 * Checks the text handling around a product's title: trimming it, turning it into an uninstall key
 * name, cutting it out of a command line, and using it to get the install folder back from an
 * uninstall string. Table cases run the same checks on ordinary and awkward input. The last test
 * feeds the lookup from a map through a lambda, so both the folder found and the exact sequence of
 * keys asked for can be compared.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/setup/product_title.h"

namespace pellmark::setup {
namespace {

// An absent, empty or all-blank title gives kDefaultTitle. In the key name every backslash becomes
// one dash, so two backslashes, x and a backslash give "--x-"; a colon and blanks stay.
TEST(ProductTitle, TrimmedOnceAndTurnedIntoTheKeyName) {
    EXPECT_EQ(ProductTitle(std::string("  My App  ")), "My App");
    EXPECT_EQ(ProductTitle(std::nullopt), kDefaultTitle);
    EXPECT_EQ(ProductTitle(std::string("")), kDefaultTitle);
    EXPECT_EQ(ProductTitle(std::string(" \t ")), kDefaultTitle);

    EXPECT_EQ(UninstallKeyName("My App"), "My App");
    EXPECT_EQ(UninstallKeyName("Tools\\Pro"), "Tools-Pro");
    EXPECT_EQ(UninstallKeyName("\\\\x\\"), "--x-");
    EXPECT_EQ(UninstallKeyName("C: Drive"), "C: Drive");
    EXPECT_EQ(UninstallKeyName(""), kDefaultTitle);
}

TEST(CommandLine, ArgumentsAfterTheProgramAndTheTitleAsTyped) {
    const struct {
        const char* full;
        const char* arguments;
        const char* title;
    } cases[] = {
        {"\"C:\\Program Files\\App\\setup.exe\" My App", "My App", "My App"},
        {"C:\\App\\setup.exe My  App ", "My  App ", "My  App"},  // inner blanks as typed
        {"setup.exe \"My App\"", "\"My App\"", "My App"},
        {"setup.exe \" My App \"", "\" My App \"", " My App "},
        {"setup.exe \"\"My\" App\"", "\"\"My\" App\"", "\"My\" App"},  // one pair only
        {"setup.exe \"half", "\"half", "\"half"},
        {"  setup.exe\t\tTitle", "Title", "Title"},
        {"\"C:\\a b\\setup.exe\"Title", "Title", "Title"},
        {"setup.exe", "", ""},
        {"\"C:\\unclosed setup.exe Title", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandLineArguments(c.full), c.arguments) << c.full;
        // Takes the expected arguments from the table, not the result of the call above, so a
        // failure there does not spill over into the title check.
        EXPECT_EQ(TitleFromArguments(c.arguments), c.title) << c.full;
    }
}

TEST(FolderFromUninstallString, QuotedProgramThenOldFormThenLastSeparator) {
    const struct {
        const char* value;
        const char* title;
        std::optional<std::string> folder;
    } cases[] = {
        {"\"C:\\Program Files\\App\\setup.exe\" My App", "My App", "C:\\Program Files\\App\\"},
        {"\"C:\\Program Files\\App\\setup.exe\" A\\B: C", "A\\B: C", "C:\\Program Files\\App\\"},
        {"C:\\Program Files\\My App\\setup.exe My App", "My App", "C:\\Program Files\\My App\\"},
        {"C:\\Apps\\SETUP.EXE Tools\\Pro: 2", "Tools\\Pro: 2", "C:\\Apps\\"},
        {"C:\\Apps\\setup.exe Other", "My App", "C:\\Apps\\"},  // the Part's rule: up to the last "\"
        {"D:setup.exe x", "y", "D:"},
        {"  \"C:\\A\\setup.exe\" T  ", "T", "C:\\A\\"},
        {"setup.exe My App", "My App", std::nullopt},
        {"\"setup.exe\" T", "T", std::nullopt},
        {"", "T", std::nullopt},
        {"\"C:\\unclosed\\setup.exe T", "T", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderFromUninstallString(c.value, c.title), c.folder) << c.value;
}

TEST(FindUninstallFolder, TriesTheKeyNameThenTheRawTitle) {
    const std::map<std::string, std::string> uninstallStrings = {
        {"My App", "\"C:\\Program Files\\My App\\setup.exe\" My App"},
        {"Tools-Pro", "\"C:\\Program Files\\Tools-Pro\\setup.exe\" Tools\\Pro"},
        {"Old\\Style", "C:\\Old\\setup.exe Old\\Style"},  // a key written by an older setup
        {"Empty", ""},
    };
    std::vector<std::string> asked;
    // Notes the key before looking it up, so that misses are recorded too.
    auto read = [&](const std::string& key) -> std::optional<std::string> {
        asked.push_back(key);
        const auto it = uninstallStrings.find(key);
        return it == uninstallStrings.end() ? std::nullopt : std::optional(it->second);
    };
    // The raw title is a second try, made when the key name is not found and differs from it:
    // "Old\Style" asks for "Old-Style" first, while "Nobody" is asked for once. A blank title asks
    // for nothing.
    const struct {
        const char* arguments;
        std::optional<std::string> folder;
        std::vector<std::string> asked;
    } cases[] = {
        {"My App", "C:\\Program Files\\My App\\", {"My App"}},
        {"\"My App\"", "C:\\Program Files\\My App\\", {"My App"}},
        {"Tools\\Pro", "C:\\Program Files\\Tools-Pro\\", {"Tools-Pro"}},
        {"Old\\Style", "C:\\Old\\", {"Old-Style", "Old\\Style"}},
        {"Empty", std::nullopt, {"Empty"}},
        {"Nobody", std::nullopt, {"Nobody"}},
        {"A:\\", std::nullopt, {"A:-", "A:\\"}},
        {"   ", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // The lambda appends to this one vector in every case, so it must be emptied before each
        // call.
        asked.clear();
        EXPECT_EQ(FindUninstallFolder(c.arguments, read), c.folder) << c.arguments;
        EXPECT_EQ(asked, c.asked) << c.arguments;
    }
}

}  // namespace
}  // namespace pellmark::setup
