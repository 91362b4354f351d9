#include "win32/setup/ended_runs.h"

#include <windows.h>

#include "engine/core/paths.h"
#include "engine/core/run_marker.h"
#include "win32/os/routines.h"
#include "win32/os/run_identity.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {
namespace {

std::string LongPath(const std::string& path) {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    return length == 0 || length > MAX_PATH ? path : std::string(buffer, length);
}

// The marker's text as it lies there; nullopt without a marker file. A file
// far larger than a marker reads as "" (no marker parses from it).
std::optional<std::string> MarkerText(const std::string& folder) {
    const std::string path = folder + kRunMarkerName;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return "";
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return "";
    char buffer[1024];
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) || read == sizeof buffer) return "";
    return std::string(buffer, read);
}

std::string Why(DWORD error, const std::string& path) { return path + ": " + SystemErrorText(error); }

// The folder held open as it is until the hold ends: no link (a junction is
// never followed), and while held it cannot be renamed away or swapped for
// one by anyone else who can write to the Temp folder. Invalid, with why,
// when it cannot be held so.
UniqueFile HoldFolder(const std::string& path, std::string& why) {
    UniqueFile folder(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) {
        why = Why(GetLastError(), path);
        return folder;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.Get(), &info)) {
        why = Why(GetLastError(), path);
        folder.Reset();
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
               !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = path + ": not a plain folder (a link is never followed)";
        folder.Reset();
    }
    return folder;
}

// Everything in a held folder, its marker aside when asked: files, links
// (removed as links) and folder trees, each folder held while it is
// emptied. The current folder is never changed: the run has yet to read its
// medium from there.
std::optional<std::string> RemoveContents(const std::string& folder, bool keepMarker) {
    WIN32_FIND_DATAA found{};
    UniqueFind search(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!search) return std::nullopt;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (keepMarker && lstrcmpiA(name.c_str(), kRunMarkerName) == 0) continue;
        const std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (!DeleteFileA(path.c_str())) return Why(GetLastError(), path);
            continue;
        }
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            std::string why;
            UniqueFile held = HoldFolder(path, why);
            if (!held) return why;
            if (auto failure = RemoveContents(path, false)) return failure;
        }
        if (!RemoveDirectoryA(path.c_str())) return Why(GetLastError(), path);
    } while (FindNextFileA(search.Get(), &found));
    return std::nullopt;
}

}  // namespace

std::vector<std::string> RunTempFolders() {
    std::vector<std::string> folders;
    const auto add = [&folders](const std::string& folder) {
        if (folder.empty()) return;
        const std::string whole = IncludeTrailingBackslash(LongPath(folder));
        for (const std::string& known : folders)
            if (SamePath(known, whole)) return;
        folders.push_back(whole);
    };
    add(IncludeTrailingBackslash(GetWindowsDir()) + "Temp");
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length > 0 && length <= MAX_PATH) add(std::string(buffer, length));
    return folders;
}

std::optional<std::string> RemoveMarkedFolder(const std::string& folderArg) {
    const std::string folder = StripTrailingBackslash(folderArg);
    std::string why;
    UniqueFile held = HoldFolder(folder, why);
    if (!held) return why;
    if (auto failure = RemoveContents(folder, true)) return failure;
    const std::string marker = folder + "\\" + kRunMarkerName;
    SetFileAttributesA(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(marker.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return Why(GetLastError(), marker);
    held.Reset();
    if (!RemoveDirectoryA(folder.c_str())) return Why(GetLastError(), folder + "\\");
    return std::nullopt;
}

std::vector<ClearedLeftover> ClearUpEndedRuns(const std::string& tempFolderArg) {
    const std::string tempFolder = IncludeTrailingBackslash(tempFolderArg);
    std::vector<setup::TempEntry> entries;
    WIN32_FIND_DATAA found{};
    {
        UniqueFind search(FindFirstFileA((tempFolder + "*").c_str(), &found));
        if (search) {
            do {
                setup::TempEntry entry;
                entry.name = found.cFileName;
                entry.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                entry.reparsePoint = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                // Only what is named like ours is looked into, and never through a link.
                if (!entry.folder || entry.reparsePoint || !setup::LeftoverKindOfName(entry.name)) continue;
                entry.marker = MarkerText(tempFolder + entry.name + "\\");
                entries.push_back(std::move(entry));
            } while (FindNextFileA(search.Get(), &found));
        }
    }
    std::vector<ClearedLeftover> cleared;
    for (const setup::Leftover& leftover : setup::LeftoversToRemove(entries, RunHasEnded)) {
        const std::string folder = tempFolder + leftover.name + "\\";
        cleared.push_back({leftover.kind, folder, RemoveMarkedFolder(folder)});
    }
    return cleared;
}

}  // namespace pellmark::win32
