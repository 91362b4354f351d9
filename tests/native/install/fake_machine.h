// A machine in memory for the install run's tests: files, folders, INI
// values, registry keys and values and saved shortcuts in tables, names
// compared without regard to case as Windows does, and faults on demand.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/install/install_machine.h"

namespace pellmark::install::testing {

// Orders names as Windows compares them: ASCII letters without regard to case.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using NameSet = std::set<std::string, CaseLess>;
template <class T>
using NameMap = std::map<std::string, T, CaseLess>;

class FakeMachine : public InstallMachine {
public:
    // The drive C:\ exists; nothing else does.
    FakeMachine();

    // Setting up: a file with its content (its folders made too), a folder,
    // an INI value, a registry string value.
    void AddFile(const std::string& path, const std::string& content);
    void AddFolder(const std::string& folder);
    void SetIni(const std::string& iniFile, const std::string& section, const std::string& key,
                const std::string& value);
    void SetRegistry(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                     const std::string& value);

    // Looking back.
    std::optional<std::string> Content(const std::string& path) const;
    std::optional<uint32_t> RegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                          const std::string& name) const;
    const NameSet& Folders() const { return folders_; }
    const NameMap<ShortcutLink>& Shortcuts() const { return shortcuts_; }
    const std::vector<std::string>& Removed() const { return removed_; }

    // Faults: each names the full path (or "HKEY_...\key") whose change fails.
    NameSet failCopyTo;     // CopyFileOver onto this destination
    NameSet failFolders;    // creating this folder (ending with "\")
    NameSet failWrites;     // WriteTextFile of this file
    NameSet failShortcuts;  // SaveShortcut at this .lnk file
    NameSet failIniFiles;   // WriteIniValue into this INI file
    NameSet failRegistry;   // any value write into this key

    bool FileExists(const std::string& path) override;
    bool FolderExists(const std::string& path) override;
    std::optional<uint64_t> FileSize(const std::string& path) override;
    std::vector<std::string> CreateFolderPath(const std::string& folder) override;
    void CopyFileOver(const std::string& source, const std::string& dest) override;
    bool RemoveFile(const std::string& path) override;
    std::optional<std::string> ReadTextFile(const std::string& path) override;
    void WriteTextFile(const std::string& path, const std::string& text) override;
    std::optional<std::string> ReadIniValue(const std::string& iniFile, const std::string& section,
                                            const std::string& key) override;
    void WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                       const std::string& value) override;
    bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) override;
    setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) override;
    std::vector<std::string> WriteRegistryString(setup::RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name, const std::string& value) override;
    std::vector<std::string> WriteRegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                const std::string& name, uint32_t value) override;
    void SaveShortcut(const ShortcutLink& link, const std::string& linkFile) override;

private:
    struct StoredValue {
        bool isNumber = false;
        std::string text;
        uint32_t number = 0;
    };
    // "HKEY_LOCAL_MACHINE\Software\Acme": root and path in one name.
    static std::string KeyName(setup::RegistryRoot root, const std::string& keyPath);
    // The file's folder must exist for a file to be made there.
    void RequireFolderOf(const std::string& path) const;
    std::vector<std::string> CreateKeys(setup::RegistryRoot root, const std::string& keyPath);
    const StoredValue* FindValue(setup::RegistryRoot root, const std::string& keyPath,
                                 const std::string& name) const;

    NameMap<std::string> files_;
    NameSet folders_;
    NameMap<std::string> ini_;  // "file|section|key" -> value
    NameSet keys_;              // KeyName of every key
    NameMap<StoredValue> values_;  // KeyName + "|" + value name
    NameMap<ShortcutLink> shortcuts_;
    std::vector<std::string> removed_;
};

}  // namespace pellmark::install::testing
