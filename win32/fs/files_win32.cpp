// The file layer on Windows: the ANSI Win32 file calls, paths unchanged.
#include <windows.h>

#include <cctype>

#include "engine/fs/files.h"

namespace pellmark {

namespace {
std::string LastErrorText() {
    char buf[512] = {0};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   GetLastError(), 0, buf, sizeof buf, nullptr);
    std::string text(buf, n);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

FileStream::FileStream(const std::string& path, FileMode mode) : path_(path), handle_(0) {
    HANDLE h;
    if (mode == FileMode::Create) {
        h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            throw EFCreateError("Cannot create file \"" + path + "\". " + LastErrorText());
    } else {
        const DWORD share = mode == FileMode::OpenReadExclusive ? 0 : FILE_SHARE_READ;
        h = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            throw EFOpenError("Cannot open file \"" + path + "\". " + LastErrorText());
    }
    handle_ = reinterpret_cast<intptr_t>(h);
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
    if (handle_ != 0) {
        CloseHandle(H(handle_));
        handle_ = 0;
    }
}

int32_t FileStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || handle_ == 0) return 0;
    DWORD n = 0;
    if (!ReadFile(H(handle_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
    return static_cast<int32_t>(n);
}

int32_t FileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || handle_ == 0) return 0;
    DWORD n = 0;
    if (!WriteFile(H(handle_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
    return static_cast<int32_t>(n);
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    if (handle_ == 0) return 0;
    const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER dist, pos;
    dist.QuadPart = offset;
    if (!SetFilePointerEx(H(handle_), dist, &pos, method)) {
        dist.QuadPart = 0;
        SetFilePointerEx(H(handle_), dist, &pos, FILE_CURRENT);
    }
    return pos.QuadPart;
}

bool FileStream::SetDosDateTime(int32_t dosDateTime) {
    if (handle_ == 0) return false;
    const uint32_t v = static_cast<uint32_t>(dosDateTime);
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v & 0xFFFF), &local))
        return false;
    if (!LocalFileTimeToFileTime(&local, &utc)) return false;
    return SetFileTime(H(handle_), nullptr, nullptr, &utc) != 0;
}

namespace files {

std::string HostPath(const std::string& path) { return path; }

bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLink(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool FolderExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool SetAttributes(const std::string& path, uint32_t attributes) {
    return SetFileAttributesA(path.c_str(), attributes) != 0;
}

uint32_t GetAttributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

bool FileDosDateTime(const std::string& path, int32_t& dosDateTime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) return false;
    if (!FileTimeToDosDateTime(&local, &date, &time)) return false;
    dosDateTime = static_cast<int32_t>(static_cast<uint32_t>(date) << 16 | time);
    return true;
}

double DriveFreeSpace(int drive) {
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

double FreeSpace(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':')
        return DriveFreeSpace(std::toupper(static_cast<unsigned char>(path[0])) - 64);
    return DriveFreeSpace(0);
}

std::string FullPath(const std::string& path) {
    char buf[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    if (n == 0 || n >= sizeof buf) return path;
    return std::string(buf, n);
}

}  // namespace files
}  // namespace pellmark
