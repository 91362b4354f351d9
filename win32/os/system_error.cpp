/*
 * Turns a Windows error code into one line of text, falling back to the number when the system has
 * none.
 */
#include "win32/os/system_error.h"

#include <cstdio>

namespace pellmark::win32 {

std::string SystemErrorText(DWORD code) {
    char buffer[512] = {};
    // Inserts are ignored because no arguments are passed for placeholders in the system's text.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                   buffer, sizeof buffer, nullptr);
    std::string text(buffer, n);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!text.empty()) return text;
    char number[32] = {};
    // Large codes such as HRESULTs are shown in hex, small ones in decimal: 1234 gives "error
    // 1234".
    std::snprintf(number, sizeof number, code > 0xFFFF ? "error 0x%08lX" : "error %lu",
                  static_cast<unsigned long>(code));
    return number;
}

// Call it right after the failure, before another call changes the last error.
std::string LastErrorText() { return SystemErrorText(GetLastError()); }

}  // namespace pellmark::win32
