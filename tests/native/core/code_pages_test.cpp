/*
 * Checks UTF-8 validation and the strict conversion between code pages, using the converter of the
 * platform the test runs on. The conversion tables are shared, so another platform's converter can
 * be held to the same results. A text converts completely or gives nullopt, and
 * FirstCharacterNotIn then names the character to blame.
 */
#include "engine/core/code_pages.h"

#include <gtest/gtest.h>

#include "tests/native/core/code_page_cases.h"

namespace pellmark::text {
namespace {

TEST(Utf8, TellsWellFormedTextFromEveryKindOfMalformedOne) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9 \xD0\x9F \xE6\x97\xA5 \xF0\x9F\x98\x80", true},
        {"caf\xE9", false},              // a Latin-1 byte
        {"\xC3", false},                 // cut short
        {"\xC0\xAF", false},             // overlong "/"
        {"\xE0\x80\xAF", false},         // overlong, three bytes
        {"\xED\xA0\x80", false},         // a surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE6\x97", false},
        {"\x80", false},                 // a lone continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(WithoutUtf8Bom("\xEF\xBB\xBFname"), "name");
    EXPECT_EQ(WithoutUtf8Bom("name"), "name");
}

TEST(CodePages, ConvertBothWaysExactly) {
    const CodePageConverter& converter = PlatformCodePages();
    for (const auto& c : cases::kConversions) {
        EXPECT_EQ(ConvertText(converter, c.legacy, c.codePage, kUtf8CodePage), c.utf8) << c.codePage;
        EXPECT_EQ(ConvertText(converter, c.utf8, kUtf8CodePage, c.codePage), c.legacy) << c.codePage;
        // UTF-8 to UTF-8 must give the text back unchanged.
        EXPECT_EQ(ConvertText(converter, c.utf8, kUtf8CodePage, kUtf8CodePage), c.utf8);
    }
    // Between two legacy code pages, through UTF-8.
    EXPECT_EQ(ConvertText(converter, "\xD9", 1253, 1252), std::nullopt);
    // This works because é is the byte E9 in both code pages, while the omega above has no place
    // in 1252.
    EXPECT_EQ(ConvertText(converter, "caf\xE9", 1252, 1250), "caf\xE9");
}

TEST(CodePages, RefuseWhatTheTargetLacksAndNameTheFirstCharacter) {
    const CodePageConverter& converter = PlatformCodePages();
    for (const auto& c : cases::kLacking) {
        EXPECT_EQ(ConvertText(converter, c.utf8, kUtf8CodePage, c.codePage), std::nullopt) << c.utf8;
        // The whole character is returned, which can be up to four bytes as with the emoji, and
        // not just its first byte.
        EXPECT_EQ(FirstCharacterNotIn(converter, c.utf8, c.codePage), c.first) << c.utf8;
        EXPECT_EQ(FirstCharacterNotIn(converter, c.utf8, kUtf8CodePage), std::nullopt);
    }
    EXPECT_EQ(FirstCharacterNotIn(converter, "caf\xC3\xA9", 1252), std::nullopt);
    // Not UTF-8 at all: the bad byte is named, nothing is converted.
    EXPECT_EQ(ConvertText(converter, "caf\xE9", kUtf8CodePage, 1252), std::nullopt);
    // E9 would open a three-byte sequence, but the text ends there, so that byte alone is
    // returned.
    EXPECT_EQ(FirstCharacterNotIn(converter, "caf\xE9", 1252), "\xE9");
    // A byte sequence the code page does not define.
    EXPECT_EQ(ConvertText(converter, "\x83", 932, kUtf8CodePage), std::nullopt);
    // Being a real code page is not enough: 437 is one too and is refused, as is UTF-8.
    EXPECT_TRUE(IsLegacyMediumCodePage(932));
    EXPECT_FALSE(IsLegacyMediumCodePage(437));
    EXPECT_FALSE(IsLegacyMediumCodePage(kUtf8CodePage));
}

}  // namespace
}  // namespace pellmark::text
