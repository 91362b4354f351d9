#include "win32/os/deltree.h"

#include "engine/core/paths.h"
#include "engine/fs/files.h"
#include "win32/os/routines.h"
#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {

TMPDelTree::TMPDelTree()
    : ShowMessage([](const std::string& text) {
          MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR);
      }) {}

bool TMPDelTree::Execute() {
    errorReported_ = false;
    // Step out of the tree in case the current folder lies inside it.
    char current[MAX_PATH * 2] = {};
    if (GetCurrentDirectoryA(sizeof current, current) > 0)
        SetCurrentDirectoryA((std::string(current) + "\\..").c_str());

    Path = StripTrailingBackslash(Path);
    if (!files::FolderExists(Path)) {
        ReportError("The directory %s doesn't exist", Path);
        return true;
    }
    if (IsProtected(Path)) {
        ReportError("Cannot delete directory %s", Path);
        return false;
    }
    return DeleteFolderTree(Path);
}

bool TMPDelTree::IsProtected(const std::string& path) const {
    // "C:" alone is C's current folder to the system but the whole drive to
    // the listing below ("C:" + "\*.*"), so the text as given is checked too.
    const std::string full = files::FullPath(path);
    if (IsRootPath(path) || IsRootPath(full)) return true;
    const std::string windows = GetWindowsDir();
    for (const char* sub : {"", "\\System", "\\System32", "\\Fonts"})
        if (SamePath(full, windows + sub)) return true;
    return false;
}

bool TMPDelTree::DeleteFolderTree(const std::string& folderArg) {
    const std::string folder = folderArg + "\\";
    bool result = true;
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((folder + "*.*").c_str(), &found));
    if (search) {
        do {
            const std::string name = found.cFileName;
            const std::string full = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (name == "." || name == "..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    // A junction or folder link: remove the link, never what it points to.
                    SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    result = RemoveDirectoryA(full.c_str()) != 0;
                } else {
                    result = DeleteFolderTree(full);
                }
                continue;
            }
            if (OnProcessFile) {
                bool cancel = false;
                OnProcessFile(*this, full, found, cancel);
                if (cancel) {
                    ReportError("DelTree aborted by user !", "");
                    return false;
                }
            }
            // Only a read-only file refuses to go; asking every file costs a
            // round to the file system each.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileA(full.c_str())) {
                ReportError("Cannot delete file %s", full);
                return false;
            }
            result = true;
        } while (FindNextFileA(search.Get(), &found));
        search.Reset();  // the listing is closed before its folder goes
    }
    if (!SetFileAttributesA(folderArg.c_str(), FILE_ATTRIBUTE_NORMAL) ||
        !RemoveDirectoryA(folderArg.c_str())) {
        ReportError("Cannot delete directory %s", folderArg);
        return false;
    }
    return result;
}

void TMPDelTree::ReportError(const char* format, const std::string& path) {
    if (Verbose && !errorReported_ && ShowMessage) {
        std::string text = format;
        const auto p = text.find("%s");
        if (p != std::string::npos) text.replace(p, 2, path);
        ShowMessage(text);
    }
    // Set even when nothing was shown, so later errors of the run stay silent too.
    errorReported_ = true;
}

}  // namespace pellmark::win32
