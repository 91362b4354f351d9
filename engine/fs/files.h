// The engine's one seam to the file system. Paths are Windows-style strings
// with "\" separators (and maybe a drive such as C:); on Windows they go to the
// Win32 calls unchanged, elsewhere every "\" becomes "/" (HostPath).
// FileStream and the files:: functions go to the current FileSystem
// (engine/fs/file_system.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/exception.h"
#include "engine/core/stream.h"
#include "engine/fs/file_system.h"

namespace pellmark {

// The platform's input/output error: a folder that cannot be created.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// Windows file attribute bits (the low 16 bits are what archives store).
enum : uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
};

// A stream over an open file. Opening failures raise EFOpenError, creation
// failures EFCreateError; a failed read, write or seek raises EReadError,
// EWriteError or EStreamError. Each carries the path and the system's cause.
class FileStream : public Stream {
public:
    FileStream(const std::string& path, FileMode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override;

    // Sets the last-write time from a DOS date-time (date in the high 16 bits,
    // time in the low 16 bits, local time). False when the value is no valid
    // date; EWriteError when the system refuses.
    bool SetDosDateTime(int32_t dosDateTime);

    // After Close, reads and writes do nothing and return 0.
    void Close();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<OpenFile> file_;
};

namespace files {

// The path in the host's own form ("\" -> "/" outside Windows).
std::string HostPath(const std::string& path);

bool FileExists(const std::string& path);    // exists and is no folder
bool FolderExists(const std::string& path);  // exists and is a folder
// A symbolic link, or on Windows any reparse point (junction, mount point):
// the name leads somewhere else. The link itself is looked at, not its target.
bool IsLink(const std::string& path);
// Creates one folder (its parent must exist); false on failure.
bool CreateFolder(const std::string& path);
bool RemoveFile(const std::string& path);
// Applies Windows attributes; outside Windows only read-only has an effect.
bool SetAttributes(const std::string& path, uint32_t attributes);
// Windows attributes of a file; outside Windows faArchive plus faReadOnly
// when nobody may write it. 0xFFFFFFFF when it cannot be read.
uint32_t GetAttributes(const std::string& path);
// Last-write time of a file as a DOS date-time in local time; false when it
// cannot be read or lies outside the DOS range (1980 to 2107).
bool FileDosDateTime(const std::string& path, int32_t& dosDateTime);
// Free bytes on the drive that holds path (the current drive when the path
// names none); -1 when it cannot be determined.
double FreeSpace(const std::string& path);
// Free bytes of drive number 1 = A, 2 = B, ..., 0 = the current drive; -1 when
// it cannot be determined. Outside Windows only 0 is known.
double DriveFreeSpace(int drive);
// Absolute form of the path, in the engine's "\" notation on Windows.
std::string FullPath(const std::string& path);
// folder + name with exactly one "\" between them (an empty folder adds none).
std::string JoinPath(const std::string& folder, const std::string& name);
// Creates target and runs write(FileStream&) on it; when anything fails the
// target is removed before the error goes on, so no half-written file stays.
template <class Write>
void WriteOrRemove(const std::string& target, Write write) {
    auto out = std::make_unique<FileStream>(target, FileMode::Create);
    try {
        write(*out);
        out->Close();
    } catch (...) {
        out.reset();
        RemoveFile(target);
        throw;
    }
}

// Every byte of the file. EFOpenError when it cannot be opened (a folder
// among them), EReadError when a read fails: never a file cut short.
std::string ReadWholeFile(const std::string& path);

}  // namespace files
}  // namespace pellmark
