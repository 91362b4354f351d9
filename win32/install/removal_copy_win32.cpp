#include "win32/install/removal_copy_win32.h"

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/paths.h"
#include "engine/install/removal_copy.h"
#include "engine/setup/leftovers.h"
#include "win32/os/private_folder.h"
#include "win32/os/routines.h"
#include "win32/os/run_identity.h"
#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {

namespace {

constexpr int kFolderAttempts = 100;

std::string TempFolder() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length > MAX_PATH) return {};
    return IncludeTrailingBackslash(buffer);
}

// A private folder below temp that did not exist before this call, ending
// with "\"; empty when none could be made. No other user can swap the copy
// before it starts.
std::string CreateFreshFolder(const std::string& temp) {
    DWORD tick = GetTickCount();
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt, ++tick) {
        const std::string folder = temp + install::RemovalCopyFolderName(GetCurrentProcessId(), tick);
        if (CreatePrivateFolder(folder)) {
            // Marked first: a later start removes it once its run has ended.
            if (WriteRunMarker(folder, setup::kRemovalCopyMarkerKind)) return folder + "\\";
            RemoveDirectoryA(folder.c_str());
            return {};
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

// The copy and its folder, removed again unless Keep() was called.
class PendingCopy {
public:
    PendingCopy(std::string folder, std::string file) : folder_(std::move(folder)), file_(std::move(file)) {}
    ~PendingCopy() {
        if (kept_) return;
        DeleteFileA(file_.c_str());
        DeleteFileA((folder_ + kRunMarkerName).c_str());
        RemoveDirectoryA(StripTrailingBackslash(folder_).c_str());
    }
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;
    void Keep() { kept_ = true; }

private:
    std::string folder_;
    std::string file_;
    bool kept_ = false;
};

// The long form of an existing path (Temp may be given in 8.3 names); the
// path itself when it has none.
std::string LongPath(const std::string& path) {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    return length == 0 || length > MAX_PATH ? path : std::string(buffer, length);
}

// The copy's folder is handed to the copy before it runs: its marker then
// names the copy, which outlives this process, so no later start takes the
// folder for one of an ended run while the copy still works from it.
bool MarkForCopy(const std::string& folder, HANDLE copyProcess) {
    const std::optional<RunIdentity> copy = RunOfProcess(copyProcess);
    if (!copy) return false;
    DeleteFileA((folder + kRunMarkerName).c_str());
    return WriteRunMarker(folder, setup::kRemovalCopyMarkerKind, *copy);
}

// Starts the program from folder, marked as the copy's first; its process
// handle goes to *processOut when asked for, else it is closed.
bool StartProcess(const std::string& program, const std::string& folder, const std::string& commandLine,
                  const std::string& currentFolder, UniqueHandle* processOut = nullptr) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is named explicitly: the command line's first token is
    // never searched for (no C:\Program.exe for C:\Program Files\...).
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        currentFolder.c_str(), &startup, &process))
        return false;
    const UniqueHandle thread(process.hThread);
    UniqueHandle started(process.hProcess);
    if (!MarkForCopy(folder, started.Get()) || ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
        TerminateProcess(started.Get(), 1);
        WaitForSingleObject(started.Get(), INFINITE);
        return false;
    }
    if (processOut) *processOut = std::move(started);
    return true;
}

// The copy in a fresh folder below Temp, started with the removal switch.
bool StartCopy(const std::string& programPath, const std::string& installFolder,
               std::optional<uint32_t> resultHandle, const std::string& carriedSwitches,
               const std::function<void()>& beforeStart, UniqueHandle* processOut, std::string& copyOut) {
    const std::string temp = TempFolder();
    if (temp.empty()) return false;
    const std::string folder = CreateFreshFolder(temp);
    if (folder.empty()) return false;
    const std::string copy = folder + FileNameOf(programPath);
    PendingCopy pending(folder, copy);
    const std::optional<std::string> commandLine =
        install::RemovalSwitchCommandLine(copy, installFolder, GetCurrentProcessId(), resultHandle, carriedSwitches);
    if (!commandLine) return false;
    if (!CopyFileA(programPath.c_str(), copy.c_str(), TRUE)) return false;
    // A copy of a read-only setup.exe would be read-only too, and the copy
    // should be removable by whoever cleans the Temp folder.
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (beforeStart) beforeStart();
    if (!StartProcess(copy, folder, *commandLine, temp, processOut)) return false;
    pending.Keep();
    copyOut = copy;
    return true;
}

// Handle values are below 2^32 in every process, 32- or 64-bit.
uint32_t HandleValue(HANDLE handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }
HANDLE HandleFromValue(uint32_t value) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)); }

}  // namespace

std::optional<std::string> StartRemovalCopy(const std::string& programPath, const std::string& installFolder,
                                            const std::string& carriedSwitches,
                                            const std::function<void()>& beforeStart) {
    std::string copy;
    if (!StartCopy(programPath, installFolder, std::nullopt, carriedSwitches, beforeStart, nullptr, copy))
        return std::nullopt;
    return copy;
}

SilentRemovalOutcome RunSilentRemovalCopy(const std::string& programPath, const std::string& installFolder,
                                          const std::string& carriedSwitches,
                                          const std::function<void()>& beforeStart) {
    SilentRemovalOutcome outcome;
    UniqueHandle readEnd, writeEnd;
    if (!CreatePipe(readEnd.Out(), writeEnd.Out(), nullptr, 0)) return outcome;
    UniqueHandle copyProcess;
    std::string copy;
    if (!StartCopy(programPath, installFolder, HandleValue(writeEnd.Get()), carriedSwitches, beforeStart,
                   &copyProcess, copy))
        return outcome;
    outcome.started = true;
    // The copy duplicates the write end out of this process, so this process
    // keeps it open and watches the copy: a copy that ends without writing
    // the result is a failure, never a wait without end.
    constexpr DWORD kPollMs = 100;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr)) return outcome;
        if (available >= sizeof(int32_t)) {
            int32_t result = 0;
            DWORD read = 0;
            if (ReadFile(readEnd.Get(), &result, sizeof result, &read, nullptr) && read == sizeof result)
                outcome.result = result;
            return outcome;
        }
        if (WaitForSingleObject(copyProcess.Get(), kPollMs) == WAIT_OBJECT_0) {
            // A result written just before the copy ended is still read.
            if (PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr) && available >= sizeof(int32_t))
                continue;
            return outcome;
        }
    }
}

bool ReportRemovalResult(uint32_t originalProcessId, uint32_t resultHandle, int exitCode) {
    UniqueHandle original(OpenProcess(PROCESS_DUP_HANDLE, FALSE, originalProcessId));
    if (!original.Get()) return false;
    UniqueHandle pipe;
    if (!DuplicateHandle(original.Get(), HandleFromValue(resultHandle), GetCurrentProcess(), pipe.Out(), 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return false;
    const int32_t result = exitCode;
    DWORD written = 0;
    return WriteFile(pipe.Get(), &result, sizeof result, &written, nullptr) && written == sizeof result;
}

bool IsRunningAsRemovalCopy(uint32_t originalProcessId) {
    const std::string program = RunningProgramPath();
    if (program.empty()) return false;
    const std::string temp = TempFolder();
    if (temp.empty()) return false;
    return install::IsRemovalCopyPath(LongPath(program), IncludeTrailingBackslash(LongPath(temp)), originalProcessId);
}

std::optional<std::string> RemoveOwnCopyAtRestart() {
    const std::string program = RunningProgramPath();
    const std::string folder = FolderOf(program);
    if (program.empty() || folder.empty()) return std::nullopt;
    // In this order: the folder can only go once it is empty.
    for (const std::string& path : {program, folder + kRunMarkerName, StripTrailingBackslash(folder)})
        if (!MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return std::nullopt;
    return folder;
}

bool WaitForOriginalToEnd(uint32_t processId, uint32_t timeoutMs) {
    const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    return WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace pellmark::win32
