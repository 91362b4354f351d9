#include "win32/os/restart.h"

#include <optional>

#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {

namespace {

constexpr const char* kShutdownPrivilege = "SeShutdownPrivilege";

// Sets the privilege's state; returns whether it was enabled before, or
// nullopt when the state could not be set. AdjustTokenPrivileges succeeds
// even for a privilege the token lacks, so its last error decides.
std::optional<bool> AdjustPrivilege(const std::string& name, bool enable) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Out())) return std::nullopt;
    LUID luid;
    if (!LookupPrivilegeValueA(nullptr, name.c_str(), &luid)) return std::nullopt;
    TOKEN_PRIVILEGES wanted = {};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Luid = luid;
    wanted.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    TOKEN_PRIVILEGES previous = {};
    DWORD previousSize = sizeof previous;
    SetLastError(ERROR_SUCCESS);
    if (!AdjustTokenPrivileges(token.Get(), FALSE, &wanted, sizeof previous, &previous, &previousSize) ||
        GetLastError() != ERROR_SUCCESS)
        return std::nullopt;
    // An unchanged privilege is not listed in the previous state.
    if (previous.PrivilegeCount == 0) return enable;
    return (previous.Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0;
}

}  // namespace

bool SetPrivilege(const std::string& name, bool enable) { return AdjustPrivilege(name, enable).has_value(); }

bool RebootWindows(UINT flags) {
    const std::optional<bool> wasEnabled = AdjustPrivilege(kShutdownPrivilege, true);
    const bool accepted = ExitWindowsEx(flags, 0) != FALSE;
    if (wasEnabled.has_value() && !*wasEnabled) AdjustPrivilege(kShutdownPrivilege, false);
    return accepted;
}

}  // namespace pellmark::win32
