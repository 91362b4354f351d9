/*
 * Gives a test a folder of its own and plain file access over the ANSI Win32 calls. ScratchDir
 * creates its folder on construction and hands the path to RemoveTree on destruction, while the
 * free functions work on whatever path they are given. ScratchDir, WriteFile and ReadFile throw
 * when they cannot create or open their target, clean-up and MakeDir ignore errors, and HeldFile
 * keeps the error for the test to look at.
 */
#include "tests/win/support/scratch.h"

#include <stdexcept>
#include <vector>

namespace pellmark::test {

namespace {
void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = dir + "\\" + name;
            // A read-only file would refuse deletion, so the attributes are reset first; the
            // branch below still uses those read before.
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(full);
            else DeleteFileA(full.c_str());
        } while (FindNextFileA(h, &found));
        // The open search holds the folder, so it has to end before RemoveDirectoryA.
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}
}  // namespace

ScratchDir::ScratchDir() {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    static unsigned counter = 0;
    for (;;) {
        // The process id keeps parallel test programs apart, the counter the folders within one; a
        // leftover of the same name just moves on to the next number.
        path_ = std::string(temp) + "pmtest" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        if (CreateDirectoryA(path_.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
    }
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

void WriteFile(const std::string& path, const std::string& content) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
    DWORD written = 0;
    ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
}

std::string ReadFile(const std::string& path) {
    // Sharing for writing lets a test read a file that another handle still has open for writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
    std::string data;
    std::vector<char> buf(65536);
    DWORD got = 0;
    while (::ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) && got > 0)
        data.append(buf.data(), got);
    CloseHandle(h);
    return data;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeDir(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

std::string ProgramDir() {
    char buffer[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string p = buffer;
    return p.substr(0, p.find_last_of('\\'));
}

// handle_ is declared before error_, so GetLastError runs right after the open that failed.
HeldFile::HeldFile(const std::string& path, DWORD access, DWORD share)
    : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)),
      error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS) {}

HeldFile::~HeldFile() {
    if (Opened()) CloseHandle(handle_);
}

}  // namespace pellmark::test
