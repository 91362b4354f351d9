#include "win32/install/file_action_log.h"

#include "engine/core/exception.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

namespace {

install::LocalTime Now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace

HANDLE FileActionLog::OpenForAppending(const std::string& path) {
    // FILE_APPEND_DATA alone: every write lands at the end, whoever else
    // appended meanwhile, and nothing already there can be overwritten.
    return CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

FileActionLog::FileActionLog(const std::string& path) : path_(path) {
    file_.Reset(OpenForAppending(path));
    if (!file_)
        throw WithContext(Exception("Cannot open the log file " + path), path, LastErrorText());
}

FileActionLog::~FileActionLog() { Release(); }

void FileActionLog::Release() {
    if (!file_) return;
    FlushFileBuffers(file_.Get());
    file_.Reset();
    lastFlush_ = 0;
}

void FileActionLog::Write(const std::string& text) {
    constexpr ULONGLONG kFlushIntervalMs = 1000;
    if (!file_) file_.Reset(OpenForAppending(path_));
    if (!file_) {
        if (!writeError_) writeError_ = "Cannot open the log file " + path_ + ": " + LastErrorText();
        return;
    }
    const std::string line = install::LogLine(Now(), text) + "\r\n";
    DWORD written = 0;
    // The error is taken where a call failed; a write that succeeds short
    // has set none: the disk is full.
    DWORD error = ERROR_SUCCESS;
    if (!WriteFile(file_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
        error = GetLastError();
    else if (written != line.size())
        error = ERROR_DISK_FULL;
    const ULONGLONG now = GetTickCount64();
    if (error == ERROR_SUCCESS && (lastFlush_ == 0 || now - lastFlush_ >= kFlushIntervalMs)) {
        if (!FlushFileBuffers(file_.Get())) error = GetLastError();
        lastFlush_ = now;
    }
    if (error != ERROR_SUCCESS && !writeError_)
        writeError_ = "Cannot write the log file " + path_ + ": " + SystemErrorText(error);
}

std::string FullLogPath(const std::string& path) {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    if (length == 0 || length > MAX_PATH) return path;
    return std::string(buffer, length);
}

}  // namespace pellmark::win32
