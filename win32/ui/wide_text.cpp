#include "win32/ui/wide_text.h"

namespace pellmark::ui {
namespace {

std::wstring WideIn(UINT codePage, std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::string NarrowIn(UINT codePage, std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

}  // namespace

std::wstring Wide(std::string_view text) { return WideIn(CP_ACP, text); }

std::wstring WideFromUtf8(std::string_view utf8) { return WideIn(CP_UTF8, utf8); }

std::string Narrow(std::wstring_view wide) { return NarrowIn(CP_ACP, wide); }

std::string Utf8FromWide(std::wstring_view wide) { return NarrowIn(CP_UTF8, wide); }

int DrawProcessText(HDC dc, std::string_view text, RECT& rect, UINT format) {
    const std::wstring wide = Wide(text);
    return DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format);
}

void TextOutProcessText(HDC dc, int x, int y, std::string_view text) {
    const std::wstring wide = Wide(text);
    TextOutW(dc, x, y, wide.c_str(), static_cast<int>(wide.size()));
}

SIZE ProcessTextExtent(HDC dc, std::string_view text) {
    const std::wstring wide = Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size;
}

}  // namespace pellmark::ui
