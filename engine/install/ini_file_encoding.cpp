#include "engine/install/ini_file_encoding.h"

#include <cstdint>

namespace pellmark::install {

namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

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

void AppendUtf16Le(std::string& out, uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

}  // namespace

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
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= utf16.size()) return std::nullopt;
            const uint32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::string> Utf8ToUtf16Le(std::string_view utf8) {
    if (!text::IsValidUtf8(utf8)) return std::nullopt;
    std::string out;
    out.reserve(utf8.size() * 2);
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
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

std::optional<IniFileText> DecodeIniFile(const text::CodePageConverter& converter, std::string_view bytes,
                                         const text::ProcessCodePages& pages) {
    IniFileText file;
    std::optional<std::string> utf8;
    if (bytes.substr(0, 2) == kUtf16LeMark) {
        file.encoding = IniEncoding::Utf16;
        utf8 = Utf16LeToUtf8(bytes.substr(2));
    } else if (bytes.substr(0, 3) == kUtf8Mark) {
        file.encoding = IniEncoding::Utf8;
        utf8 = std::string(bytes.substr(3));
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
        if (std::optional<std::string> legacy =
                text::ConvertText(converter, *utf8, text::kUtf8CodePage, pages.systemLegacy))
            return legacy;
    }
    const std::optional<std::string> utf16 = Utf8ToUtf16Le(*utf8);
    if (!utf16) return std::nullopt;
    return std::string(kUtf16LeMark) + *utf16;
}

}  // namespace pellmark::install
