// A machine in memory for the install run's tests: files, folders, registry
// keys and values and saved shortcuts in tables, INI values in the text of
// their files, names compared without regard to case as Windows does, and
// faults on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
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
    void SetRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                         const RegistryData& data);

    // Looking back.
    std::optional<std::string> Content(const std::string& path) const;
    std::optional<uint32_t> RegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                          const std::string& name) const;
    const NameSet& Folders() const { return folders_; }
    const NameMap<ShortcutLink>& Shortcuts() const { return shortcuts_; }
    const std::vector<std::string>& Removed() const { return removed_; }
    // Moves arranged for the next start of Windows: staged file, destination.
    const std::vector<std::pair<std::string, std::string>>& PendingRenames() const { return pendingRenames_; }
    // Every file (with its content), folder, key, value, shortcut and move
    // at restart, one sorted line each; paths starting with `leaveOut` are left out.
    std::vector<std::string> Snapshot(const std::string& leaveOut = "") const;

    // Faults: each names the full path (or "HKEY_...\key") whose change fails.
    NameSet failCopyTo;     // CopyFileOver onto this destination
    NameSet failFolders;    // creating this folder (ending with "\")
    NameSet failWrites;     // WriteTextFile of this file
    NameSet failShortcuts;  // SaveShortcut at this .lnk file
    NameSet failIniFiles;   // WriteIniValue into this INI file
    NameSet failRegistry;   // any value write into this key
    NameSet inUse;          // CopyFileOver onto this file: held open by another program
    // Held open by another program that lets nobody else read it: not copied
    // from, read, replaced or removed.
    NameSet heldExclusively;
    NameSet failRestartMoves;  // ReplaceAtRestart onto this destination
    NameSet failRestartCancels;  // CancelReplaceAtRestart of this staged file
    NameSet failRemovals;        // removing: this file, folder, INI file or "HKEY_...\key" stays
    // Copies onto these destinations take long: halfway, duringLongCopy runs
    // (a person presses a button) and the copy asks the thread's cancel
    // probe, stopping there as the real copy does (nothing of it left).
    NameSet longCopies;
    std::function<void()> duringLongCopy;
    std::optional<uint64_t> freeBytes;  // FreeSpace's answer for every drive (nullopt: cannot tell)
    mutable std::vector<std::string> freeSpaceAsked;  // the folders FreeSpace was asked about

    bool FileExists(const std::string& path) const override;
    bool FolderExists(const std::string& path) const override;
    bool FolderIsEmpty(const std::string& folder) const override;
    std::optional<std::string> ReadTextFile(const std::string& path) const override;
    bool IniFileIsEmpty(const std::string& iniFile) const override;
    bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const override;
    setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) const override;
    bool RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const override;
    void RemoveFile(const std::string& path) override;
    void RemoveEmptyFolder(const std::string& folder) override;
    void DeleteIniValue(const std::string& iniFile, const std::string& section, const std::string& key) override;
    void DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath, const std::string& name) override;
    void DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) override;

    std::optional<uint64_t> FileSize(const std::string& path) const override;
    std::optional<uint64_t> FreeSpace(const std::string& folder) const override;
    std::vector<std::string> CreateFolderPath(const std::string& folder) override;
    void CopyFileOver(const std::string& source, const std::string& dest) override;
    void ReplaceAtRestart(const std::string& staged, const std::string& dest) override;
    void CancelReplaceAtRestart(const std::string& staged, const std::string& dest) override;
    void WriteTextFile(const std::string& path, const std::string& text) override;
    std::optional<std::string> ReadIniValue(const std::string& iniFile, const std::string& section,
                                            const std::string& key) const override;
    void WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                       const std::string& value) override;
    std::vector<std::string> WriteRegistryString(setup::RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name, const std::string& value) override;
    std::vector<std::string> WriteRegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                const std::string& name, uint32_t value) override;
    std::optional<RegistryData> ReadRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name) const override;
    void WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                           const RegistryData& data) override;
    void SaveShortcut(const ShortcutLink& link, const std::string& linkFile) override;

private:
    // "HKEY_LOCAL_MACHINE\Software\Acme": root and path in one name.
    static std::string KeyName(setup::RegistryRoot root, const std::string& keyPath);
    // The file's folder must exist for a file to be made there.
    void RequireFolderOf(const std::string& path) const;
    std::vector<std::string> CreateKeys(setup::RegistryRoot root, const std::string& keyPath);
    const RegistryData* FindValue(setup::RegistryRoot root, const std::string& keyPath,
                                  const std::string& name) const;
    // The file's INI text with the key set (value) or deleted (nullopt).
    void EditIni(const std::string& iniFile, const std::string& section, const std::string& key,
                 const std::optional<std::string>& value);

    NameMap<std::string> files_;  // INI files hold their text like any other
    NameSet folders_;
    NameSet keys_;                   // KeyName of every key
    NameMap<RegistryData> values_;   // KeyName + "|" + value name
    NameMap<ShortcutLink> shortcuts_;
    std::vector<std::string> removed_;
    std::vector<std::pair<std::string, std::string>> pendingRenames_;
};

}  // namespace pellmark::install::testing
