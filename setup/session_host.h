// The setup session's view of Windows: install.cfg through the profile
// functions, the real install and uninstall machines, the shell and machine
// folders, the follow-up programs, the launch, the restart, the work folder
// and the silent removal copy's report to its original.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "engine/session/session.h"
#include "win32/setup/registry.h"

namespace pellmark::setupexe {

struct SessionHostOptions {
    // No box of the shell's for a program that cannot be launched (the silent
    // run): the failure comes back for the log instead.
    bool quiet = false;
    HWND owner = nullptr;  // the window the shell's boxes belong to
    // The silent removal copy: the original that waits for the result, and
    // the value of the original's handle the result goes to.
    uint32_t originalProcessId = 0;
    std::optional<uint32_t> resultHandle;
};

class Win32SessionHost : public session::SessionHost {
public:
    explicit Win32SessionHost(SessionHostOptions options = {}) : options_(options) {}

    std::unique_ptr<setup::IniSource> OpenIni(const std::string& path) override;
    std::optional<std::string> ReadWholeFile(const std::string& path) override;
    std::unique_ptr<install::InstallMachine> MakeInstallMachine() override;
    std::unique_ptr<install::UninstallMachine> MakeUninstallMachine() override;
    std::string WindowsDir() override;
    install::ShortcutFolders ShellFolders() override;
    setup::MachineFolders OwnFolders() override;
    const setup::RegistrySource& Registry() override { return registry_; }
    std::string LongFormOfFolder(const std::string& folder) override;
    ProgramRun RunProgramAndWait(const std::string& program) override;
    std::optional<std::string> LaunchProgram(const std::string& program) override;
    std::optional<std::string> RestartWindows() override;
    void RemoveWorkFolder(const std::string& workDir) override;
    bool FolderHoldsOnly(const std::string& folder, const std::string& name) override;
    bool ReportRemovalResult(int exitCode) override;
    void Checkpoint(std::string_view point) override;
    std::unique_ptr<session::RunFolder> CreateRunFolder() override;
    std::vector<session::EndedRun> EndedRuns() override;
    RunIdentity CurrentRun() override;
    text::ProcessCodePages CodePages() override;
    bool RunHasEnded(const RunIdentity& run) override;

private:
    SessionHostOptions options_;
    win32::Win32Registry registry_;
};

}  // namespace pellmark::setupexe
