// Everything the install run does to the machine goes through this seam:
// the Win32 side (win32/install) does it for real, tests use a table in
// memory with faults on demand. Each change reports what was there before,
// so the run can record it in its journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/install/install_plan.h"
#include "engine/setup/registry_source.h"

namespace pellmark::install {

class InstallMachine {
public:
    virtual ~InstallMachine() = default;

    virtual bool FileExists(const std::string& path) = 0;
    virtual bool FolderExists(const std::string& path) = 0;
    virtual std::optional<uint64_t> FileSize(const std::string& path) = 0;

    // Creates the folder (with or without its trailing "\") and every missing
    // parent; returns the folders it created, outermost first, each ending
    // with "\". Throws pellmark::Exception naming the folder when it cannot.
    virtual std::vector<std::string> CreateFolderPath(const std::string& folder) = 0;

    // Copies source onto the file path dest (overwriting). Throws
    // pellmark::Exception (EFOpenError, EFCreateError, EWriteError ...); a
    // copy that fails leaves no partial file at dest.
    virtual void CopyFileOver(const std::string& source, const std::string& dest) = 0;

    // False when the file could not be removed (or was not there).
    virtual bool RemoveFile(const std::string& path) = 0;

    // The whole text of a file, nullopt when it cannot be read.
    virtual std::optional<std::string> ReadTextFile(const std::string& path) = 0;
    // Replaces the file with the text as one whole: a failure throws and
    // leaves the earlier file as it was.
    virtual void WriteTextFile(const std::string& path, const std::string& text) = 0;

    // INI values through the profile functions; iniFile is a full path.
    virtual std::optional<std::string> ReadIniValue(const std::string& iniFile, const std::string& section,
                                                    const std::string& key) = 0;
    // Throws pellmark::Exception naming the file when the value cannot be written.
    virtual void WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                               const std::string& value) = 0;

    // Registry: keyPath below the root, no leading "\".
    virtual bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) = 0;
    virtual setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name) = 0;
    // Creates missing keys and sets a string (REG_SZ) or number (REG_DWORD)
    // value; returns the keys it created, outermost first, as key paths
    // below the root. Throws pellmark::Exception naming the key on failure.
    virtual std::vector<std::string> WriteRegistryString(setup::RegistryRoot root, const std::string& keyPath,
                                                         const std::string& name, const std::string& value) = 0;
    virtual std::vector<std::string> WriteRegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                        const std::string& name, uint32_t value) = 0;

    // Saves a shell link at linkFile (its folder exists). Throws
    // pellmark::Exception naming the file when the link cannot be made or saved.
    virtual void SaveShortcut(const ShortcutLink& link, const std::string& linkFile) = 0;
};

}  // namespace pellmark::install
