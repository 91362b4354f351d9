// The unattended runs (/S) as a view of the setup session: every question
// answered with the configured default, no window and no message box at all;
// the outcome is the exit code.
#pragma once

#include "engine/install/action_log.h"
#include "engine/session/session.h"
#include "engine/setup/run_switches.h"
#include "setup/run_state.h"

namespace pellmark::setupexe {

// The answers of a run nobody attends: a disk that is not there fails the
// run (GiveUp, no cancel: nobody was asked); the destination is /D= or the
// proposed folder, with the shortcuts' defaults; a refusal ends the run; a
// file that cannot be installed ends it and it is undone; a system file is
// removed as with "All"; the Finished page's choice is /LAUNCH, and a
// restart when a file waits for one, the product offers it and /NORESTART
// is absent.
class SilentView : public session::SessionObserver {
public:
    explicit SilentView(const setup::RunSwitches& switches) : switches_(switches) {}

    std::optional<session::InstallChoices> ChooseInstallation(const session::ChoiceQuestion& question) override;
    session::FinishAnswer ChooseFinish(const session::FinishQuestion& question) override;
    bool ConfirmRemoval(const session::UninstallInfo&) override { return true; }

private:
    setup::RunSwitches switches_;
};

// Expands the medium into the work folder, installs into the /D= folder
// (or the proposed one) and runs the follow-up programs. Any problem rolls
// the installation back and gives kExitFailed. The caller removes the work
// folder in every case. Every action goes to the log.
int RunSilentSetup(const RunFolders& folders, const setup::RunSwitches& switches, install::ActionLog& log);

// The silent removal copy: removes the installation, reports the result to
// the waiting original, then (once the original has ended) its setup.exe and
// the emptied folder. Returns the result.
int RunSilentUninstall(const RunFolders& folders, const RunStart& start, install::ActionLog& log);

}  // namespace pellmark::setupexe
