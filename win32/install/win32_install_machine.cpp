#include "win32/install/win32_install_machine.h"

#include <windows.h>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "win32/install/folder_path.h"
#include "win32/install/registry_writer.h"
#include "win32/install/shell_link.h"
#include "win32/install/text_file.h"
#include "win32/os/file_utils.h"
#include "win32/os/system_error.h"
#include "win32/setup/profile_ini.h"
#include "win32/setup/registry.h"

namespace pellmark::win32 {

namespace {

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(StripTrailingBackslash(path).c_str()); }

}  // namespace

bool Win32InstallMachine::FileExists(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32InstallMachine::FolderExists(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<uint64_t> Win32InstallMachine::FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::string> Win32InstallMachine::CreateFolderPath(const std::string& folder) {
    return CreateFolders(folder);
}

void Win32InstallMachine::CopyFileOver(const std::string& source, const std::string& dest) {
    // CopyFileTo would copy into a folder standing at dest; here dest is the file.
    // A read-only file stays as it is (Wine would let the move below replace it).
    const DWORD attributes = AttributesOf(dest);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw WithContext(EFCreateError("Cannot create file " + dest), dest, SystemErrorText(ERROR_ACCESS_DENIED));
    // The copy goes to a new file beside dest and replaces it only when whole:
    // a full disk or a broken source never costs the earlier version.
    const std::string fresh = dest + ".pellmark-new";
    try {
        CopyFileTo(source, fresh);
    } catch (const Exception& error) {
        DeleteFileA(fresh.c_str());
        if (dynamic_cast<const EFOpenError*>(&error)) throw;
        throw WithContext(EFCreateError("Cannot create file " + dest), dest, error.Cause());
    }
    if (!MoveFileExA(fresh.c_str(), dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string cause = LastErrorText();
        DeleteFileA(fresh.c_str());
        throw WithContext(EFCreateError("Cannot create file " + dest), dest, cause);
    }
}

bool Win32InstallMachine::RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

std::optional<std::string> Win32InstallMachine::ReadTextFile(const std::string& path) { return ReadWholeFile(path); }

void Win32InstallMachine::WriteTextFile(const std::string& path, const std::string& text) {
    ReplaceWholeFile(path, text);
}

std::optional<std::string> Win32InstallMachine::ReadIniValue(const std::string& iniFile, const std::string& section,
                                                             const std::string& key) {
    return ProfileIni(iniFile).Value(section, key);
}

void Win32InstallMachine::WriteIniValue(const std::string& iniFile, const std::string& section,
                                        const std::string& key, const std::string& value) {
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), iniFile.c_str()))
        throw WithContext(Exception("Cannot write the INI value " + section + "\\" + key), iniFile, LastErrorText());
    // The profile functions may keep the change in a cache: flush it to the
    // file now, so a value reported written is on disk. (This call always
    // returns FALSE.)
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, iniFile.c_str());
}

bool Win32InstallMachine::RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) {
    return win32::RegistryKeyExists(RootKeyOf(root), keyPath);
}

setup::RegistryValue Win32InstallMachine::ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                            const std::string& name) {
    return Win32Registry().Read(root, keyPath, name);
}

std::vector<std::string> Win32InstallMachine::WriteRegistryString(setup::RegistryRoot root,
                                                                  const std::string& keyPath,
                                                                  const std::string& name,
                                                                  const std::string& value) {
    return WriteStringValue(RootKeyOf(root), keyPath, name, value);
}

std::vector<std::string> Win32InstallMachine::WriteRegistryDword(setup::RegistryRoot root,
                                                                 const std::string& keyPath,
                                                                 const std::string& name, uint32_t value) {
    return WriteDwordValue(RootKeyOf(root), keyPath, name, value);
}

void Win32InstallMachine::SaveShortcut(const install::ShortcutLink& link, const std::string& linkFile) {
    SaveShellLink(link, linkFile);
}

}  // namespace pellmark::win32
