#include "setup/install_request.h"

#include <memory>

#include "engine/session/install_choices.h"
#include "win32/os/routines.h"
#include "win32/setup/machine_folders.h"
#include "win32/setup/registry.h"

namespace pellmark::setupexe {
namespace {

// The machine's folders an install request names, read from Windows.
session::InstallMachineFolders ThisMachinesFolders() {
    session::InstallMachineFolders machine;
    machine.windowsDir = win32::GetWindowsDir();
    machine.shell.desktop = win32::ShellFolderPath(win32::ShellFolderKind::Desktop);
    machine.shell.programs = win32::ShellFolderPath(win32::ShellFolderKind::Programs);
    machine.shell.startMenu = win32::ShellFolderPath(win32::ShellFolderKind::StartMenu);
    machine.shell.quickLaunch = install::QuickLaunchFolder(machine.windowsDir);
    return machine;
}

}  // namespace

ShortcutSelection DefaultShortcutSelection(const setup::SetupConfig& config) {
    auto checked = std::make_shared<session::ShortcutSelection>(session::DefaultShortcutSelection(config));
    ShortcutSelection selection;
    selection.rowChecked = [checked](size_t row) { return checked->RowChecked(row); };
    return selection;
}

install::InstallRequest BuildInstallRequest(const setup::SetupConfig& config,
                                            const std::vector<std::string>& fileListLines,
                                            const std::string& installFolder, const std::string& workDir,
                                            bool ownsWorkDir, const ShortcutSelection& shortcuts) {
    session::ShortcutSelection selection;
    for (size_t row = 0; row < 3 * config.desktop.size(); ++row) selection.rowsChecked.push_back(shortcuts.rowChecked(row));
    selection.folderOnStartMenu = shortcuts.folderOnStartMenu;
    selection.folderOnDesktop = shortcuts.folderOnDesktop;
    return session::BuildInstallRequest(config, fileListLines, installFolder, workDir, ownsWorkDir, selection,
                                        ThisMachinesFolders());
}

void RefuseNothingToInstall(const setup::SetupConfig& config, const std::vector<std::string>& fileListLines,
                            const std::string& workDir, const std::vector<std::string>& payloadMembers) {
    session::RefuseNothingToInstall(config, fileListLines, workDir, payloadMembers, ProposedFolder(config),
                                    win32::GetWindowsDir());
}

install::UninstallRequest BuildUninstallRequest(const std::string& installFolder, const std::string& title,
                                                const setup::SetupConfig& config,
                                                const std::vector<std::string>& fileListLines) {
    return session::BuildUninstallRequest(installFolder, title, config, fileListLines, win32::QueryMachineFolders(),
                                          install::QuickLaunchFolder(win32::GetWindowsDir()));
}

std::string ProposedFolder(const setup::SetupConfig& config) {
    return session::ProposedFolder(config, win32::GetWindowsDir(), win32::Win32Registry());
}

std::string DestinationRefusalText(const std::string& folder) {
    return session::DestinationRefusalText(folder, win32::QueryMachineFolders(), win32::LongFormOfFolder);
}

}  // namespace pellmark::setupexe
