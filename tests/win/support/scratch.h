// Test support for the Windows tier: a scratch folder per test below the
// prefix's temp folder, and small file helpers on Win32 calls.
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

}  // namespace pellmark::test
