#include "tests/win/driver/process.h"

#include <vector>

#include "tests/win/driver/system_error.h"

namespace pellmark::e2e {

TargetProcess::TargetProcess(const std::string& commandLine, const std::string& currentDir)
    : commandLine_(commandLine) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDir.empty() ? nullptr : currentDir.c_str(), &startup, &info))
        throw DriverError("cannot start " + commandLine + ": " + LastErrorText());
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
}

TargetProcess::~TargetProcess() {
    if (Running()) Kill();
    CloseHandle(process_);
}

bool TargetProcess::Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

DWORD TargetProcess::WaitForExit(Milliseconds timeout) {
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        ThrowTimeout("the exit of " + commandLine_, timeout);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

void TargetProcess::Kill() {
    TerminateProcess(process_, 0xDEAD);
    WaitForSingleObject(process_, static_cast<DWORD>(kDefaultTimeout.count()));
}

}  // namespace pellmark::e2e
