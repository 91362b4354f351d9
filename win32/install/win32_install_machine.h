// The install run's machine on Windows: what both runs do comes from
// Win32Machine; here the copies, folders made, text files, INI and registry
// values written, shell links and replacements at restart, through the ANSI
// Win32 API.
#pragma once

#include <memory>

#include "engine/install/install_machine.h"
#include "win32/install/win32_machine.h"

namespace pellmark::win32 {

// Declares the Windows implementation of the install run's machine interface, through which the
// run queries, changes and undoes things on the system. Queries answer with a bool or an optional,
// writes throw when they fail, and the undo group at the end returns an optional text that is
// empty on success. The only state kept between calls is the remover for work files, so the other
// operations can be called without preparing the object. FileRemover is merely declared here,
// which keeps its header out of the files that include this one.
class FileRemover;

class Win32InstallMachine : public install::InstallMachine, public Win32Machine {
public:
    // Defined in the .cpp file, like the destructor, because the unique_ptr member needs the
    // complete FileRemover there.
    Win32InstallMachine();
    // Waits for the work files handed to RemoveWorkFile.
    ~Win32InstallMachine() override;

    std::optional<uint64_t> FileSize(const std::string& path) const override;
    std::optional<uint64_t> FreeSpace(const std::string& folder) const override;

    std::vector<std::string> CreateFolderPath(const std::string& folder) override;
    void CopyFileOver(const std::string& source, const std::string& dest) override;
    bool CopyFileToNew(const std::string& source, const std::string& dest) override;
    void ReplaceAtRestart(const std::string& staged, const std::string& dest) override;
    void CancelReplaceAtRestart(const std::string& staged, const std::string& dest) override;
    // On a thread of its own, started with the first file.
    void RemoveWorkFile(const std::string& path) override;

    void WriteTextFile(const std::string& path, const std::string& text) override;
    void FlushFile(const std::string& path) override;


    std::vector<std::string> WriteRegistryString(setup::RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name, const std::string& value) override;
    std::vector<std::string> WriteRegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                const std::string& name, uint32_t value) override;

    void SaveShortcut(const install::ShortcutLink& link, const std::string& linkFile) override;

private:
    // Null until the first RemoveWorkFile call.
    std::unique_ptr<FileRemover> workFileRemover_;
};

}  // namespace pellmark::win32
