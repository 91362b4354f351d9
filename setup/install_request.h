// The install request the wizard builds from its pages: what to install
// where, with which shortcuts; the shell folders and the Windows folder read
// from the machine. The rules are the session's (engine/session/install_choices.h);
// these read the machine's facts from Windows for them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/install/install_run.h"
#include "engine/install/uninstall_run.h"
#include "engine/setup/setup_config.h"

namespace pellmark::setupexe {

struct ShortcutSelection {
    // Row r of the shortcut list (rows 3k..3k+2 are entry k's Start menu,
    // desktop and Quick Launch places); rows past the end count as unchecked.
    std::function<bool(size_t row)> rowChecked;
    bool folderOnStartMenu = false;
    bool folderOnDesktop = false;
};

// The [Desktop] entries' own defaults (the "X" fields), no group folders:
// what the shortcut page shows before anyone changes it.
ShortcutSelection DefaultShortcutSelection(const setup::SetupConfig& config);

// ownsWorkDir: workDir is this run's own folder, removed at its end.
install::InstallRequest BuildInstallRequest(const setup::SetupConfig& config,
                                            const std::vector<std::string>& fileListLines,
                                            const std::string& installFolder, const std::string& workDir,
                                            bool ownsWorkDir, const ShortcutSelection& shortcuts);

// Once the payload is expanded and before anything is made, on both roads:
// a medium that gives nothing to install (install::NothingToInstallReason,
// its lines resolved against the proposed folder) is refused with the
// reason, an ESetupConfigError that ends the expansion as failed.
// payloadMembers: the expanded members' paths.
void RefuseNothingToInstall(const setup::SetupConfig& config, const std::vector<std::string>& fileListLines,
                            const std::string& workDir, const std::vector<std::string>& payloadMembers);

// What the uninstaller removes for the installation in installFolder (the
// uninstall log's title, the configuration and file list beside it), with the
// machine's shell folders and Quick Launch read from Windows.
install::UninstallRequest BuildUninstallRequest(const std::string& installFolder, const std::string& title,
                                                const setup::SetupConfig& config,
                                                const std::vector<std::string>& fileListLines);

// The folder the destination page proposes for this configuration.
std::string ProposedFolder(const setup::SetupConfig& config);

// The destination page's check of a folder, on the text as given and on its
// long form (a short name such as C:\WINDOW~1 must not slip past the check
// of the Windows folder). "" when accepted, else the refusal's message.
std::string DestinationRefusalText(const std::string& folder);

}  // namespace pellmark::setupexe
