/*
 * Checks configuration values from raw text up to typed reads, with tables that pair an input with
 * its expected result. Parsing of integers comes first, then reads through an in-memory ini where
 * a default stands in for absent or unparsable values. Colours and trimming are checked last, and
 * the colour test feeds decimal text through the same integer parser.
 */
#include <gtest/gtest.h>

#include "engine/setup/config_values.h"
#include "engine/setup/memory_ini.h"

namespace pellmark::setup {
namespace {

// Hex digits fill all 32 bits and are taken as two's complement, so $80000005 gives -2147483643.
// Decimal text must fit the signed range, so 2147483648 is absent.
TEST(ParseConfigInteger, AcceptsDecimalAndBothHexNotations) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"  12", 12},  // leading blanks are skipped
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FF", 255},
        {"$ff", 255},
        {"0x10", 16},
        {"0XaB", 0xAB},
        {"-$10", -16},
        {"$80000005", static_cast<int32_t>(0x80000005)},  // a system colour: negative
        {"-2147483633", static_cast<int32_t>(0x8000000F)},
        {"$FFFFFFFF", -1},
        {"$0000000012", 0x12},  // leading zeros are not significant
        {"007", 7},
        // Not integers: absent.
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"12abc", std::nullopt},
        {"FF", std::nullopt},
        {"$FG", std::nullopt},
        {"x10", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseConfigInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(TypedReads, AbsentOrUnparsableValuesTakeTheDefault) {
    const MemoryIni ini(
        "[S]\n"
        "Zero=0\nOne=1\nMinus=-1\nHex=$10\nWord=yes\nEmpty=\nQuoted=\"5\"\n");
    // The default 99 is not stored under any key, so a result of 99 proves that the default was
    // used.
    const struct {
        const char* key;
        int32_t asInteger;  // default 99
        bool asBool;        // default true
    } cases[] = {
        {"Zero", 0, false}, {"One", 1, true},   {"Minus", -1, true}, {"Hex", 16, true},
        {"Word", 99, true}, {"Empty", 99, true}, {"Quoted", 5, true}, {"Missing", 99, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadInteger(ini, "S", c.key, 99), c.asInteger) << c.key;
        EXPECT_EQ(ReadBool(ini, "S", c.key, true), c.asBool) << c.key;
    }
    // With the default true, "yes" would pass even if it were parsed as true. Asking again with
    // false shows that the default decides.
    EXPECT_FALSE(ReadBool(ini, "S", "Word", false));
    EXPECT_EQ(ReadString(ini, "S", "Empty", "d"), "");  // present but empty is not absent
    EXPECT_EQ(ReadString(ini, "S", "Missing", "d"), "d");
}

TEST(Colors, TopBitMarksASystemColourIndexedByItsLowByte) {
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    // clBtnFace is 0x8000000F, and its low byte 0x0F is 15.
    EXPECT_EQ(SystemColorIndex(clBtnFace), 15);
    EXPECT_EQ(clBtnFace, -2147483633);
    EXPECT_FALSE(IsSystemColor(clBlue));
    EXPECT_FALSE(IsSystemColor(0x00FFFFFF));
    // 16711680 is 0xFF0000: blue sits in the third byte, not the lowest.
    EXPECT_EQ(*ParseConfigInteger("16711680"), clBlue);
}

TEST(Trim, RemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(Trim("  My App \t"), "My App");
    EXPECT_EQ(Trim("\x01x y\x1f"), "x y");
    EXPECT_EQ(Trim("   "), "");
    // Where char is signed, 0xE9 is negative, so a plain signed comparison with the blank would
    // trim it.
    EXPECT_EQ(Trim("\xe9t\xe9"), "\xe9t\xe9");  // letters above 127 stay
}

}  // namespace
}  // namespace pellmark::setup
