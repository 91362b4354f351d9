// Test support for the Windows tier: a scratch folder per test below the
// prefix's temp folder, small file helpers on Win32 calls, and a file held
// open as another program would hold it.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::test {

// Creates a fresh folder in %TEMP% and deletes it (best effort) at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder without trailing "\".
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);  // throws std::runtime_error if missing
bool Exists(const std::string& path);
void MakeDir(const std::string& path);
// Folder of the running test program, without trailing "\".
std::string ProgramDir();

// A handle on an existing file as another program holds it, opened with
// that access and sharing, closed at the end of the scope.
class HeldFile {
public:
    HeldFile(const std::string& path, DWORD access, DWORD share);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD Error() const { return error_; }  // the system's error when not opened

private:
    HANDLE handle_;
    DWORD error_;
};

}  // namespace pellmark::test
