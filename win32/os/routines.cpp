#include "win32/os/routines.h"

#include <shellapi.h>

#include <vector>

#include "engine/core/paths.h"
#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {

std::string GetWindowsDir() {
    char buffer[MAX_PATH + 1] = {};
    const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    // A result that does not fit gives the needed size instead of a length, and is turned into an
    // empty string here.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

namespace {

const char* ShellFolderValueName(ShellFolderKind kind) {
    switch (kind) {
        case ShellFolderKind::Desktop: return "Desktop";
        case ShellFolderKind::Programs: return "Programs";
        case ShellFolderKind::StartMenu: return "Start Menu";
        case ShellFolderKind::Startup: return "Startup";
    }
    return "Desktop";
}

std::string DefaultShellFolder(ShellFolderKind kind) {
    // The registry value names are flat, but two of the folders are nested on disk. With Windows
    // in C:\Windows, Programs becomes C:\Windows\Start Menu\Programs\.
    const char* name = ShellFolderValueName(kind);
    if (kind == ShellFolderKind::Programs) name = "Start Menu\\Programs";
    if (kind == ShellFolderKind::Startup) name = "Start Menu\\Programs\\StartUp";
    return GetWindowsDir() + "\\" + name + "\\";
}

// Reads a REG_SZ or REG_EXPAND_SZ value; false when it is missing or empty.
bool ReadStringValue(HKEY key, const char* name, std::string& value) {
    DWORD type = 0, size = 0;
    // This first call only asks for type and size. A size of 1 is the terminator alone, so it
    // counts as empty.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size <= 1)
        return false;
    // Registry strings may be stored without a terminator; the extra zero byte ends the text in
    // any case.
    std::vector<char> data(size + 1, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    value.assign(data.data());
    if (type == REG_EXPAND_SZ) {
        char expanded[MAX_PATH * 2] = {};
        const DWORD n = ExpandEnvironmentStringsA(value.c_str(), expanded, sizeof expanded);
        // Here n counts the terminator, so n equal to the buffer size still fits. If expansion
        // fails or is too long, the unexpanded text is kept.
        if (n > 0 && n <= sizeof expanded) value.assign(expanded);
    }
    return !value.empty();
}

}  // namespace

std::string ShellFolderPath(ShellFolderKind kind) {
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, key.Out()) != ERROR_SUCCESS)
        return DefaultShellFolder(kind);
    std::string value;
    const bool found = ReadStringValue(key.Get(), ShellFolderValueName(kind), value);
    // A missing value would otherwise give "\" alone: shortcuts in a drive root.
    return found ? IncludeTrailingBackslash(value) : DefaultShellFolder(kind);
}

int SmallIconIndex(const std::string& path) {
    SHFILEINFOA info = {};
    const DWORD_PTR ok = SHGetFileInfoA(path.c_str(), 0, &info, sizeof info,
                                        SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_SMALLICON);
    return ok ? info.iIcon : 0;
}

int RunAndWait(const std::string& commandLine, WORD showCommand) {
    if (commandLine.size() > kMaxCommandLine) return -1;
    char buffer[kMaxCommandLine + 1] = {};
    commandLine.copy(buffer, commandLine.size());

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, buffer, nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                        &process))
        return -1;
    const UniqueHandle thread(process.hThread);
    const UniqueHandle child(process.hProcess);
    WaitForSingleObject(child.Get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.Get(), &code);
    return static_cast<int>(code);
}

std::string RunningProgramPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A cut path fills the whole buffer; a failure gives 0.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void DeleteMatchingFiles(const std::string& folder, const std::string& mask) {
    WIN32_FIND_DATAA found;
    const UniqueFind search(FindFirstFileA((folder + mask).c_str(), &found));
    if (!search) return;
    do {
        DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(search.Get(), &found));
}

}  // namespace pellmark::win32
