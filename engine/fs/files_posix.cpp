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
// Reads errno, so call it before anything else that may change errno.
std::string ErrorText() { return std::strerror(errno); }
}  // namespace

FileStream::FileStream(const std::string& path, FileMode mode) : path_(path), handle_(-1) {
    const std::string host = files::HostPath(path);
    int fd = -1;
    if (mode == FileMode::Create) {
        // O_TRUNC empties an existing file at once. The umask still narrows 0666.
        fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) throw EFCreateError("Cannot create file \"" + path + "\". " + ErrorText());
    } else {
        fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            // POSIX lets a folder be opened for reading, so it has to be turned away here. The
            // descriptor is closed by hand because the destructor does not run when a constructor
            // throws.
            if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
                ::close(fd);
                fd = -1;
                // Set after close, which may change errno itself; the message below takes its
                // cause from it.
                errno = EISDIR;
            }
        }
        if (fd < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + ErrorText());
    }
    handle_ = fd;
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        // Makes a second Close harmless, such as the destructor's after an explicit one.
        handle_ = -1;
    }
}

int32_t FileStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || handle_ < 0) return 0;
    int32_t total = 0;
    // One read may deliver less than asked, so the loop goes on until the buffer is full or
    // nothing more comes. With count 10 and 6 bytes left, the first pass gets 6, the second 0, and
    // the result is 6.
    while (total < count) {
        const ssize_t n = ::read(static_cast<int>(handle_), static_cast<char*>(buffer) + total,
                                 static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<int32_t>(n);
    }
    return total;
}

int32_t FileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || handle_ < 0) return 0;
    int32_t total = 0;
    while (total < count) {
        const ssize_t n = ::write(static_cast<int>(handle_), static_cast<const char*>(buffer) + total,
                                  static_cast<size_t>(count - total));
        // A signal arrived before any byte was moved, so the same piece can simply be tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<int32_t>(n);
    }
    return total;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    if (handle_ < 0) return 0;
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
    if (r < 0) return ::lseek(static_cast<int>(handle_), 0, SEEK_CUR);
    return static_cast<int64_t>(r);
}

bool FileStream::SetDosDateTime(int32_t dosDateTime) {
    if (handle_ < 0) return false;
    // Unsigned, so that the shift brings in no sign bits: dates from 2044 on set the top bit.
    const uint32_t v = static_cast<uint32_t>(dosDateTime);
    const unsigned date = v >> 16, time = v & 0xFFFF;
    std::tm tm{};
    // Date holds 7 bits of years since 1980, 4 of month and 5 of day; time holds 5 of hour, 6 of
    // minute and 5 of two-second steps. 0x58216000 is thus 2024-01-01 12:00:00.
    tm.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
    tm.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 63);
    tm.tm_sec = static_cast<int>((time & 31) * 2);
    // Lets mktime work out whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    // Checked before mktime, which would roll such values over instead of refusing them: month 0
    // would become December of the year before. Step values 30 and 31 give seconds 60 and 62.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59)
        return false;
    const time_t t = std::mktime(&tm);
    // -1 is also the second before 1970, but DOS dates start in 1980, so here it can only mean
    // failure.
    if (t == static_cast<time_t>(-1)) return false;
    struct timespec times[2];
    times[0].tv_sec = t;  // access time as well: nothing else to take it from
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // A later write would move the modification time again, so set the date after the last one.
    return ::futimens(static_cast<int>(handle_), times) == 0;
}

namespace files {

std::string HostPath(const std::string& path) {
    std::string host = path;
    // A drive is kept as plain text: "C:\App" becomes "C:/App", a relative path on this side.
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a file counts as one and a dangling link does not exist.
    return ::stat(HostPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsLink(const std::string& path) {
    struct stat st;
    // lstat looks at the name itself. Pass it without a trailing separator, which would make the
    // system follow the link.
    return ::lstat(HostPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Also false when the folder already exists.
bool CreateFolder(const std::string& path) { return ::mkdir(HostPath(path).c_str(), 0777) == 0; }

bool RemoveFile(const std::string& path) {
    const std::string host = HostPath(path);
    struct stat st {};
    // lstat, so that a link is removed itself, even one that leads to a folder; real folders are
    // refused.
    if (::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(host.c_str()) == 0;
}

bool SetAttributes(const std::string& path, uint32_t attributes) {
    const std::string host = HostPath(path);
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only takes the write bit from everyone, but clearing it gives it back to the owner
    // alone: 0664 becomes 0444, then 0644.
    if (attributes & faReadOnly)
        mode &= static_cast<mode_t>(~0222);
    else
        mode |= S_IWUSR;
    return ::chmod(host.c_str(), mode) == 0;
}

uint32_t GetAttributes(const std::string& path) {
    struct stat st {};
    if (::stat(HostPath(path).c_str(), &st) != 0) return 0xFFFFFFFFu;
    if (S_ISDIR(st.st_mode)) return faDirectory;
    return (st.st_mode & 0222) ? uint32_t{faArchive} : uint32_t{faArchive | faReadOnly};
}

bool FileDosDateTime(const std::string& path, int32_t& dosDateTime) {
    struct stat st {};
    if (::stat(HostPath(path).c_str(), &st) != 0) return false;
    std::tm tm{};
    const time_t t = st.st_mtime;
    if (!::localtime_r(&t, &tm)) return false;
    const int year = tm.tm_year + 1900 - 1980;
    // The year has 7 bits; a larger or negative one would spill into other bits. dosDateTime stays
    // untouched on failure.
    if (year < 0 || year > 127) return false;
    const uint32_t date = static_cast<uint32_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    // Two-second steps: an odd second is rounded down.
    const uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    dosDateTime = static_cast<int32_t>(date << 16 | time);
    return true;
}

namespace {
double FreeSpaceAt(const std::string& host) {
    struct statvfs sv {};
    if (::statvfs(host.c_str(), &sv) != 0) return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Converting first
    // keeps the product from overflowing an integer.
    return static_cast<double>(sv.f_bavail) * static_cast<double>(sv.f_frsize);
}
}  // namespace

double FreeSpace(const std::string& path) {
    // The nearest existing folder on the way up holds the file system.
    std::filesystem::path p(HostPath(path));
    // Gives a relative path a last stop: "a/b" climbs as "./a/b", "./a", "." instead of running
    // out empty.
    if (p.is_relative()) p = std::filesystem::path(".") / p;
    std::error_code ec;
    while (!p.empty()) {
        if (std::filesystem::is_directory(p, ec)) return FreeSpaceAt(p.string());
        const auto parent = p.parent_path();
        // The root is its own parent, so without this the loop would never end.
        if (parent == p) break;
        p = parent;
    }
    return -1;
}

double DriveFreeSpace(int drive) { return drive == 0 ? FreeSpaceAt(".") : -1; }

std::string FullPath(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::absolute(std::filesystem::path(HostPath(path)), ec);
    if (ec) return HostPath(path);
    // Works on the text alone, so the path need not exist, and ".." is resolved without looking at
    // links.
    return p.lexically_normal().string();
}

}  // namespace files
}  // namespace pellmark
