#include "tools/common/tool_code_pages.h"

#include <algorithm>

#ifdef _WIN32
#include "win32/os/code_pages_win32.h"
#endif

namespace pellmark {

text::ProcessCodePages ToolCodePages(std::optional<int> unmarkedMedium) {
#ifdef _WIN32
    text::ProcessCodePages pages = win32::CurrentCodePages();
#else
    text::ProcessCodePages pages{text::kUtf8CodePage, 1252};
#endif
    if (unmarkedMedium) pages.systemLegacy = *unmarkedMedium;
    return pages;
}

std::optional<int> ParseMediumCodePage(const std::string& text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int number = std::stoi(text);
    if (number != text::kUtf8CodePage && !text::IsLegacyMediumCodePage(number)) return std::nullopt;
    return number;
}

}  // namespace pellmark
