// Runs on disk: this process is never taken for ended, an exited process
// and a process id with another start time are, and a marker written names
// this process.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/win/support/scratch.h"
#include "win32/os/run_identity.h"

namespace pellmark::win32 {
namespace {

RunIdentity StartAndEnd(const std::string& program) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string command = "\"" + program + "\"";
    EXPECT_TRUE(CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info))
        << GetLastError();
    FILETIME created, exited, kernel, user;
    GetProcessTimes(info.hProcess, &created, &exited, &kernel, &user);
    WaitForSingleObject(info.hProcess, 30000);
    const RunIdentity run{info.dwProcessId,
                          (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime};
    // The handle still open keeps the id from being taken again: the exit
    // itself must count.
    EXPECT_TRUE(RunHasEnded(run));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return run;
}

TEST(RunIdentity, TellsARunningProcessFromAnEndedOne) {
    const RunIdentity self = CurrentRun();
    EXPECT_EQ(self.processId, GetCurrentProcessId());
    EXPECT_NE(self.startTime, 0u);
    EXPECT_FALSE(RunHasEnded(self));
    EXPECT_TRUE(RunHasEnded({self.processId, self.startTime + 1}));  // the id taken again
    EXPECT_TRUE(RunHasEnded(StartAndEnd(test::ProgramDir() + "\\exit_seven.exe")));
}

TEST(RunIdentity, AMarkerNamesThisProcessAndIsNeverOverwritten) {
    test::ScratchDir dir;
    ASSERT_TRUE(WriteRunMarker(dir.Path(), "work")) << GetLastError();
    const std::optional<RunMarker> marker = ReadRunMarker(dir.Path() + "\\");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->run, CurrentRun());
    EXPECT_EQ(marker->kind, "work");
    EXPECT_FALSE(WriteRunMarker(dir.Path(), "journal"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadRunMarker(dir.Path())->kind, "work");
    EXPECT_FALSE(ReadRunMarker(dir / "missing"));
}

}  // namespace
}  // namespace pellmark::win32
