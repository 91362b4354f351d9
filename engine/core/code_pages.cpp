/*
 * Checks and converts text between UTF-8, UTF-16 LE and Windows code pages, refusing with nullopt
 * instead of replacing characters. SequenceLength holds the rules for well-formed UTF-8;
 * validation and the search for an unsupported character both step through text with it.
 * ConvertText goes from one code page to another by way of UTF-8 and leaves the code page tables
 * to the converter it is given.
 */
#include "engine/core/code_pages.h"

#include <algorithm>
#include <cstdint>

namespace pellmark::text {

const std::vector<int>& LegacyMediumCodePages() {
    static const std::vector<int> pages = {874, 932, 936, 949, 950, 1250, 1251, 1252,
                                           1253, 1254, 1255, 1256, 1257, 1258};
    return pages;
}

bool IsLegacyMediumCodePage(int codePage) {
    const std::vector<int>& pages = LegacyMediumCodePages();
    return std::find(pages.begin(), pages.end(), codePage) != pages.end();
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

namespace {

// Length of the well-formed UTF-8 sequence at text[pos], 0 when there is none.
size_t SequenceLength(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // This has to come before the reads below: a sequence cut off by the end of the text counts as
    // malformed. Only the second byte has a range that depends on the lead; later ones just need
    // the top bits 10.
    if (pos + length > text.size()) return 0;
    if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Takes one 16-bit unit, low byte first; a code point from 0x10000 up must be split into
// surrogates by the caller.
void AppendUtf16Le(std::string& out, uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = SequenceLength(text, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string_view WithoutUtf8Bom(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::string> Utf16LeToUtf8(std::string_view utf16) {
    if (utf16.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(utf16.size());
    auto unitAt = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(utf16[i])) |
               static_cast<uint32_t>(static_cast<unsigned char>(utf16[i + 1])) << 8;
    };
    for (size_t i = 0; i < utf16.size(); i += 2) {
        uint32_t c = unitAt(i);
        // A low surrogate is consumed together with its high one below, so one met here stands
        // alone.
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= utf16.size()) return std::nullopt;
            const uint32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Each surrogate carries ten bits of the offset from 0x10000: D83D DE00 gives 0x10000
            // + 0xF400 + 0x200 = 0x1F600. The extra step of i skips the second unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::string> Utf8ToUtf16Le(std::string_view utf8) {
    // The loop below reads lengths and continuation bytes unchecked, so it relies on this test.
    if (!text::IsValidUtf8(utf8)) return std::nullopt;
    std::string out;
    // ASCII grows most, from one byte to two; longer sequences never need more than twice their
    // size.
    out.reserve(utf8.size() * 2);
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead. For E2 82 AC it is 0x0F, leaving 2; the
        // two continuation bytes then make 0x82 and 0x20AC.
        uint32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            c -= 0x10000;
            AppendUtf16Le(out, 0xD800 + (c >> 10));
            AppendUtf16Le(out, 0xDC00 + (c & 0x3FF));
        } else {
            AppendUtf16Le(out, c);
        }
    }
    return out;
}

std::optional<std::string> ConvertText(const CodePageConverter& converter, std::string_view text, int from,
                                       int to) {
    // With equal code pages the text comes back as it is, but non-ASCII legacy text is first
    // converted once just to prove it valid. Invalid UTF-8 fails this condition, falls through to
    // the check below and ends as nullopt.
    if (from == to && (from != kUtf8CodePage || IsValidUtf8(text))) {
        if (from != kUtf8CodePage && !IsAscii(text) && !converter.ToUtf8(text, from)) return std::nullopt;
        return std::string(text);
    }
    // ASCII reads the same in every code page a medium may use.
    if (IsAscii(text)) return std::string(text);
    std::optional<std::string> utf8;
    if (from == kUtf8CodePage) {
        if (IsValidUtf8(text)) utf8 = std::string(text);
    } else {
        utf8 = converter.ToUtf8(text, from);
    }
    if (!utf8) return std::nullopt;
    if (to == kUtf8CodePage) return utf8;
    return converter.FromUtf8(*utf8, to);
}

std::string NotHeldMessage(const std::string& what, const std::string& utf8, const std::string& lacking,
                           int codePage) {
    return what + " \"" + utf8 + "\" holds the character \"" + lacking + "\", which code page " +
           std::to_string(codePage) + " of this system cannot hold";
}

std::optional<std::string> FirstCharacterNotIn(const CodePageConverter& converter, std::string_view utf8,
                                               int codePage) {
    for (size_t pos = 0; pos < utf8.size();) {
        size_t length = SequenceLength(utf8, pos);
        // A malformed byte is reported by itself, as it stands, so the result is not valid UTF-8
        // in that case.
        if (length == 0) return std::string(utf8.substr(pos, 1));
        const std::string_view character = utf8.substr(pos, length);
        // Each character is tried separately, which singles out the first one that fails.
        // Single-byte characters are ASCII and skip the converter; for UTF-8 as the target, only
        // malformed bytes can be reported.
        if (length > 1 && codePage != kUtf8CodePage && !converter.FromUtf8(character, codePage))
            return std::string(character);
        pos += length;
    }
    return std::nullopt;
}

}  // namespace pellmark::text
