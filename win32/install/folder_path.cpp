#include "win32/install/folder_path.h"

#include <windows.h>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

namespace {

// Removes the folders this call made, deepest first, should a later one fail.
class CreatedFolders {
public:
    ~CreatedFolders() {
        if (committed_) return;
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryA(it->c_str());
    }
    void Add(const std::string& folder) { folders_.push_back(folder); }
    std::vector<std::string> Commit() {
        committed_ = true;
        return std::move(folders_);
    }

private:
    std::vector<std::string> folders_;
    bool committed_ = false;
};

[[noreturn]] void CannotCreate(const std::string& folder, DWORD error) {
    throw WithContext(Exception("Cannot create the folder " + folder), folder, SystemErrorText(error));
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(StripTrailingBackslash(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::vector<std::string> CreateFolders(const std::string& folder) {
    // Most calls name a folder that is there already: one look instead of
    // one for every folder above it.
    if (IsFolder(folder)) return {};
    CreatedFolders created;
    for (const std::string& path : FoldersBelowRoot(folder)) {
        const std::string bare = StripTrailingBackslash(path);
        const DWORD attributes = GetFileAttributesA(bare.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            CannotCreate(path, ERROR_FILE_EXISTS);  // a file stands where the folder should be
        }
        if (CreateDirectoryA(bare.c_str(), nullptr)) {
            created.Add(path);
            continue;
        }
        const DWORD error = GetLastError();
        // Made meanwhile by someone else: it exists, which is all we need.
        if (error == ERROR_ALREADY_EXISTS && IsFolder(path)) continue;
        CannotCreate(path, error);
    }
    return created.Commit();
}

}  // namespace pellmark::win32
