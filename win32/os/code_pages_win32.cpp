// The code page conversions of Windows: through UTF-16 with
// MultiByteToWideChar and WideCharToMultiByte, refusing invalid bytes and
// every character that has no exact form (no best fit, no default
// character).
#include <windows.h>

#include <string>

#include "engine/core/code_pages.h"
#include "win32/os/code_pages_win32.h"

namespace pellmark::text {

namespace {

std::optional<std::wstring> Wide(std::string_view text, UINT codePage) {
    // A length of 0 is an error to MultiByteToWideChar, so empty text would otherwise come back as
    // invalid.
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::optional<std::string> Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) return std::string();
    const bool utf8 = codePage == CP_UTF8;
    // For UTF-8 the system accepts neither the best-fit flag nor a pointer for the
    // default-character report; the flag used there makes a lone surrogate an error instead.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, used);
    // For UTF-8 usedDefault stays FALSE, and n alone tells of failure.
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, used);
    if (usedDefault) return std::nullopt;
    return text;
}

class WindowsCodePages : public CodePageConverter {
public:
    std::optional<std::string> ToUtf8(std::string_view text, int codePage) const override {
        const std::optional<std::wstring> wide = Wide(text, static_cast<UINT>(codePage));
        if (!wide) return std::nullopt;
        return Narrow(*wide, CP_UTF8);
    }
    std::optional<std::string> FromUtf8(std::string_view utf8, int codePage) const override {
        const std::optional<std::wstring> wide = Wide(utf8, CP_UTF8);
        if (!wide) return std::nullopt;
        // The euro sign, three bytes in UTF-8, is one UTF-16 unit and becomes 0x80 in code page
        // 1252; that reads back as the same unit and is kept.
        std::optional<std::string> text = Narrow(*wide, static_cast<UINT>(codePage));
        // A mapping that does not read back is a best fit in disguise.
        if (text && Wide(*text, static_cast<UINT>(codePage)) != wide) return std::nullopt;
        return text;
    }
};

}  // namespace

// Built at the first call and shared from then on; the converter has no state.
const CodePageConverter& PlatformCodePages() {
    static const WindowsCodePages converter;
    return converter;
}

}  // namespace pellmark::text

namespace pellmark::win32 {

text::ProcessCodePages CurrentCodePages() {
    text::ProcessCodePages pages;
    pages.process = static_cast<int>(GetACP());
    DWORD legacy = 0;
    // With LOCALE_RETURN_NUMBER the call writes a DWORD where it otherwise writes text, but the
    // size is still counted in WCHARs: 4 / 2 = 2.
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&legacy), sizeof(legacy) / sizeof(WCHAR)) &&
        legacy != 0) {
        pages.systemLegacy = static_cast<int>(legacy);
    } else {
        // Reached when the query fails or gives 0, which stands for a locale without an ANSI code
        // page; both fields then hold the process code page.
        pages.systemLegacy = pages.process;
    }
    return pages;
}

}  // namespace pellmark::win32
