// Ending the Windows session on the program's behalf (restart, shut down,
// log off), with the shutdown privilege held only for the call.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::win32 {

// Enables or disables one privilege of the process token. True when the
// token now has the privilege in that state; false when the privilege is
// unknown, not held by the token, or the token cannot be opened.
bool SetPrivilege(const std::string& name, bool enable);

// Enables SeShutdownPrivilege, calls ExitWindowsEx(flags, 0) and puts the
// privilege back as it was. Returns whether ExitWindowsEx accepted the
// request; the program goes on running until the session ends it.
bool RebootWindows(UINT flags);

}  // namespace pellmark::win32
