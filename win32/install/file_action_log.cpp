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

FileActionLog::FileActionLog(const std::string& path) : path_(path) {
    // FILE_APPEND_DATA alone: every write lands at the end, whoever else
    // appended meanwhile, and nothing already there can be overwritten.
    // Others may append too: a silent uninstaller keeps the log open while
    // its Temp copy, which it waits for, writes the removal into it.
    file_ = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        throw WithContext(Exception("Cannot open the log file " + path), path, LastErrorText());
}

FileActionLog::~FileActionLog() {
    FlushFileBuffers(file_);
    CloseHandle(file_);
}

void FileActionLog::Write(const std::string& text) {
    constexpr ULONGLONG kFlushIntervalMs = 1000;
    const std::string line = install::LogLine(Now(), text) + "\r\n";
    DWORD written = 0;
    bool ok = WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
              written == line.size();
    const ULONGLONG now = GetTickCount64();
    if (ok && (lastFlush_ == 0 || now - lastFlush_ >= kFlushIntervalMs)) {
        ok = FlushFileBuffers(file_) != FALSE;
        lastFlush_ = now;
    }
    if (!ok && !writeError_) writeError_ = "Cannot write the log file " + path_ + ": " + LastErrorText();
}

std::string FullLogPath(const std::string& path) {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    if (length == 0 || length > MAX_PATH) return path;
    return std::string(buffer, length);
}

}  // namespace pellmark::win32
