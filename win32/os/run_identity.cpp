#include "win32/os/run_identity.h"

#include <windows.h>

#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {
namespace {

uint64_t Ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::optional<uint64_t> CreationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    return Ticks(created);
}

std::string MarkerPath(const std::string& folder) {
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (separated ? "" : "\\") + kRunMarkerName;
}

}  // namespace

RunIdentity CurrentRun() {
    return {GetCurrentProcessId(), CreationTime(GetCurrentProcess()).value_or(0)};
}

bool RunHasEnded(const RunIdentity& run) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, run.processId));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    const std::optional<uint64_t> created = CreationTime(process.Get());
    if (!created) return false;
    if (*created != run.startTime) return true;
    return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

std::optional<RunIdentity> RunOfProcess(void* process) {
    const std::optional<uint64_t> created = CreationTime(process);
    const DWORD id = GetProcessId(process);
    if (!created || id == 0) return std::nullopt;
    return RunIdentity{id, *created};
}

bool WriteRunMarker(const std::string& folder, const std::string& kind) {
    return WriteRunMarker(folder, kind, CurrentRun());
}

bool WriteRunMarker(const std::string& folder, const std::string& kind, const RunIdentity& run) {
    const std::string path = MarkerPath(folder);
    const std::string text = RunMarkerText({run, kind});
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size() && FlushFileBuffers(file.Get());
    if (whole && file.Close()) return true;
    const DWORD error = GetLastError();
    file.Reset();
    DeleteFileA(path.c_str());
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return false;
}

std::optional<RunMarker> ReadRunMarker(const std::string& folder) {
    UniqueFile file(CreateFileA(MarkerPath(folder).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    // A marker is a few lines: anything far larger is not one.
    char buffer[1024];
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) || read == sizeof buffer) return std::nullopt;
    return ParseRunMarker(std::string(buffer, read));
}

}  // namespace pellmark::win32
