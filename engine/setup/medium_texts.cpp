#include "engine/setup/medium_texts.h"

#include <algorithm>
#include <cstdint>

#include "engine/segment/medium_text.h"

namespace pellmark::setup {

namespace {

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

}  // namespace

std::string ConfigTextIn(const text::CodePageConverter& converter, std::string_view bytes, int mediumCodePage,
                         int processCodePage, const std::string& fileName) {
    int from = mediumCodePage;
    const std::string_view body = text::WithoutUtf8Bom(bytes);
    if (body.size() != bytes.size()) from = text::kUtf8CodePage;
    if (text::IsAscii(body)) return std::string(body);
    if (auto whole = text::ConvertText(converter, body, from, processCodePage)) return *whole;
    // Name the first line that cannot be had.
    size_t start = 0;
    for (int number = 1; start <= body.size(); ++number) {
        const size_t end = std::min(body.find('\n', start), body.size());
        std::string_view line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto refusal = MediumTextRefusal(converter, line, from, processCodePage,
                                             "Line " + std::to_string(number) + " of " + fileName)) {
            throw EMediumText(*refusal);
        }
        start = end + 1;
    }
    throw EMediumText(fileName + " is not valid text of code page " + std::to_string(from));
}

int LicenceCodePage(std::string_view bytes, int mediumCodePage) {
    if (bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) return kUtf16Le;
    if (text::WithoutUtf8Bom(bytes).size() != bytes.size()) return text::kUtf8CodePage;
    if (!text::IsAscii(bytes) && text::IsValidUtf8(bytes)) return text::kUtf8CodePage;
    return mediumCodePage;
}

std::string LicenceTextIn(const text::CodePageConverter& converter, std::string_view bytes, int mediumCodePage,
                          int processCodePage, const std::string& fileName) {
    const int from = LicenceCodePage(bytes, mediumCodePage);
    if (from == kUtf16Le) {
        const std::optional<std::string> utf8 = text::Utf16LeToUtf8(bytes.substr(kUtf16LeBom.size()));
        if (!utf8) throw EMediumText(fileName + " is not valid UTF-16 text");
        return ConfigTextIn(converter, *utf8, text::kUtf8CodePage, processCodePage, fileName);
    }
    return ConfigTextIn(converter, bytes, from, processCodePage, fileName);
}

}  // namespace pellmark::setup
