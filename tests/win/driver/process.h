// The program under test: started with a command line and a current folder,
// its process handle kept from the start so its exit code can always be read.
#pragma once

#include <windows.h>

#include <string>

#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

class TargetProcess {
public:
    // Starts commandLine (UTF-8; quote the program path yourself) in currentDir, or
    // in the driver's current folder when currentDir is empty. Throws
    // DriverError with the system's error when it cannot be started.
    TargetProcess(const std::string& commandLine, const std::string& currentDir = "");
    // Takes hold of a process that is already running (a program the target
    // started). Throws DriverError when it cannot be opened.
    explicit TargetProcess(DWORD processId);
    // A target still running at the end of a scenario is terminated, so a
    // failed test never leaves a window behind for the next one.
    ~TargetProcess();
    TargetProcess(const TargetProcess&) = delete;
    TargetProcess& operator=(const TargetProcess&) = delete;

    DWORD Id() const { return processId_; }
    HANDLE Handle() const { return process_; }
    const std::string& CommandLine() const { return commandLine_; }

    bool Running() const;
    // Waits for the target to end and returns its exit code; throws
    // DriverError when it is still running after the timeout.
    DWORD WaitForExit(Milliseconds timeout = kDefaultTimeout);
    // Ends the target at once (exit code 0xDEAD) and waits for it to be gone.
    void Kill();

private:
    std::string commandLine_;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

// The id of a process that parent started (the first one found), waiting
// for it to appear; throws DriverError after the timeout. The parent may
// have ended meanwhile.
DWORD WaitForChildProcess(const TargetProcess& parent, Milliseconds timeout = kStartTimeout);

}  // namespace pellmark::e2e
