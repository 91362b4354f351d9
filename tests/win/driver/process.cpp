/*
 * Starts or opens the program under test and holds its process handle until the object goes. The
 * waits and the running check rest on that handle becoming signalled when the process ends, and
 * the exit code stays readable through it afterwards. WaitForChildProcess finds the id of a
 * program the target started, which the second constructor can then take hold of.
 */
#include "tests/win/driver/process.h"

#include <tlhelp32.h>

#include <string>
#include <vector>

#include "tests/win/driver/system_error.h"
#include "tests/win/driver/window_query.h"

namespace pellmark::e2e {

TargetProcess::TargetProcess(const std::string& commandLine, const std::string& currentDir)
    : commandLine_(commandLine) {
    // Through the W call: the command line and folder may hold characters
    // the driver's own (legacy) code page lacks.
    std::wstring line = WideOf(commandLine);
    const std::wstring folder = WideOf(currentDir);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets line's own mutable buffer. With
    // no separate program name it takes the program from the start of that line, which is why a
    // path with spaces needs quotes.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDir.empty() ? nullptr : folder.c_str(), &startup, &info))
        throw DriverError("cannot start " + commandLine + ": " + LastErrorText());
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
}

TargetProcess::TargetProcess(DWORD processId)
    : commandLine_("process " + std::to_string(processId)), processId_(processId) {
    // The waits need SYNCHRONIZE, the exit code PROCESS_QUERY_INFORMATION and Kill
    // PROCESS_TERMINATE; without one of them the matching call fails later, far from here.
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE | PROCESS_VM_OPERATION |
                               PROCESS_VM_READ | PROCESS_VM_WRITE,
                           FALSE, processId);
    if (!process_) throw DriverError("cannot open " + commandLine_ + ": " + LastErrorText());
}

TargetProcess::~TargetProcess() {
    if (Running()) Kill();
    CloseHandle(process_);
}

// A wait of 0 ms just asks: it times out while the process lives. This holds for every exit code,
// even 259, which GetExitCodeProcess also gives for a live process.
bool TargetProcess::Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

DWORD TargetProcess::WaitForExit(Milliseconds timeout) {
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        ThrowTimeout("the exit of " + commandLine_, timeout);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

DWORD WaitForChildProcess(const TargetProcess& parent, Milliseconds timeout) {
    return WaitFor("a program started by " + parent.CommandLine(), timeout, [&]() -> DWORD {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        // 0 means "not found yet" to WaitFor, so a failed snapshot is tried again at the next
        // poll.
        if (snapshot == INVALID_HANDLE_VALUE) return 0;
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        DWORD found = 0;
        // The parent's id stays in the child's entry after the parent has ended, so the match
        // still works then.
        for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
            if (entry.th32ParentProcessID == parent.Id() && entry.th32ProcessID != parent.Id())
                found = entry.th32ProcessID;
        CloseHandle(snapshot);
        return found;
    });
}

void TargetProcess::Kill() {
    // TerminateProcess returns before the process is gone, hence the wait after it.
    TerminateProcess(process_, 0xDEAD);
    WaitForSingleObject(process_, static_cast<DWORD>(kDefaultTimeout.count()));
}

}  // namespace pellmark::e2e
