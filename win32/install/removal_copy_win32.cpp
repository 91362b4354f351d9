#include "win32/install/removal_copy_win32.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "engine/core/paths.h"
#include "engine/install/removal_copy.h"

namespace pellmark::win32 {

namespace {

constexpr int kFolderAttempts = 100;

std::string TempFolder() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length > MAX_PATH) return {};
    return IncludeTrailingBackslash(buffer);
}

// A folder below temp that did not exist before this call, ending with "\";
// empty when none could be made.
std::string CreateFreshFolder(const std::string& temp) {
    DWORD tick = GetTickCount();
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt, ++tick) {
        const std::string folder = temp + install::RemovalCopyFolderName(GetCurrentProcessId(), tick);
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder + "\\";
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

bool StartProcess(const std::string& program, const std::string& commandLine, const std::string& currentFolder) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is named explicitly: the command line's first token is
    // never searched for (no C:\Program.exe for C:\Program Files\...).
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, currentFolder.c_str(),
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

std::optional<std::string> StartRemovalCopy(const std::string& programPath, const std::string& installFolder,
                                            const std::string& carriedSwitches) {
    const std::string temp = TempFolder();
    if (temp.empty()) return std::nullopt;
    const std::string folder = CreateFreshFolder(temp);
    if (folder.empty()) return std::nullopt;
    const std::string copy = folder + ExtractFileName(programPath);
    PendingCopy pending(folder, copy);
    const std::optional<std::string> commandLine =
        install::RemovalSwitchCommandLine(copy, installFolder, GetCurrentProcessId(), carriedSwitches);
    if (!commandLine) return std::nullopt;
    if (!CopyFileA(programPath.c_str(), copy.c_str(), TRUE)) return std::nullopt;
    // A copy of a read-only setup.exe would be read-only too, and the copy
    // should be removable by whoever cleans the Temp folder.
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!StartProcess(copy, *commandLine, temp)) return std::nullopt;
    pending.Keep();
    return copy;
}

bool IsRunningAsRemovalCopy(uint32_t originalProcessId) {
    char program[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    if (length == 0 || length > MAX_PATH) return false;
    const std::string temp = TempFolder();
    if (temp.empty()) return false;
    return install::IsRemovalCopyPath(LongPath(program), IncludeTrailingBackslash(LongPath(temp)), originalProcessId);
}

bool WaitForOriginalToEnd(uint32_t processId, uint32_t timeoutMs) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    const DWORD result = WaitForSingleObject(process, timeoutMs);
    CloseHandle(process);
    return result == WAIT_OBJECT_0;
}

}  // namespace pellmark::win32
