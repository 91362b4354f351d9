// The run's log as a file. It is opened for appending (the file is created,
// its folder never: a folder that does not exist is an error) and shared for
// reading, so the log can be watched while the run goes on. Each line gets
// the local time and CR LF and goes to Windows at once, so a run that dies
// keeps every line it wrote; it is forced to the disk at most once a second
// and at the end (a flush per line cost milliseconds for each file).
// Release() lets go of the file for another program to append to (the
// uninstaller's Temp copy); a later line opens it again.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "engine/install/action_log.h"
#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {

class FileActionLog : public install::ActionLog {
public:
    // Throws pellmark::Exception "Cannot open the log file <path>" with the
    // system's text when the file cannot be opened for appending.
    explicit FileActionLog(const std::string& path);
    ~FileActionLog() override;
    FileActionLog(const FileActionLog&) = delete;
    FileActionLog& operator=(const FileActionLog&) = delete;

    // Never throws: a line that cannot be written is lost, and the first
    // such failure is kept for WriteError().
    void Write(const std::string& text) override;

    // Closes the file, its lines forced to the disk. The next Write opens it
    // again for appending; when that fails, the line is lost as above.
    void Release();

    const std::string& Path() const { return path_; }
    const std::optional<std::string>& WriteError() const { return writeError_; }

private:
    // The file opened for appending; INVALID_HANDLE_VALUE, the system's error
    // kept, when it cannot be.
    static HANDLE OpenForAppending(const std::string& path);

    std::string path_;
    UniqueFile file_;
    ULONGLONG lastFlush_ = 0;
    std::optional<std::string> writeError_;
};

// The path as the current folder makes it now, so that a later change of
// folder (or a program started elsewhere) still finds the same file; the
// path itself when it cannot be resolved.
std::string FullLogPath(const std::string& path);

}  // namespace pellmark::win32
