// The file seam as an interface: every file the engine opens and every
// question it asks the file system goes through the current FileSystem. The
// native one is the POSIX side (engine/fs/posix_file_system.cpp) outside
// Windows and the Win32 side (win32/fs, in the pellmark_win32 library) on
// Windows; tests put a fault-injecting one in its place with ScopedFileSystem.
//
// Error contract of every implementation: a failure raises the stream error
// type with its fixed message and carries the path and the system's text for
// the cause (the *Failure helpers below build them). A read returns 0 only at
// the end of the file, never for an error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/exception.h"
#include "engine/core/stream.h"

namespace pellmark {

// Sharing is the Windows kind; outside Windows it is not enforced. A file
// that is only read is never kept from other readers: two setups may read
// one medium (a folder, a network share) at the same time.
enum class FileMode {
    OpenReadDenyWrite,  // read; others may read too, nobody may write
    Create,             // create or truncate; read and write; nobody else may open it
};

// The outcome of a call that may fail without raising: ok, or the system's
// text for why not.
class FsStatus {
public:
    static FsStatus Ok() { return FsStatus(true, std::string()); }
    static FsStatus Failed(std::string cause) { return FsStatus(false, std::move(cause)); }
    explicit operator bool() const { return ok_; }
    const std::string& Cause() const { return cause_; }

private:
    FsStatus(bool ok, std::string cause) : ok_(ok), cause_(std::move(cause)) {}
    bool ok_;
    std::string cause_;
};

// An open file. Read fills as much of the buffer as the file holds (0 at its
// end); Read, Write and Seek raise on failure.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t Size() = 0;
    // Last-write time from a DOS date-time (local time). False when the value
    // is no valid date; a refusal by the system raises.
    virtual bool SetDosDateTime(int32_t dosDateTime) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens or creates a file: EFOpenError / EFCreateError on failure.
    virtual std::unique_ptr<OpenFile> Open(const std::string& path, FileMode mode) = 0;

    virtual std::string HostPath(const std::string& path) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    virtual bool FolderExists(const std::string& path) = 0;
    // A symbolic link or other reparse point (junction, mount point); the
    // name itself is looked at, not what it leads to.
    virtual bool IsLink(const std::string& path) = 0;
    virtual FsStatus CreateFolder(const std::string& path) = 0;
    virtual FsStatus RemoveFile(const std::string& path) = 0;
    virtual FsStatus SetAttributes(const std::string& path, uint32_t attributes) = 0;
    virtual uint32_t GetAttributes(const std::string& path) = 0;
    virtual bool FileDosDateTime(const std::string& path, int32_t& dosDateTime) = 0;
    virtual double FreeSpace(const std::string& path) = 0;
    virtual double DriveFreeSpace(int drive) = 0;
    virtual std::string FullPath(const std::string& path) = 0;
};

// The platform's own file system; defined by the platform side of the seam.
FileSystem& NativeFileSystem();
// The file system in use: the native one unless a ScopedFileSystem says
// otherwise.
FileSystem& CurrentFileSystem();

// Puts a file system in place for its lifetime, then restores the previous
// one. Meant for tests; not for use while other threads touch files.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

// The errors of the file layer, with their fixed messages, path and cause.
inline EFOpenError OpenFailure(const std::string& path, const std::string& cause) {
    return WithContext(EFOpenError("Cannot open file \"" + path + "\". " + cause), path, cause);
}
inline EFCreateError CreateFailure(const std::string& path, const std::string& cause) {
    return WithContext(EFCreateError("Cannot create file \"" + path + "\". " + cause), path, cause);
}
inline EReadError ReadFailure(const std::string& path, const std::string& cause) {
    return WithContext(EReadError("Stream read error"), path, cause);
}
inline EWriteError WriteFailure(const std::string& path, const std::string& cause) {
    return WithContext(EWriteError("Stream write error"), path, cause);
}
inline EStreamError SeekFailure(const std::string& path, const std::string& cause) {
    return WithContext(EStreamError("Stream seek error"), path, cause);
}

}  // namespace pellmark
