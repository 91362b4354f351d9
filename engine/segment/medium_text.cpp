/*
 * Brings text read from a set into the process code page, or raises EMediumText with a reason.
 * MediumName is the way in for names and hands them to MediumTextIn, which converts first and asks
 * MediumTextRefusal for a message only after that has failed. The refusal in turn uses
 * ShownAsUtf8, so that even undecodable text can be quoted.
 */
#include "engine/segment/medium_text.h"

#include <cstdio>

namespace pellmark {

int MediumCodePage(int mark, const text::ProcessCodePages& pages) {
    if (mark == 0) return pages.systemLegacy;
    if (mark == text::kUtf8CodePage || text::IsLegacyMediumCodePage(mark)) return mark;
    throw EMediumText("The medium's names and texts are marked as code page " + std::to_string(mark) +
                      ", which this program cannot read");
}

std::string ShownAsUtf8(const text::CodePageConverter& converter, std::string_view text, int codePage) {
    if (auto utf8 = text::ConvertText(converter, text, codePage, text::kUtf8CodePage)) return *utf8;
    std::string shown;
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed; byte 0xE9
        // comes out as the four characters \xE9, which with the closing zero fill the buffer of
        // five.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

std::optional<std::string> MediumTextRefusal(const text::CodePageConverter& converter, std::string_view text,
                                             int from, int to, const std::string& what) {
    if (text::IsAscii(text) || text::ConvertText(converter, text, from, to)) return std::nullopt;
    const std::optional<std::string> utf8 = text::ConvertText(converter, text, from, text::kUtf8CodePage);
    // Two failures are told apart: text that is invalid in its own code page, and valid text with
    // a character the target lacks.
    if (!utf8) {
        return what + " \"" + ShownAsUtf8(converter, text, from) + "\" is not valid text of code page " +
               std::to_string(from);
    }
    const std::string lacking = text::FirstCharacterNotIn(converter, *utf8, to).value_or("?");
    return text::NotHeldMessage(what, *utf8, lacking, to);
}

std::string MediumTextIn(const text::CodePageConverter& converter, std::string_view text, int from, int to,
                         const std::string& what) {
    if (text::IsAscii(text)) return std::string(text);
    if (auto converted = text::ConvertText(converter, text, from, to)) return *converted;
    // The refusal repeats the two tests that have just failed, so it holds a message here.
    throw EMediumText(*MediumTextRefusal(converter, text, from, to, what));
}

std::string MediumName(const MediumTextPages& text, std::string_view name, int mediumCodePage) {
    if (!text.converter) return std::string(name);
    return MediumTextIn(*text.converter, name, mediumCodePage, text.pages.process, "The name");
}

}  // namespace pellmark
