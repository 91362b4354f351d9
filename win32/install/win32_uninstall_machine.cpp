#include "win32/install/win32_uninstall_machine.h"

#include <windows.h>

#include "engine/core/paths.h"
#include "engine/install/empty_ini.h"
#include "win32/install/registry_writer.h"
#include "win32/install/text_file.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"
#include "win32/setup/registry.h"

namespace pellmark::win32 {

namespace {

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(StripTrailingBackslash(path).c_str()); }

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::optional<std::string> Reason(DWORD error) {
    if (error == ERROR_SUCCESS || IsGone(error)) return std::nullopt;
    return SystemErrorText(error);
}

// The key path with empty components dropped ("A\\B\" -> "A\B"), and how
// many components it has.
struct KeyPath {
    std::string text;
    size_t depth = 0;
};

KeyPath NormalisedKeyPath(const std::string& keyPath) {
    KeyPath result;
    size_t start = 0;
    while (start <= keyPath.size()) {
        size_t end = keyPath.find('\\', start);
        if (end == std::string::npos) end = keyPath.size();
        if (end > start) {
            if (!result.text.empty()) result.text += '\\';
            result.text += keyPath.substr(start, end - start);
            ++result.depth;
        }
        start = end + 1;
    }
    return result;
}

// Opens a key below the root; an empty path (the root itself) never opens.
LONG OpenKey(setup::RegistryRoot root, const KeyPath& path, REGSAM access, RegistryKey& key) {
    if (path.depth == 0) return ERROR_BADKEY;
    HKEY opened = nullptr;
    const LONG rc = RegOpenKeyExA(RootKeyOf(root).handle, path.text.c_str(), 0, access, &opened);
    if (rc == ERROR_SUCCESS) key.Reset(opened);
    return rc;
}

// Sub-keys and values of an open key; nullopt when the query fails.
std::optional<DWORD> EntryCount(HKEY key) {
    DWORD subKeys = 0, values = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    return subKeys + values;
}

}  // namespace

bool Win32UninstallMachine::FileExists(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32UninstallMachine::FolderExists(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> Win32UninstallMachine::ReadTextFile(const std::string& path) {
    return ReadWholeFile(path);
}

std::optional<std::string> Win32UninstallMachine::RemoveFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Reason(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SystemErrorText(ERROR_ACCESS_DENIED);
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return LastErrorText();
    if (DeleteFileA(path.c_str())) return std::nullopt;
    const DWORD error = GetLastError();
    // A file that stays keeps its attribute: a failed removal changes nothing.
    if (readOnly) SetFileAttributesA(path.c_str(), attributes);
    return Reason(error);
}

bool Win32UninstallMachine::FolderIsEmpty(const std::string& folder) {
    if (!FolderExists(folder)) return false;
    WIN32_FIND_DATAA found;
    const UniqueFind search(FindFirstFileA((IncludeTrailingBackslash(folder) + "*").c_str(), &found));
    if (!search) return false;  // unreadable: not known to be empty
    bool empty = true;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") empty = false;
    } while (empty && FindNextFileA(search.Get(), &found));
    return empty;
}

std::optional<std::string> Win32UninstallMachine::RemoveEmptyFolder(const std::string& folder) {
    const DWORD attributes = AttributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) return Reason(GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return SystemErrorText(ERROR_DIRECTORY);
    if (IsRootPath(folder)) return SystemErrorText(ERROR_ACCESS_DENIED);
    if (!FolderIsEmpty(folder)) return SystemErrorText(ERROR_DIR_NOT_EMPTY);
    if (RemoveDirectoryA(StripTrailingBackslash(folder).c_str())) return std::nullopt;
    return Reason(GetLastError());
}

std::optional<std::string> Win32UninstallMachine::DeleteIniValue(const std::string& iniFile,
                                                                 const std::string& section,
                                                                 const std::string& key) {
    // Deleting from a missing file would create it.
    if (!FileExists(iniFile)) return std::nullopt;
    // The key is never NULL here: a NULL key would delete the whole section.
    SetLastError(ERROR_SUCCESS);
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, iniFile.c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS) return Reason(error);
    }
    // Flush the profile cache so the file on disk no longer holds the value.
    // (This call always returns FALSE.)
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, iniFile.c_str());
    return std::nullopt;
}

bool Win32UninstallMachine::IniFileIsEmpty(const std::string& iniFile) {
    const std::optional<std::string> text = ReadWholeFile(iniFile);
    return text && install::IniTextIsEmpty(*text);
}

bool Win32UninstallMachine::RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) {
    RegistryKey key;
    return OpenKey(root, NormalisedKeyPath(keyPath), KEY_READ, key) == ERROR_SUCCESS;
}

setup::RegistryValue Win32UninstallMachine::ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                              const std::string& name) {
    return Win32Registry().Read(root, keyPath, name);
}

std::optional<std::string> Win32UninstallMachine::DeleteRegistryValue(setup::RegistryRoot root,
                                                                      const std::string& keyPath,
                                                                      const std::string& name) {
    RegistryKey key;
    const LONG rc = OpenKey(root, NormalisedKeyPath(keyPath), KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return Reason(static_cast<DWORD>(rc));
    return Reason(static_cast<DWORD>(RegDeleteValueA(key.Get(), name.c_str())));
}

bool Win32UninstallMachine::RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) {
    RegistryKey key;
    if (OpenKey(root, NormalisedKeyPath(keyPath), KEY_READ, key) != ERROR_SUCCESS) return false;
    return EntryCount(key.Get()) == DWORD{0};
}

std::optional<std::string> Win32UninstallMachine::DeleteEmptyRegistryKey(setup::RegistryRoot root,
                                                                         const std::string& keyPath) {
    const KeyPath path = NormalisedKeyPath(keyPath);
    RegistryKey key;
    const LONG rc = OpenKey(root, path, KEY_READ, key);
    if (rc != ERROR_SUCCESS) return Reason(static_cast<DWORD>(rc));
    const std::optional<DWORD> entries = EntryCount(key.Get());
    if (!entries) return SystemErrorText(ERROR_ACCESS_DENIED);
    if (*entries != 0) return SystemErrorText(ERROR_DIR_NOT_EMPTY);
    key.Reset();
    return Reason(static_cast<DWORD>(RegDeleteKeyA(RootKeyOf(root).handle, path.text.c_str())));
}

std::optional<std::string> Win32UninstallMachine::DeleteRegistryKeyTree(setup::RegistryRoot root,
                                                                        const std::string& keyPath) {
    const KeyPath path = NormalisedKeyPath(keyPath);
    // A root or a first-level key ("Software") is never deleted whole.
    if (path.depth < 2) return SystemErrorText(ERROR_ACCESS_DENIED);
    return Reason(static_cast<DWORD>(RegDeleteTreeA(RootKeyOf(root).handle, path.text.c_str())));
}

}  // namespace pellmark::win32
