#include <gtest/gtest.h>

#include "engine/setup/memory_ini.h"

namespace pellmark::setup {
namespace {

using Lines = std::vector<std::string>;

const char* const kFile =
    "; comment before any section\r\n"
    "Orphan=1\r\n"
    "[Setup Screen]\r\n"
    "  Text Line 1 =   My App  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Unbalanced=\"x\r\n"
    "OneQuote=\"\r\n"
    "EmptyQuotes=\"\"\r\n"
    "Inner=a \"b\" c\r\n"
    "Eq=a=b\r\n"
    "NoValue\r\n"
    "Blank=\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "\r\n"
    "[desktop]\r\n"
    "; a comment\r\n"
    "Calc,<InstallDir>\\calc.exe,X,,X,C:\\calc.exe,Tools,\r\n"
    "   Spaced  =  value  \r\n"
    "[Broken\r\n"
    "=NoName\r\n"
    "[Setup Screen]\r\n"
    "Second=2\r\n";

TEST(MemoryIni, ValuesComeBackAsTheProfileFunctionsGiveThem) {
    const MemoryIni ini(kFile);
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"Setup Screen", "Text Line 1", "My App"},
        {"SETUP SCREEN", "text line 1", "My App"},  // names compare without case
        {"Setup Screen", "Quoted", "  spaced  "},    // one pair of quotes removed, inside kept
        {"Setup Screen", "Single", "x"},
        {"Setup Screen", "Unbalanced", "\"x"},
        {"Setup Screen", "OneQuote", "\""},
        {"Setup Screen", "EmptyQuotes", ""},
        {"Setup Screen", "Inner", "a \"b\" c"},
        {"Setup Screen", "Eq", "a=b"},  // the first "=" ends the key
        {"Setup Screen", "NoValue", std::nullopt},
        {"Setup Screen", "Blank", ""},
        {"Setup Screen", "dup", "first"},  // the first key of a name wins
        {"Setup Screen", "Second", std::nullopt},  // only the first section of a name is searched
        {"Setup Screen", "Missing", std::nullopt},
        {"Setup Screen", "", std::nullopt},
        {"Desktop", "Spaced", "value"},
        {"Desktop", "[Broken", std::nullopt},  // no "]": an entry line without "="
        {"Nowhere", "Orphan", std::nullopt},
        {"", "Orphan", "1"},  // lines before the first section belong to the section ""
    };
    for (const auto& c : cases) EXPECT_EQ(ini.Value(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(MemoryIni, SectionLinesKeepEntriesWithoutEqualsAndDropComments) {
    const MemoryIni ini(kFile);
    EXPECT_EQ(ini.SectionLines("DESKTOP"),
              (Lines{"Calc,<InstallDir>\\calc.exe,X,,X,C:\\calc.exe,Tools,", "Spaced=value", "[Broken", "=NoName"}));
    EXPECT_EQ(ini.SectionLines("Setup Screen").size(), 12u);
    EXPECT_EQ(ini.SectionLines("Setup Screen")[0], "Text Line 1=My App");
    EXPECT_EQ(ini.SectionLines("Setup Screen")[1], "Quoted=\"  spaced  \"");  // quotes stay in section lines
    EXPECT_TRUE(ini.SectionLines("Missing").empty());
}

TEST(MemoryIni, LineEndsBomAndLongValues) {
    const std::string longValue(100000, 'v');
    const MemoryIni ini("\xEF\xBB\xBF[A]\nK=" + longValue + "\rstill value\n[B]\rX=1\n");
    // CR and LF each end a line.
    EXPECT_EQ(ini.Value("A", "K"), longValue);
    EXPECT_EQ(ini.SectionLines("A"), (Lines{"K=" + longValue, "still value"}));
    EXPECT_EQ(ini.Value("B", "X"), "1");
    EXPECT_EQ(MemoryIni("[A]\nK=1").Value("A", "K"), "1");  // no final line end
    EXPECT_EQ(MemoryIni("").SectionLines("A"), Lines{});
}

TEST(MemoryIni, SectionNamesInFileOrderEachOnce) {
    EXPECT_EQ(MemoryIni(kFile).SectionNames(), (Lines{"Setup Screen", "desktop"}));
    EXPECT_EQ(MemoryIni("K=1\n[B]\n[a]\n[b]\n[]\n [ C ] \n[A]x\n").SectionNames(), (Lines{"B", "a", " C "}));
    EXPECT_EQ(MemoryIni("K=1\n").SectionNames(), Lines{});
}

}  // namespace
}  // namespace pellmark::setup
