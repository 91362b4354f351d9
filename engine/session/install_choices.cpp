/*
 * Turns the configuration that was read, the machine's folders and the ticked shortcuts into the
 * values a session acts on. The functions share no state, so the order of calls lies with the
 * session. During expansion it takes the proposed folder and then refuses an empty medium; while
 * choosing it starts from the default ticks, checks the destination and builds the install
 * request. The uninstall session uses the uninstall request alone.
 */
#include "engine/session/install_choices.h"

#include "engine/setup/desktop_entries.h"
#include "engine/setup/destinations.h"
#include "engine/setup/install_folder.h"
#include "engine/setup/setup_error.h"

namespace pellmark::session {

ShortcutSelection DefaultShortcutSelection(const setup::SetupConfig& config) {
    ShortcutSelection selection;
    // The position in rowsChecked is the row number that BuildInstallRequest reads back, so the
    // order of ShortcutRows has to stay as it is. The two group-folder boxes keep their false
    // initialisers.
    for (const setup::ShortcutRow& row : setup::ShortcutRows(config.desktop)) selection.rowsChecked.push_back(row.checked);
    return selection;
}

// The result is both the first folder offered to the person and the base RefuseNothingToInstall
// resolves the file list against.
std::string ProposedFolder(const setup::SetupConfig& config, const std::string& windowsDir,
                           const setup::RegistrySource& registry) {
    return setup::ProposedFolderForProduct(config.productTitle, config.settings.mainDirectory,
                                           config.settings.underProgramFiles, windowsDir, registry);
}

std::string DestinationRefusalText(const std::string& folder, const setup::MachineFolders& machine,
                                   const LongFormQuery& longForm) {
    setup::DestinationRefusal refusal = setup::CheckDestinationFolder(folder, machine);
    // The long form is asked for only when the typed text passed, so a refusal of the typed text
    // is the one reported. An empty longForm leaves the first check to decide alone.
    if (refusal == setup::DestinationRefusal::None && longForm)
        refusal = setup::CheckDestinationFolder(longForm(folder), machine);
    if (refusal == setup::DestinationRefusal::None) return "";
    return setup::DestinationRefusalMessage(refusal);
}

void RefuseNothingToInstall(const setup::SetupConfig& config, const std::vector<std::string>& fileListLines,
                            const std::string& workDir, const std::vector<std::string>& payloadMembers,
                            const std::string& proposedFolder, const std::string& windowsDir) {
    // Nobody has chosen a folder at this point, so the proposed one stands in for the install
    // folder.
    const setup::FolderContext folders(proposedFolder, windowsDir);
    const std::string reason = install::NothingToInstallReason(config, fileListLines, folders, workDir, payloadMembers);
    if (!reason.empty()) throw setup::ESetupConfigError(reason);
}

install::InstallRequest BuildInstallRequest(const setup::SetupConfig& config,
                                            const std::vector<std::string>& fileListLines,
                                            const std::string& installFolder, const std::string& workDir,
                                            bool ownsWorkDir, const ShortcutSelection& shortcuts,
                                            const InstallMachineFolders& machine) {
    // The caller still has to fill in payloadBytes, failedFileEndsRun, codePages and, when a run
    // folder exists, journalFile and backupFolder.
    install::InstallRequest request;
    request.installFolder = installFolder;
    request.windowsDir = machine.windowsDir;
    request.workDir = workDir;
    request.title = config.productTitle;
    request.fileListLines = fileListLines;
    request.desktop = config.desktop;
    // One choice is pushed per entry, so shortcutChoices[k] belongs to desktop[k].
    for (size_t k = 0; k < config.desktop.size(); ++k) {
        install::ShortcutChoice choice;
        // Entry 2 reads rows 6, 7 and 8; a selection with only 7 rows gives it the tick of row 6
        // and false for the other two.
        choice.startMenu = shortcuts.RowChecked(3 * k);
        choice.desktop = shortcuts.RowChecked(3 * k + 1);
        choice.quickLaunch = shortcuts.RowChecked(3 * k + 2);
        // The two group-folder boxes apply to the whole page, so every entry's choice gets the
        // same values.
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
    request.shell = machine.shell;
    return request;
}

install::UninstallRequest BuildUninstallRequest(const std::string& installFolder, const std::string& title,
                                                const setup::SetupConfig& config,
                                                const std::vector<std::string>& fileListLines,
                                                setup::MachineFolders machine, const std::string& quickLaunch) {
    // The session adds onlyInsideFolder, logText and codePages to the result before the removal
    // runs.
    install::UninstallRequest request;
    request.installFolder = installFolder;
    request.title = title;
    request.iniRegEntries = config.iniRegEntries;
    request.fileListLines = fileListLines;
    request.machineFolders = std::move(machine);
    // Appended to the request's own list, since machine has been moved from by now.
    request.machineFolders.shellFolders.push_back(quickLaunch);
    return request;
}

}  // namespace pellmark::session
