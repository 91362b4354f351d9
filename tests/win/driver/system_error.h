// The text of the calling thread's last Win32 error, for driver messages.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::e2e {

inline std::string ErrorText(DWORD code) {
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return "error " + std::to_string(code) + (text.empty() ? "" : " (" + text + ")");
}

inline std::string LastErrorText() { return ErrorText(GetLastError()); }

}  // namespace pellmark::e2e
