/*
 * Converts an INI file between its bytes on disk and text in the process code page, with UTF-8 as
 * the step in between both ways. Decoding strips the mark and remembers the encoding in
 * IniFileText; encoding uses that to put the mark back. Pass the same IniFileText back after
 * editing its text, or the file changes its encoding.
 */
#include "engine/install/ini_file_encoding.h"

#include <cstdint>

namespace pellmark::install {

namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

std::optional<IniFileText> DecodeIniFile(const text::CodePageConverter& converter, std::string_view bytes,
                                         const text::ProcessCodePages& pages) {
    IniFileText file;
    std::optional<std::string> utf8;
    // A file without a mark, an empty one included, takes the legacy branch.
    if (bytes.substr(0, 2) == kUtf16LeMark) {
        file.encoding = IniEncoding::Utf16;
        utf8 = text::Utf16LeToUtf8(bytes.substr(2));
    } else if (bytes.substr(0, 3) == kUtf8Mark) {
        file.encoding = IniEncoding::Utf8;
        utf8 = std::string(bytes.substr(3));
        // Malformed bytes after the mark are refused here, before any conversion.
        if (!text::IsValidUtf8(*utf8)) utf8.reset();
    } else {
        file.encoding = IniEncoding::Legacy;
        utf8 = text::ConvertText(converter, bytes, pages.systemLegacy, text::kUtf8CodePage);
    }
    if (!utf8) return std::nullopt;
    std::optional<std::string> inProcess = text::ConvertText(converter, *utf8, text::kUtf8CodePage, pages.process);
    if (!inProcess) return std::nullopt;
    file.text = std::move(*inProcess);
    return file;
}

std::optional<std::string> EncodeIniFile(const text::CodePageConverter& converter, const IniFileText& file,
                                         const text::ProcessCodePages& pages) {
    const std::optional<std::string> utf8 =
        text::ConvertText(converter, file.text, pages.process, text::kUtf8CodePage);
    if (!utf8) return std::nullopt;
    if (file.encoding == IniEncoding::Utf8) return std::string(kUtf8Mark) + *utf8;
    if (file.encoding == IniEncoding::Legacy) {
        // A failed conversion is no error here: control falls through to the UTF-16 branch, which
        // also serves files that were UTF-16 already.
        if (std::optional<std::string> legacy =
                text::ConvertText(converter, *utf8, text::kUtf8CodePage, pages.systemLegacy))
            return legacy;
    }
    const std::optional<std::string> utf16 = text::Utf8ToUtf16Le(*utf8);
    if (!utf16) return std::nullopt;
    return std::string(kUtf16LeMark) + *utf16;
}

}  // namespace pellmark::install
