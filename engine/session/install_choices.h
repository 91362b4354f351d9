// What a setup session decides from the configuration and the machine's
// folders before anything is changed: the folder proposed, the destination's
// check, the shortcuts ticked at first, the install and uninstall requests,
// and the refusal of a medium that gives nothing to install. The machine's
// facts come in as values, so the wizard, the silent run and the tests share
// one set of rules.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/install/install_plan.h"
#include "engine/install/install_run.h"
#include "engine/install/uninstall_run.h"
#include "engine/setup/destination_check.h"
#include "engine/setup/registry_source.h"
#include "engine/setup/setup_config.h"

namespace pellmark::session {

// The shortcut page's state: row r of the shortcut list (rows 3k..3k+2 are
// entry k's Start menu, desktop and Quick Launch places; rows past the end
// count as unchecked) and the two group-folder boxes. Plain values, so a
// view on another thread can hand them over.
struct ShortcutSelection {
    std::vector<bool> rowsChecked;
    bool folderOnStartMenu = false;
    bool folderOnDesktop = false;

    bool RowChecked(size_t row) const { return row < rowsChecked.size() && rowsChecked[row]; }
};

// The [Desktop] entries' own defaults (the "X" fields), no group folders:
// what the shortcut page shows before anyone changes it.
ShortcutSelection DefaultShortcutSelection(const setup::SetupConfig& config);

// The folder the destination page proposes for this configuration: an
// earlier installation of the same title (found through the registry) is
// proposed again.
std::string ProposedFolder(const setup::SetupConfig& config, const std::string& windowsDir,
                           const setup::RegistrySource& registry);

// The destination page's check of a folder, on the text as given and on its
// long form (a short name such as C:\WINDOW~1 must not slip past the check
// of the Windows folder). "" when accepted, else the refusal's message.
using LongFormQuery = std::function<std::string(const std::string& folder)>;
std::string DestinationRefusalText(const std::string& folder, const setup::MachineFolders& machine,
                                   const LongFormQuery& longForm);

// Once the payload is expanded and before anything is made: a medium that
// gives nothing to install (install::NothingToInstallReason, its lines
// resolved against proposedFolder) is refused with the reason, an
// ESetupConfigError that ends the expansion as failed. payloadMembers: the
// expanded members' paths.
void RefuseNothingToInstall(const setup::SetupConfig& config, const std::vector<std::string>& fileListLines,
                            const std::string& workDir, const std::vector<std::string>& payloadMembers,
                            const std::string& proposedFolder, const std::string& windowsDir);

// The folders of the machine an install request needs. windowsDir has no
// trailing "\".
struct InstallMachineFolders {
    std::string windowsDir;
    install::ShortcutFolders shell;  // quickLaunch included
};

// ownsWorkDir: workDir is this run's own folder, removed at its end.
install::InstallRequest BuildInstallRequest(const setup::SetupConfig& config,
                                            const std::vector<std::string>& fileListLines,
                                            const std::string& installFolder, const std::string& workDir,
                                            bool ownsWorkDir, const ShortcutSelection& shortcuts,
                                            const InstallMachineFolders& machine);

// What the uninstaller removes for the installation in installFolder (the
// uninstall log's title, the configuration and file list beside it). The
// machine's folders are never removed; the Quick Launch folder is added to
// its shell folders here.
install::UninstallRequest BuildUninstallRequest(const std::string& installFolder, const std::string& title,
                                                const setup::SetupConfig& config,
                                                const std::vector<std::string>& fileListLines,
                                                setup::MachineFolders machine, const std::string& quickLaunch);

}  // namespace pellmark::session
