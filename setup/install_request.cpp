#include "setup/install_request.h"

#include <memory>

#include "engine/install/install_plan.h"
#include "engine/setup/desktop_entries.h"
#include "engine/setup/destination_check.h"
#include "engine/setup/install_folder.h"
#include "engine/setup/setup_error.h"
#include "win32/os/routines.h"
#include "win32/setup/machine_folders.h"
#include "win32/setup/registry.h"

namespace pellmark::setupexe {

ShortcutSelection DefaultShortcutSelection(const setup::SetupConfig& config) {
    auto checked = std::make_shared<std::vector<bool>>();
    for (const setup::ShortcutRow& row : setup::ShortcutRows(config.desktop)) checked->push_back(row.checked);
    ShortcutSelection selection;
    selection.rowChecked = [checked](size_t row) { return row < checked->size() && (*checked)[row]; };
    return selection;
}

install::InstallRequest BuildInstallRequest(const setup::SetupConfig& config,
                                            const std::vector<std::string>& fileListLines,
                                            const std::string& installFolder, const std::string& workDir,
                                            bool ownsWorkDir, const ShortcutSelection& shortcuts) {
    install::InstallRequest request;
    request.installFolder = installFolder;
    request.windowsDir = win32::GetWindowsDir();
    request.workDir = workDir;
    request.title = config.productTitle;
    request.fileListLines = fileListLines;
    request.desktop = config.desktop;
    for (size_t k = 0; k < config.desktop.size(); ++k) {
        install::ShortcutChoice choice;
        choice.startMenu = shortcuts.rowChecked(3 * k);
        choice.desktop = shortcuts.rowChecked(3 * k + 1);
        choice.quickLaunch = shortcuts.rowChecked(3 * k + 2);
        choice.folderOnDesktop = shortcuts.folderOnDesktop;
        choice.folderOnStartMenu = shortcuts.folderOnStartMenu;
        request.shortcutChoices.push_back(choice);
    }
    request.iniRegEntries = config.iniRegEntries;
    request.autoexecCount = config.autoexecLines.size();
    request.logoFile = config.settings.logoFile;
    request.backgroundBitmap = config.settings.backgroundBitmap;
    request.product = config.product;
    // The programs run after the installation run from the work folder and
    // may read any file beside them: then every file stays to the end.
    request.releaseSources = ownsWorkDir && config.launchEntries.empty();
    request.shell.desktop = win32::ShellFolderPath(win32::ShellFolderKind::Desktop);
    request.shell.programs = win32::ShellFolderPath(win32::ShellFolderKind::Programs);
    request.shell.startMenu = win32::ShellFolderPath(win32::ShellFolderKind::StartMenu);
    request.shell.quickLaunch = install::QuickLaunchFolder(request.windowsDir);
    return request;
}

void RefuseNothingToInstall(const setup::SetupConfig& config, const std::vector<std::string>& fileListLines,
                            const std::string& workDir, const std::vector<std::string>& payloadMembers) {
    const setup::FolderContext folders(ProposedFolder(config), win32::GetWindowsDir());
    const std::string reason = install::NothingToInstallReason(config, fileListLines, folders, workDir, payloadMembers);
    if (!reason.empty()) throw setup::ESetupConfigError(reason);
}

install::UninstallRequest BuildUninstallRequest(const std::string& installFolder, const std::string& title,
                                                const setup::SetupConfig& config,
                                                const std::vector<std::string>& fileListLines) {
    install::UninstallRequest request;
    request.installFolder = installFolder;
    request.title = title;
    request.iniRegEntries = config.iniRegEntries;
    request.fileListLines = fileListLines;
    request.machineFolders = win32::QueryMachineFolders();
    request.machineFolders.shellFolders.push_back(install::QuickLaunchFolder(win32::GetWindowsDir()));
    return request;
}

std::string ProposedFolder(const setup::SetupConfig& config) {
    // An earlier installation of the same title is proposed again.
    return setup::ProposedFolderForProduct(config.productTitle, config.settings.mainDirectory,
                                           config.settings.underProgramFiles, win32::GetWindowsDir(),
                                           win32::Win32Registry());
}

std::string DestinationRefusalText(const std::string& folder) {
    const setup::MachineFolders machine = win32::QueryMachineFolders();
    setup::DestinationRefusal refusal = setup::CheckDestinationFolder(folder, machine);
    if (refusal == setup::DestinationRefusal::None)
        refusal = setup::CheckDestinationFolder(win32::LongFormOfFolder(folder), machine);
    if (refusal == setup::DestinationRefusal::None) return "";
    return setup::DestinationRefusalMessage(refusal);
}

}  // namespace pellmark::setupexe
