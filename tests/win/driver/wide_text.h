// UTF-8 <-> UTF-16 for the driver's texts. The test programs run in the
// legacy code page (no UTF-8 manifest), so every name, command line and
// control text that may hold other characters goes through the W calls,
// kept as UTF-8 in the tests.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::e2e {

inline std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    std::wstring wide(utf8.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return wide;
}

inline std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace pellmark::e2e
