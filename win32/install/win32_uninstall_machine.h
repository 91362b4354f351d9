// The uninstall run's machine on Windows: files, folders, INI values and
// registry keys removed through the ANSI Win32 API. Nothing here deletes a
// folder tree; the only tree deletion is of a registry key at least two
// levels below its root (the uninstall entry).
#pragma once

#include "engine/install/uninstall_machine.h"

namespace pellmark::win32 {

class Win32UninstallMachine : public install::UninstallMachine {
public:
    bool FileExists(const std::string& path) override;
    bool FolderExists(const std::string& path) override;
    std::optional<std::string> ReadTextFile(const std::string& path) override;

    std::optional<std::string> RemoveFile(const std::string& path) override;
    bool FolderIsEmpty(const std::string& folder) override;
    std::optional<std::string> RemoveEmptyFolder(const std::string& folder) override;

    std::optional<std::string> DeleteIniValue(const std::string& iniFile, const std::string& section,
                                              const std::string& key) override;
    bool IniFileIsEmpty(const std::string& iniFile) override;

    bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) override;
    setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) override;
    std::optional<std::string> DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name) override;
    bool RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) override;
    std::optional<std::string> DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) override;
    std::optional<std::string> DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) override;
};

}  // namespace pellmark::win32
