#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/win/support/scratch.h"
#include "win32/os/restart.h"

namespace pellmark::win32 {
namespace {

// Whether the process token has the privilege enabled (false when it lacks it).
bool PrivilegeEnabled(const char* name) {
    LUID luid;
    if (!LookupPrivilegeValueA(nullptr, name, &luid)) return false;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    char buffer[4096];
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenPrivileges, buffer, sizeof buffer, &size);
    CloseHandle(token);
    if (!read) return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer);
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID& id = privileges->Privileges[i].Luid;
        if (id.LowPart == luid.LowPart && id.HighPart == luid.HighPart)
            return (privileges->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

TEST(SetPrivilege, SwitchesAPrivilegeTheTokenHoldsAndRefusesUnknownNames) {
    const char* kName = "SeShutdownPrivilege";
    const bool before = PrivilegeEnabled(kName);
    for (bool enable : {true, false, true, false}) {
        EXPECT_TRUE(SetPrivilege(kName, enable)) << enable;
        EXPECT_EQ(PrivilegeEnabled(kName), enable) << enable;
    }
    EXPECT_FALSE(SetPrivilege("SeNoSuchPrivilege", true));
    SetPrivilege(kName, before);
}

// The witness program, ended at the latest when the test is.
class Witness {
public:
    explicit Witness(const std::string& recordFile) {
        std::string commandLine =
            "\"" + test::ProgramDir() + "\\end_session_witness.exe\" \"" + recordFile + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info))
            return;
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    }
    ~Witness() {
        if (!process_) return;
        TerminateProcess(process_, 1);
        CloseHandle(process_);
    }
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;
    bool Started() const { return process_ != nullptr; }
    bool Ended(DWORD waitMs) const { return WaitForSingleObject(process_, waitMs) == WAIT_OBJECT_0; }

private:
    HANDLE process_ = nullptr;
};

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// ExitWindowsEx asks every other program's windows whether the session may
// end, then ends it for them: a witness with a window sees both messages.
// Wine stops there; Windows would really restart, so the test runs only
// under Wine.
TEST(RebootWindows, EndsTheSessionOfOtherProgramsAndRestoresThePrivilege) {
    if (!RunningUnderWine()) GTEST_SKIP() << "would restart this Windows machine";
    test::ScratchDir dir;
    const std::string record = dir / "witness.txt";
    Witness witness(record);
    ASSERT_TRUE(witness.Started());
    for (int i = 0; i < 200 && !test::Exists(record); ++i) Sleep(100);
    ASSERT_EQ(test::ReadFile(record), "ready\n");

    SetPrivilege("SeShutdownPrivilege", false);
    EXPECT_TRUE(RebootWindows(EWX_REBOOT));
    EXPECT_FALSE(PrivilegeEnabled("SeShutdownPrivilege"));

    EXPECT_TRUE(witness.Ended(30000));
    EXPECT_EQ(test::ReadFile(record), "ready\nqueryendsession\nendsession\n");
}

}  // namespace
}  // namespace pellmark::win32
