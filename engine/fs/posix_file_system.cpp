// The file layer outside Windows: POSIX calls on host paths ("\" -> "/").
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/fs/files.h"

namespace pellmark {

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// Changes separators only. The string is returned by value, so callers that use c_str() on the
// result rely on the temporary living to the end of the full expression.
std::string ToHost(const std::string& path) {
    std::string host = path;
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
}

// A DOS date-time (local time) as a time_t; false when it names no date.
bool DosDateTimeToTime(int32_t dosDateTime, time_t& result) {
    // Unsigned, because years from 2044 on set the top bit (2044 - 1980 = 64, the seventh year
    // bit), and shifting a negative value would drag the sign into the date.
    const uint32_t v = static_cast<uint32_t>(dosDateTime);
    const unsigned date = v >> 16, time = v & 0xFFFF;
    std::tm tm{};
    // The packed year counts from 1980 and tm_year from 1900, so a stored 44 gives 2024 and then
    // 124. Months are stored from 1, but tm_mon starts at 0.
    tm.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
    tm.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 63);
    // Seconds are kept in steps of two: 29 means 58. The values 30 and 31 would give 60 and 62,
    // which the check below refuses.
    tm.tm_sec = static_cast<int>((time & 31) * 2);
    // -1 lets mktime work out whether daylight saving applied on that date; a fixed 0 would shift
    // summer times by the daylight saving offset.
    tm.tm_isdst = -1;
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59)
        return false;
    result = std::mktime(&tm);
    return result != static_cast<time_t>(-1);
}

// Owns the descriptor and closes it on destruction. Copying is deleted because two owners would
// close the same descriptor twice. The path serves only to name the file in exceptions.
class PosixFile : public OpenFile {
public:
    PosixFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // Repeats short reads, so a result below count means the end of the file was reached. With
    // count 100 and 60 bytes left it returns 60, and the next call returns 0.
    int32_t Read(void* buffer, int32_t count) override {
        int32_t total = 0;
        while (total < count) {
            const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + total, static_cast<size_t>(count - total));
            // A signal broke the call off before any byte was moved, so the same request is simply
            // made again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw ReadFailure(path_, ErrorText(errno));
            if (n == 0) break;
            total += static_cast<int32_t>(n);
        }
        return total;
    }

    // Returns only when the whole count is written; otherwise it throws, and part of the data may
    // already be in the file.
    int32_t Write(const void* buffer, int32_t count) override {
        int32_t total = 0;
        while (total < count) {
            const ssize_t n =
                ::write(fd_, static_cast<const char*>(buffer) + total, static_cast<size_t>(count - total));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw WriteFailure(path_, ErrorText(errno));
            // Taking 0 as progress would repeat the same request for ever, so it is reported as a
            // full disk.
            if (n == 0) throw WriteFailure(path_, ErrorText(ENOSPC));
            total += static_cast<int32_t>(n);
        }
        return total;
    }

    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                           : origin == SeekOrigin::Current ? SEEK_CUR
                                                           : SEEK_END;
        const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
        if (r < 0) throw SeekFailure(path_, ErrorText(errno));
        return static_cast<int64_t>(r);
    }

    // Asks for the size through the descriptor, which leaves the read and write position where it
    // was.
    int64_t Size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw SeekFailure(path_, ErrorText(errno));
        return static_cast<int64_t>(st.st_size);
    }

    // Returns false for a value that names no date, but throws when the system refuses the change.
    // Call it after the last Write, since writing sets the modification time anew.
    bool SetDosDateTime(int32_t dosDateTime) override {
        time_t t = 0;
        if (!DosDateTimeToTime(dosDateTime, t)) return false;
        struct timespec times[2];
        times[0].tv_sec = t;  // access time as well: nothing else to take it from
        times[0].tv_nsec = 0;
        times[1] = times[0];
        if (::futimens(fd_, times) != 0) throw WriteFailure(path_, ErrorText(errno));
        return true;
    }

private:
    std::string path_;
    int fd_;
};

// Counts the blocks open to ordinary users, not those reserved for root. The product is formed as
// double so that large disks do not overflow; -1 means the system gave no answer.
double FreeSpaceAt(const std::string& host) {
    struct statvfs sv {};
    if (::statvfs(host.c_str(), &sv) != 0) return -1;
    return static_cast<double>(sv.f_bavail) * static_cast<double>(sv.f_frsize);
}

// Reads errno when ok is false, so it must directly follow the failing call; another system call
// in between could replace the reason.
FsStatus StatusOf(bool ok) { return ok ? FsStatus::Ok() : FsStatus::Failed(ErrorText(errno)); }

class PosixFileSystem : public FileSystem {
public:
    // Create empties an existing file and opens it for reading and writing; any other mode opens
    // for reading only. Exceptions name the path as the caller gave it, not the host form.
    std::unique_ptr<OpenFile> Open(const std::string& path, FileMode mode) override {
        const std::string host = ToHost(path);
        if (mode == FileMode::Create) {
            const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) throw CreateFailure(path, ErrorText(errno));
            return std::make_unique<PosixFile>(path, fd);
        }
        const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw OpenFailure(path, ErrorText(errno));
        // Takes over the descriptor before the checks, so the throws below close it.
        auto file = std::make_unique<PosixFile>(path, fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0) throw OpenFailure(path, ErrorText(errno));
        // POSIX lets a directory be opened for reading, so without this test the error would only
        // appear at the first read.
        if (S_ISDIR(st.st_mode)) throw OpenFailure(path, ErrorText(EISDIR));
        return file;
    }

    std::string HostPath(const std::string& path) override { return ToHost(path); }

    // Follows links, so a link whose target is gone counts as missing here although IsLink says
    // true for it. Whatever exists and is not a directory counts as a file.
    bool FileExists(const std::string& path) override {
        struct stat st {};
        return ::stat(ToHost(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    }

    bool IsLink(const std::string& path) override {
        struct stat st;
        return ::lstat(ToHost(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    bool FolderExists(const std::string& path) override {
        struct stat st {};
        return ::stat(ToHost(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    // Makes one level only: it fails when the parent is missing and also when the folder is
    // already there.
    FsStatus CreateFolder(const std::string& path) override {
        return StatusOf(::mkdir(ToHost(path).c_str(), 0777) == 0);
    }

    FsStatus RemoveFile(const std::string& path) override {
        const std::string host = ToHost(path);
        struct stat st {};
        // Looks at the link itself, so a link to a folder passes the directory test and unlink
        // removes the link, not its target.
        if (::lstat(host.c_str(), &st) != 0) return StatusOf(false);
        if (S_ISDIR(st.st_mode)) return FsStatus::Failed(ErrorText(EISDIR));
        return StatusOf(::unlink(host.c_str()) == 0);
    }

    // Only faReadOnly has an effect. Setting it turns 0644 into 0444; clearing it gives write
    // permission back to the owner alone, so 0664 set and then cleared ends as 0644.
    FsStatus SetAttributes(const std::string& path, uint32_t attributes) override {
        const std::string host = ToHost(path);
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0) return StatusOf(false);
        mode_t mode = st.st_mode & 07777;
        if (attributes & faReadOnly)
            mode &= static_cast<mode_t>(~0222);
        else
            mode |= S_IWUSR;
        return StatusOf(::chmod(host.c_str(), mode) == 0);
    }

    // All bits set stands for a path that cannot be examined. A file is read-only when nobody has
    // a write bit; this does not ask whether the current user may write.
    uint32_t GetAttributes(const std::string& path) override {
        struct stat st {};
        if (::stat(ToHost(path).c_str(), &st) != 0) return 0xFFFFFFFFu;
        if (S_ISDIR(st.st_mode)) return faDirectory;
        return (st.st_mode & 0222) ? uint32_t{faArchive} : uint32_t{faArchive | faReadOnly};
    }

    // The reverse of DosDateTimeToTime, in local time. Seven year bits cover 1980 to 2107; outside
    // that range it returns false and leaves dosDateTime untouched.
    bool FileDosDateTime(const std::string& path, int32_t& dosDateTime) override {
        struct stat st {};
        if (::stat(ToHost(path).c_str(), &st) != 0) return false;
        std::tm tm{};
        const time_t t = st.st_mtime;
        if (!::localtime_r(&t, &tm)) return false;
        const int year = tm.tm_year + 1900 - 1980;
        if (year < 0 || year > 127) return false;
        // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 0x586F. Halving the seconds drops odd ones:
        // 31 is stored as 15 and reads back as 30.
        const uint32_t date = static_cast<uint32_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
        const uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
        dosDateTime = static_cast<int32_t>(date << 16 | time);
        return true;
    }

    double FreeSpace(const std::string& path) override {
        // The nearest existing folder on the way up holds the file system.
        std::filesystem::path p(ToHost(path));
        // Gives the walk up a last stop: "data/new" becomes "./data/new", then "./data", then ".".
        // Without the dot it would run out at an empty path.
        if (p.is_relative()) p = std::filesystem::path(".") / p;
        std::error_code ec;
        while (!p.empty()) {
            if (std::filesystem::is_directory(p, ec)) return FreeSpaceAt(p.string());
            const auto parent = p.parent_path();
            // The root is its own parent, so the loop would never end there.
            if (parent == p) break;
            p = parent;
        }
        return -1;
    }

    double DriveFreeSpace(int drive) override { return drive == 0 ? FreeSpaceAt(".") : -1; }

    // Works on the text, so the path need not exist, and ".." is resolved without following links.
    // If no absolute form can be made, the host path comes back as it is.
    std::string FullPath(const std::string& path) override {
        std::error_code ec;
        auto p = std::filesystem::absolute(std::filesystem::path(ToHost(path)), ec);
        if (ec) return ToHost(path);
        return p.lexically_normal().string();
    }
};

}  // namespace

// Built at the first call and shared by all callers; they get a reference and must not delete it.
FileSystem& NativeFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

}  // namespace pellmark
