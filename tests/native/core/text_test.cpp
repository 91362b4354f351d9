/*
 * Checks the string helpers for ASCII case folding, splitting at a separator and reading font
 * style names, mostly by running tables of literals through them. The split helpers work in place:
 * a call moves one field into its last argument and leaves the remainder in the text, so a caller
 * gets the next field by calling again on the same string. The tests for both directions share one
 * case type, and the font style table shows which names count by where the last comma stands.
 */
#include <gtest/gtest.h>

#include "engine/core/text.h"

namespace pellmark {
namespace {

// Only ASCII letters fold; bytes above 0x7F and the punctuation 32 apart from
// a letter's neighbours ("[" and "{", "@" and "`") stay distinct.
TEST(CaseFolding, FoldsAsciiLettersOnly) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"setup.EXE", "SETUP.exe", true}, {"", "", true},          {"abc", "abcd", false},
        {"\xE9", "\xC9", false},          {"\xFF", "\x9F", false},  {"[", "{", false},
        {"@", "`", false},                {"Z", "z", true},          {"^", "~", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(UpperCaseAscii("az{\xE9}AZ"), "AZ{\xE9}AZ");
    EXPECT_EQ(LowerCaseAscii("AZ[\xC9]az"), "az[\xC9]az");
}

struct SplitCase {
    const char* text;
    char sep;
    const char* part;  // head for SplitAtFirst, tail for SplitAtLast
    // What stays in the text after the call; the separator itself ends up in neither part.
    const char* rest;
};

TEST(SplitAtFirst, TakesFieldsFromTheLeft) {
    const SplitCase cases[] = {
        {"a,b,c", ',', "a", "b,c"}, {"abc", ',', "abc", ""}, {",x", ',', "", "x"},
        {"x,", ',', "x", ""},       {"", ',', "", ""},       {"a\tb", '\t', "a", "b"},
        {",,", ',', "", ","},
    };
    for (const auto& c : cases) {
        // The output starts as "junk" so that a helper which leaves it untouched for an empty
        // field would be caught.
        std::string text = c.text, head = "junk";
        SplitAtFirst(text, c.sep, head);
        EXPECT_EQ(head, c.part) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(SplitAtFirst, RepeatedCallsYieldEmptyFieldsOnceExhausted) {
    std::string text = "Name,Value", field;
    SplitAtFirst(text, ',', field);
    EXPECT_EQ(field, "Name");
    SplitAtFirst(text, ',', field);
    EXPECT_EQ(field, "Value");
    // The second call found no comma, took "Value" and emptied the text. From here an empty field
    // looks the same as the end, so a loop has to test the text itself.
    SplitAtFirst(text, ',', field);
    EXPECT_EQ(field, "");
    EXPECT_EQ(text, "");
}

TEST(SplitAtLast, TakesTheLastField) {
    const SplitCase cases[] = {
        {"A\\B\\C", '\\', "C", "A\\B"}, {"ABC", '\\', "ABC", ""}, {"A\\", '\\', "", "A"},
        {"\\A", '\\', "A", ""},         {"", '\\', "", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text, tail = "junk";
        SplitAtLast(text, c.sep, tail);
        EXPECT_EQ(tail, c.part) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(FontStylesFromText, OnlyExactNamesBeforeACommaCount) {
    const struct {
        const char* text;
        FontStyles styles;
    } cases[] = {
        {"fsBold,fsItalic,", fsBold | fsItalic},
        {"fsBold", 0},  // the text after the last comma is never examined
        {"fsbold,", 0},
        {"fsBold,fsBold,", fsBold},
        {"fsUnderline,fsStrikeOut,fsItalic", fsUnderline | fsStrikeOut},
        {"x,fsStrikeOut,", fsStrikeOut},
        {" fsBold,", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FontStylesFromText(c.text), c.styles) << c.text;
}

}  // namespace
}  // namespace pellmark
