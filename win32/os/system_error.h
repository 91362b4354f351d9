// The system's own text for an error code (GetLastError or an HRESULT), for
// the cause part of our error messages.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::win32 {

// The text without its trailing line break; "error 0x8000FFFF" style when the
// system has no text for the code.
std::string SystemErrorText(DWORD code);
std::string LastErrorText();
inline std::string HresultText(HRESULT hr) { return SystemErrorText(static_cast<DWORD>(hr)); }

}  // namespace pellmark::win32
