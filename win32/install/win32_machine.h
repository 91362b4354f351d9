// What both runs do to the machine on Windows, done once for both: files,
// folders, INI values and registry keys through the ANSI Win32 API. Every
// change throws pellmark::Exception naming the thing, with the system's text
// as its cause; nothing here deletes a folder tree. Win32InstallMachine and
// Win32UninstallMachine add what only one of the runs does.
#pragma once

#include "engine/install/machine.h"

namespace pellmark::win32 {

class Win32Machine : public virtual install::Machine {
public:
    bool FileExists(const std::string& path) const override;
    bool FolderExists(const std::string& path) const override;
    bool FolderIsEmpty(const std::string& folder) const override;
    std::optional<std::string> ReadTextFile(const std::string& path) const override;
    bool IniFileIsEmpty(const std::string& iniFile) const override;

    bool RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const override;
    setup::RegistryValue ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) const override;
    bool RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const override;
    std::optional<std::string> ReadIniValue(const std::string& iniFile, const std::string& section,
                                            const std::string& key) const override;
    std::optional<install::RegistryData> ReadRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                                          const std::string& name) const override;

    void RemoveFile(const std::string& path) override;
    void RemoveEmptyFolder(const std::string& folder) override;
    void DeleteIniValue(const std::string& iniFile, const std::string& section, const std::string& key) override;
    void DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath, const std::string& name) override;
    void WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                       const std::string& value) override;
    void WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                           const install::RegistryData& data) override;
    void DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) override;
};

}  // namespace pellmark::win32
