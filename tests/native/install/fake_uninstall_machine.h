// A machine in memory for the uninstall run's tests: files, folders, INI
// values and registry keys and values in tables, names compared without
// regard to case as Windows does, and removals that fail on demand. The
// install run works on the same tables through Installer(), so a test can
// install, uninstall and compare the whole machine with how it was.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/install/install_machine.h"
#include "engine/install/uninstall_machine.h"

namespace pellmark::install::testing {

// ASCII letters without regard to case.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using NoCaseSet = std::set<std::string, NoCaseLess>;

class FakeUninstallMachine : public UninstallMachine {
public:
    // The drive C:\ exists; nothing else does.
    FakeUninstallMachine();
    ~FakeUninstallMachine() override;

    // Setting up: a file with its content (its folders made too), a folder,
    // an INI value (the file made too), a registry key, a string value.
    void AddFile(const std::string& path, const std::string& content);
    void AddFolder(const std::string& folder);
    void SetIni(const std::string& iniFile, const std::string& section, const std::string& key,
                const std::string& value);
    void AddKey(setup::RegistryRoot root, const std::string& keyPath);
    void SetRegistry(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                     const std::string& value);
    // A value of any type, as stored (its key made too).
    void SetRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                         const RegistryData& data);

    std::optional<std::string> Content(const std::string& path) const;
    // The folder exists and holds that one entry (a file or a folder) and
    // nothing else, as a listing of the folder would show.
    bool HoldsOnly(const std::string& folder, const std::string& name) const;
    // Every file (with its content), folder, INI value, key and value, one
    // sorted line each; names starting with `leaveOut` are left out.
    std::vector<std::string> Snapshot(const std::string& leaveOut = "") const;

    // The install run's seam over the same tables.
    InstallMachine& Installer();

    // Removals that fail: a file or folder path, an INI file, or
    // "HKEY_...\key" for its values and the key itself; a PutFileBack onto
    // such a file fails too.
    NoCaseSet failRemove;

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
    void DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) override;
    std::optional<std::string> ReadIniValue(const std::string& iniFile, const std::string& section,
                                            const std::string& key) const override;
    std::optional<RegistryData> ReadRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name) const override;
    void WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                       const std::string& value) override;
    void WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                           const RegistryData& data) override;
    void PutFileBack(const std::string& replacement, const std::string& path) override;
    void WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                 const std::string& text) override;

private:
    class InstallSide;
    friend class InstallSide;

    static std::string KeyName(setup::RegistryRoot root, const std::string& keyPath);
    std::vector<std::string> CreateFolders(const std::string& folder);
    std::vector<std::string> CreateKeys(setup::RegistryRoot root, const std::string& keyPath);

    std::map<std::string, std::string, NoCaseLess> files_;
    NoCaseSet folders_;                                  // each ending with "\"
    std::map<std::string, std::string, NoCaseLess> ini_;     // "file|section|key" -> value
    NoCaseSet keys_;                                     // "HKEY_...\path"
    std::map<std::string, RegistryData, NoCaseLess> values_;  // key + "|" + name
    std::unique_ptr<InstallSide> installSide_;
};

}  // namespace pellmark::install::testing
