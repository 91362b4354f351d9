// What both runs do to the machine's files, folders, INI values and
// registry: one seam, implemented for real by win32/install and in memory by
// the tests. InstallMachine adds what only the install run does (copies,
// shortcuts, values written, replacements at restart), UninstallMachine what
// only the uninstall run does (the uninstall entry deleted whole).
//
// One failure convention across the seam: a query answers without changing
// anything; a change either does what it says or throws pellmark::Exception
// naming the thing (Path()) with the system's reason (Cause()). A removal of
// something that is not there is done. Nothing here removes a folder or a
// key that still holds something, nor a drive, share or registry root.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "engine/core/exception.h"
#include "engine/install/registry_data.h"
#include "engine/setup/registry_source.h"

namespace pellmark::install {

class Machine {
public:
    virtual ~Machine() = default;

    virtual bool FileExists(const std::string& path) const = 0;
    virtual bool FolderExists(const std::string& path) const = 0;
    // True when the folder exists and holds no file and no folder.
    virtual bool FolderIsEmpty(const std::string& folder) const = 0;
    // The whole text of a file, nullopt when it cannot be read.
    virtual std::optional<std::string> ReadTextFile(const std::string& path) const = 0;
    // True when the file can be read and no section of it holds an entry
    // (blank lines and empty section headers aside).
    virtual bool IniFileIsEmpty(const std::string& iniFile) const = 0;

    // Registry: keyPath below the root, no leading "\"; a path without any
    // key (the root itself) names no key.
    virtual bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const = 0;
    virtual setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name) const = 0;
    // True when the key exists and holds no value and no sub-key.
    virtual bool RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const = 0;

    // An INI value as the profile functions read it; nullopt when missing.
    virtual std::optional<std::string> ReadIniValue(const std::string& iniFile, const std::string& section,
                                                    const std::string& key) const = 0;
    // A registry value whole, as stored; nullopt when the key or the value
    // is missing.
    virtual std::optional<RegistryData> ReadRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                                         const std::string& name) const = 0;

    // A read-only file is removed too (its attribute cleared first); one
    // that stays keeps its attribute.
    virtual void RemoveFile(const std::string& path) = 0;
    // Only a folder that holds nothing.
    virtual void RemoveEmptyFolder(const std::string& folder) = 0;
    // INI files through the profile functions; iniFile is a full path. A
    // missing file is not created.
    virtual void DeleteIniValue(const std::string& iniFile, const std::string& section, const std::string& key) = 0;
    virtual void DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath, const std::string& name) = 0;
    // Sets the INI value (the file made when missing); an undo or an
    // uninstall puts an earlier value back with it.
    virtual void WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                               const std::string& value) = 0;
    // Sets a value of an existing key to exactly this type and these bytes
    // (never creates a key).
    virtual void WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                   const RegistryData& data) = 0;
    // Only a key that holds no value and no sub-key.
    virtual void DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) = 0;
};

// Makes the change; nullopt when it was done, else the reason it was not.
// For the steps that list what they could not change and go on.
template <class Change>
std::optional<std::string> FailureOf(Change&& change) {
    try {
        change();
        return std::nullopt;
    } catch (const std::exception& error) {
        return CauseText(error);
    }
}

}  // namespace pellmark::install
