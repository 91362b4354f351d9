// The install run's machine on Windows: real folders, files, INI files,
// registry keys and shell links through the ANSI Win32 API. What takes a
// change back is the uninstaller's removal (never a tree deletion).
#pragma once

#include <memory>

#include "engine/install/install_machine.h"

namespace pellmark::win32 {

class FileRemover;

class Win32InstallMachine : public install::InstallMachine {
public:
    Win32InstallMachine();
    // Waits for the work files handed to RemoveWorkFile.
    ~Win32InstallMachine() override;

    bool FileExists(const std::string& path) override;
    bool FolderExists(const std::string& path) override;
    std::optional<uint64_t> FileSize(const std::string& path) override;

    std::vector<std::string> CreateFolderPath(const std::string& folder) override;
    void CopyFileOver(const std::string& source, const std::string& dest) override;
    bool CopyFileToNew(const std::string& source, const std::string& dest) override;
    bool RemoveFile(const std::string& path) override;
    // On a thread of its own, started with the first file.
    void RemoveWorkFile(const std::string& path) override;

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

    void SaveShortcut(const install::ShortcutLink& link, const std::string& linkFile) override;

    void ReplaceAtRestart(const std::string& staged, const std::string& dest) override;
    std::optional<std::string> CancelReplaceAtRestart(const std::string& staged, const std::string& dest) override;
    std::optional<uint64_t> FreeSpace(const std::string& folder) override;

    std::optional<install::RegistryData> ReadRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                                          const std::string& name) override;
    void WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                           const install::RegistryData& data) override;

    std::optional<std::string> DiscardFile(const std::string& path) override;
    std::optional<std::string> RemoveEmptyFolder(const std::string& folder) override;
    std::optional<std::string> DeleteIniValue(const std::string& iniFile, const std::string& section,
                                              const std::string& key) override;
    std::optional<std::string> DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name) override;
    std::optional<std::string> DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) override;

private:
    std::unique_ptr<FileRemover> workFileRemover_;
};

}  // namespace pellmark::win32
