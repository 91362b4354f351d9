#include "win32/setup/machine_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "engine/core/exception.h"
#include "engine/setup/leftovers.h"
#include "engine/setup/work_folder.h"
#include "win32/os/private_folder.h"
#include "win32/os/routines.h"
#include "win32/os/run_identity.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

namespace {

// A folder the shell cannot name, or names with empty text, is skipped. Nothing checks for
// duplicates.
void AddShellFolder(std::vector<std::string>& folders, int csidl) {
    char path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
        folders.emplace_back(path);
}

}  // namespace

setup::MachineFolders QueryMachineFolders() {
    setup::MachineFolders machine;
    machine.windowsDir = GetWindowsDir();
    // The first three characters are the drive root: "C:\Windows" gives "C:\" and so "C:\Program
    // Files". The entry is added without asking the disk.
    machine.programFiles.push_back(machine.windowsDir.substr(0, 3) + "Program Files");
    AddShellFolder(machine.programFiles, CSIDL_PROGRAM_FILES);
    AddShellFolder(machine.programFiles, CSIDL_PROGRAM_FILESX86);
    for (auto kind : {ShellFolderKind::Desktop, ShellFolderKind::StartMenu, ShellFolderKind::Programs,
                      ShellFolderKind::Startup})
        machine.shellFolders.push_back(ShellFolderPath(kind));
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_PROGRAMS, CSIDL_STARTUP,
                      CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,
                      CSIDL_COMMON_STARTUP})
        AddShellFolder(machine.shellFolders, csidl);
    return machine;
}

std::string LongFormOfFolder(const std::string& folder) {
    std::string existing = folder;
    while (!existing.empty() && existing.back() == '\\') existing.pop_back();
    while (!existing.empty()) {
        char buffer[MAX_PATH * 4];
        const DWORD length = GetLongPathNameA(existing.c_str(), buffer, sizeof buffer);
        // A length not below the buffer size is the size needed, not a result. The substr restores
        // exactly what was cut: if only "C:\PROGRA~1" of "C:\PROGRA~1\New\" exists, "\New\" is
        // appended to its long form.
        if (length > 0 && length < sizeof buffer) return std::string(buffer, length) + folder.substr(existing.size());
        const size_t cut = existing.find_last_of('\\');
        if (cut == std::string::npos) break;
        existing.erase(cut);
    }
    return folder;
}

std::string SpelledAsOnDisk(const std::string& path) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return path;
    std::string spelled = path.substr(0, 3);
    size_t at = 3;
    while (at < path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        if (!part.empty() && part != "." && part != ".." && part.find_first_of("*?") == std::string::npos) {
            WIN32_FIND_DATAA found = {};
            // The listing is closed at once: only what it found is used.
            if (UniqueFind(FindFirstFileA((spelled + part).c_str(), &found))) {
                // A short (8.3) name finds the long one: only the case is taken.
                if (lstrcmpiA(found.cFileName, part.c_str()) == 0) part = found.cFileName;
            }
        }
        spelled += part;
        if (end < path.size()) spelled += '\\';
        at = end + 1;
    }
    return spelled;
}

std::string CreateWorkFolder(const std::string& tempFolder) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const setup::TimeOfDay time = {now.wHour, now.wMinute, now.wSecond};
    // Creating is the test: a name is taken when the folder already exists.
    // The folder is private: programs the run starts from it later, perhaps
    // elevated, are the ones it expanded, not ones another user put there.
    // The marker goes in first: a later start removes the folder only by
    // what it says (this run has ended), so nothing of a killed run piles up.
    const auto folder = setup::ChooseWorkFolder(SpelledAsOnDisk(tempFolder), time, [](const std::string& candidate) {
        if (CreatePrivateFolder(candidate)) {
            if (WriteRunMarker(candidate, setup::kWorkMarkerKind)) return false;
            const DWORD error = GetLastError();
            RemoveDirectoryA(candidate.c_str());
            throw WithContext(Exception("Cannot create the work folder"), candidate, SystemErrorText(error));
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS) return true;
        throw WithContext(Exception("Cannot create the work folder"), candidate, SystemErrorText(error));
    });
    if (!folder) throw WithContext(Exception("Cannot create the work folder"), tempFolder, "every name is taken");
    return *folder;
}

}  // namespace pellmark::win32
