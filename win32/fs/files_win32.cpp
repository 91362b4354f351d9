// The file layer on Windows: the ANSI Win32 file calls, paths unchanged.
// Compiled into pellmark_win32; it is the engine's NativeFileSystem there.
#include <windows.h>

#include <cctype>

#include "engine/fs/files.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"

namespace pellmark {

namespace {

using win32::LastErrorText;
using win32::SystemErrorText;

class Win32File : public OpenFile {
public:
    Win32File(std::string path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    int32_t Read(void* buffer, int32_t count) override {
        int32_t total = 0;
        while (total < count) {
            DWORD n = 0;
            if (!ReadFile(handle_.Get(), static_cast<char*>(buffer) + total, static_cast<DWORD>(count - total), &n,
                          nullptr))
                throw ReadFailure(path_, LastErrorText());
            if (n == 0) break;
            total += static_cast<int32_t>(n);
        }
        return total;
    }

    int32_t Write(const void* buffer, int32_t count) override {
        DWORD n = 0;
        if (!WriteFile(handle_.Get(), buffer, static_cast<DWORD>(count), &n, nullptr))
            throw WriteFailure(path_, LastErrorText());
        if (n < static_cast<DWORD>(count)) throw WriteFailure(path_, SystemErrorText(ERROR_DISK_FULL));
        return static_cast<int32_t>(n);
    }

    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const DWORD method = origin == SeekOrigin::Begin     ? FILE_BEGIN
                             : origin == SeekOrigin::Current ? FILE_CURRENT
                                                             : FILE_END;
        LARGE_INTEGER dist, pos;
        dist.QuadPart = offset;
        if (!SetFilePointerEx(handle_.Get(), dist, &pos, method)) throw SeekFailure(path_, LastErrorText());
        return pos.QuadPart;
    }

    int64_t Size() override {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(handle_.Get(), &size)) throw SeekFailure(path_, LastErrorText());
        return size.QuadPart;
    }

    bool SetDosDateTime(int32_t dosDateTime) override {
        const uint32_t v = static_cast<uint32_t>(dosDateTime);
        FILETIME local, utc;
        if (!DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v & 0xFFFF), &local))
            return false;
        if (!LocalFileTimeToFileTime(&local, &utc)) return false;
        if (!SetFileTime(handle_.Get(), nullptr, nullptr, &utc)) throw WriteFailure(path_, LastErrorText());
        return true;
    }

private:
    std::string path_;
    win32::UniqueFile handle_;
};

// Call it directly on the result of the Win32 call: another system call in between could replace
// the last error that the failure text is made from.
FsStatus StatusOf(BOOL ok) { return ok ? FsStatus::Ok() : FsStatus::Failed(LastErrorText()); }

class Win32FileSystem : public FileSystem {
public:
    std::unique_ptr<OpenFile> Open(const std::string& path, FileMode mode) override {
        if (mode == FileMode::Create) {
            const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) throw CreateFailure(path, LastErrorText());
            return std::make_unique<Win32File>(path, h);
        }
        // Other readers may come and go; a writer may not, nor may one that
        // is writing already be joined.
        const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw OpenFailure(path, LastErrorText());
        return std::make_unique<Win32File>(path, h);
    }

    std::string HostPath(const std::string& path) override { return path; }

    bool FileExists(const std::string& path) override {
        const DWORD a = GetFileAttributesA(path.c_str());
        // INVALID_FILE_ATTRIBUTES has all bits set, so a missing path would pass any single flag
        // test; it must be ruled out first, here and in the two tests below.
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    }

    // The attributes are those of the link itself, not of its target, so a link whose target is
    // gone still counts. Junctions are reparse points too and give true.
    bool IsLink(const std::string& path) override {
        const DWORD a = GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    bool FolderExists(const std::string& path) override {
        const DWORD a = GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    // Makes the last folder of the path only. A missing parent is a failure, and so is a folder
    // that already exists.
    FsStatus CreateFolder(const std::string& path) override {
        return StatusOf(CreateDirectoryA(path.c_str(), nullptr));
    }

    FsStatus RemoveFile(const std::string& path) override { return StatusOf(DeleteFileA(path.c_str())); }

    FsStatus SetAttributes(const std::string& path, uint32_t attributes) override {
        return StatusOf(SetFileAttributesA(path.c_str(), attributes));
    }

    // A failure comes back as INVALID_FILE_ATTRIBUTES, which callers must compare with before
    // testing flags.
    uint32_t GetAttributes(const std::string& path) override { return GetFileAttributesA(path.c_str()); }

    // The reverse of SetDosDateTime, with the same packing and local time. DOS times count in
    // steps of two seconds, so compare with that tolerance. On false, dosDateTime is left
    // unchanged.
    bool FileDosDateTime(const std::string& path, int32_t& dosDateTime) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
        FILETIME local;
        WORD date = 0, time = 0;
        if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) return false;
        if (!FileTimeToDosDateTime(&local, &date, &time)) return false;
        dosDateTime = static_cast<int32_t>(static_cast<uint32_t>(date) << 16 | time);
        return true;
    }

    // Drive 0 is the current drive and 1 to 26 are A to Z: 3 gives "C:\". The result is the number
    // of bytes this user may still use, which a quota can make smaller than the free space of the
    // disk; -1 means it is not known.
    double DriveFreeSpace(int drive) override {
        ULARGE_INTEGER avail;
        BOOL ok;
        if (drive == 0) {
            ok = GetDiskFreeSpaceExA(nullptr, &avail, nullptr, nullptr);
        } else {
            if (drive < 1 || drive > 26) return -1;
            const char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', 0};
            ok = GetDiskFreeSpaceExA(root, &avail, nullptr, nullptr);
        }
        return ok ? static_cast<double>(avail.QuadPart) : -1;
    }

    double FreeSpace(const std::string& path) override {
        if (path.size() >= 2 && path[1] == ':')
            return DriveFreeSpace(std::toupper(static_cast<unsigned char>(path[0])) - 64);
        return DriveFreeSpace(0);
    }

    std::string FullPath(const std::string& path) override {
        char buf[MAX_PATH * 4];
        const DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
        // On success n leaves out the ending null; when the buffer is too small it is the size
        // needed. So n >= sizeof buf means nothing usable was written, and the path is returned as
        // given.
        if (n == 0 || n >= sizeof buf) return path;
        return std::string(buf, n);
    }
};

}  // namespace

FileSystem& NativeFileSystem() {
    // Built on the first call and shared by all callers; it holds no state of its own.
    static Win32FileSystem fs;
    return fs;
}

}  // namespace pellmark
