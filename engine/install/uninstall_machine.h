// Everything the uninstall run does to the machine goes through this seam:
// the Win32 side (win32/install) does it for real, tests use a table in
// memory. Removals answer nullopt when the thing is gone (or was never
// there) and the system's reason otherwise; nothing here removes a folder
// or a key that still holds something.
#pragma once

#include <optional>
#include <string>

#include "engine/setup/registry_source.h"

namespace pellmark::install {

class UninstallMachine {
public:
    virtual ~UninstallMachine() = default;

    virtual bool FileExists(const std::string& path) = 0;
    virtual bool FolderExists(const std::string& path) = 0;
    // The whole text of a file, nullopt when it cannot be read.
    virtual std::optional<std::string> ReadTextFile(const std::string& path) = 0;

    // A read-only file is removed too (its attribute cleared first).
    virtual std::optional<std::string> RemoveFile(const std::string& path) = 0;
    // True when the folder exists and holds no file and no folder.
    virtual bool FolderIsEmpty(const std::string& folder) = 0;
    // Removes the folder only when it is empty.
    virtual std::optional<std::string> RemoveEmptyFolder(const std::string& folder) = 0;

    // INI files through the profile functions; iniFile is a full path.
    virtual std::optional<std::string> DeleteIniValue(const std::string& iniFile, const std::string& section,
                                                      const std::string& key) = 0;
    // True when no section of the file holds an entry (blank lines and
    // empty section headers aside).
    virtual bool IniFileIsEmpty(const std::string& iniFile) = 0;

    // Registry: keyPath below the root, no leading "\".
    virtual bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) = 0;
    virtual setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name) = 0;
    virtual std::optional<std::string> DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                           const std::string& name) = 0;
    // True when the key exists and holds no value and no sub-key.
    virtual bool RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) = 0;
    virtual std::optional<std::string> DeleteEmptyRegistryKey(setup::RegistryRoot root,
                                                              const std::string& keyPath) = 0;
    // The uninstall entry alone is deleted whole.
    virtual std::optional<std::string> DeleteRegistryKeyTree(setup::RegistryRoot root,
                                                             const std::string& keyPath) = 0;
};

}  // namespace pellmark::install
