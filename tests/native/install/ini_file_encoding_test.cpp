/*
 * Decodes INI files from raw bytes to the process's own text and encodes them back, checking both
 * directions byte for byte. DecodeIniFile picks the encoding from the mark at the start, or the
 * system's code page when there is none, and gives nothing when the text cannot be held. The
 * encoding it returns travels with the text through WithIniValue to EncodeIniFile, which writes
 * the same kind of file again unless a legacy code page lacks a character.
 */
#include "engine/install/ini_file_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/install/ini_editor.h"

namespace pellmark::install {
namespace {

using text::PlatformCodePages;

// The first number is the code page of the process's text, the second the system's, in which a
// file without a mark is read.
constexpr text::ProcessCodePages kUtf8Process{text::kUtf8CodePage, 1252};

// Right for ASCII only: each byte gets a zero high byte, so "A" becomes 41 00. Other characters
// are spelled out in the tables, low byte first.
std::string Utf16(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST(IniFileEncoding, AFileIsReadInTheEncodingItsMarkNames) {
    const struct {
        const char* name;
        std::string bytes;
        IniEncoding encoding;
        std::string text;
    } cases[] = {
        {"no mark: the system's code page", "[A]\r\nK=M\xFCller\r\n", IniEncoding::Legacy,
         "[A]\r\nK=M\xC3\xBCller\r\n"},
        {"a UTF-8 mark", "\xEF\xBB\xBF[A]\r\nK=M\xC3\xBCller\r\n", IniEncoding::Utf8, "[A]\r\nK=M\xC3\xBCller\r\n"},
        {"a UTF-16 LE mark", "\xFF\xFE" + Utf16("[A]\r\nK=M") + "\xFC" + std::string(1, '\0') + Utf16("ller"),
         IniEncoding::Utf16, "[A]\r\nK=M\xC3\xBCller"},
        {"an emoji in UTF-16", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), IniEncoding::Utf16, "\xF0\x9F\x98\x80"},
        {"empty", "", IniEncoding::Legacy, ""},
    };
    for (const auto& c : cases) {
        const auto file = DecodeIniFile(PlatformCodePages(), c.bytes, kUtf8Process);
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->encoding, c.encoding) << c.name;
        EXPECT_EQ(file->text, c.text) << c.name;
        // Written back unchanged, byte for byte.
        EXPECT_EQ(EncodeIniFile(PlatformCodePages(), *file, kUtf8Process), c.bytes) << c.name;
    }
}

// A refusal is an empty optional; bytes are not replaced or dropped to make the text fit.
TEST(IniFileEncoding, BrokenTextIsRefused) {
    const std::string cases[] = {
        "\xEF\xBB\xBF[A]\r\nK=\xFC\r\n",               // not UTF-8 after a UTF-8 mark
        std::string("\xFF\xFE\x41", 3),                 // half a UTF-16 unit
        std::string("\xFF\xFE\x00\xDC\x41\x00", 6),     // a lone low surrogate
        std::string("\xFF\xFE\x3D\xD8", 4),             // a high surrogate at the end
    };
    for (const auto& bytes : cases) EXPECT_FALSE(DecodeIniFile(PlatformCodePages(), bytes, kUtf8Process)) << bytes;
    // A system code page 1252 process cannot hold Cyrillic from a Unicode file.
    const text::ProcessCodePages legacyProcess{1252, 1252};
    EXPECT_FALSE(DecodeIniFile(PlatformCodePages(), "\xFF\xFE\x1F\x04", legacyProcess));
}

TEST(IniFileEncoding, ALegacyFileThatMustHoldWhatItsCodePageLacksBecomesUtf16) {
    // cp1252 with "Müller" in another key; a Cyrillic value is written.
    const std::string before = "[Main]\r\nOwner=M\xFCller\r\n";
    auto file = DecodeIniFile(PlatformCodePages(), before, kUtf8Process);
    ASSERT_TRUE(file);
    const struct {
        const char* name;
        std::string value;
        std::string bytes;
    } cases[] = {
        {"a value of the code page: still cp1252", "Caf\xC3\xA9", "[Main]\r\nOwner=M\xFCller\r\nName=Caf\xE9\r\n"},
        {"a Cyrillic value: UTF-16 with its mark, Müller kept", "\xD0\x98",
         "\xFF\xFE" + Utf16("[Main]\r\nOwner=M") + std::string("\xFC\0", 2) + Utf16("ller\r\nName=") +
             std::string("\x18\x04", 2) + Utf16("\r\n")},
    };
    for (const auto& c : cases) {
        // The encoding is passed on as decoded, Legacy in both rows; the switch to UTF-16 is made
        // by EncodeIniFile alone, when it meets И.
        const IniFileText edited{file->encoding, WithIniValue(file->text, "Main", "Name", c.value)};
        EXPECT_EQ(EncodeIniFile(PlatformCodePages(), edited, kUtf8Process), c.bytes) << c.name;
    }
}

TEST(IniFileEncoding, AProcessInALegacyCodePageWritesItsOwnText) {
    // On a system that ignores the UTF-8 manifest, the process text is cp1251.
    const text::ProcessCodePages cyrillic{1251, 1251};
    const IniFileText file{IniEncoding::Utf16, "[A]\r\nK=\xC8\r\n"};  // И in cp1251
    const auto bytes = EncodeIniFile(PlatformCodePages(), file, cyrillic);
    // C8 in cp1251 is U+0418, hence the bytes 18 04.
    EXPECT_EQ(bytes, "\xFF\xFE" + Utf16("[A]\r\nK=") + std::string("\x18\x04", 2) + Utf16("\r\n"));
    const auto back = DecodeIniFile(PlatformCodePages(), *bytes, cyrillic);
    ASSERT_TRUE(back);
    // The way back gives the cp1251 byte again, not UTF-8.
    EXPECT_EQ(back->text, file.text);
}

}  // namespace
}  // namespace pellmark::install
