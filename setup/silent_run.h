// The unattended runs (/S): a setup that takes every configured default and
// an uninstall that removes what an interactive one answered with "All"
// would. No window and no message box at all; the outcome is the exit code.
#pragma once

#include "engine/install/action_log.h"
#include "engine/setup/run_switches.h"
#include "setup/run_state.h"

namespace pellmark::setupexe {

struct SilentOutcome {
    int exitCode = setup::kExitFailed;
    // Windows is to be restarted once the work folder is gone.
    bool restart = false;
};

// Expands the medium into the work folder, installs into the /D= folder
// (or the proposed one) and runs the follow-up programs. Any problem rolls
// the installation back and gives kExitFailed. The caller removes the work
// folder in every case. Every action goes to the log.
SilentOutcome RunSilentSetup(const RunFolders& folders, const setup::RunSwitches& switches, install::ActionLog& log);

// Restart after a silent setup: only when a file waits for the restart, the
// product offers "ReStart Windows" and /NORESTART is absent. The exit code
// says a restart is needed either way.
SilentOutcome RestartDecision(bool restartNeeded, bool productOffersRestart, bool noRestart);

// The silent removal copy: removes the installation, reports the result to
// the waiting original, then (once the original has ended) its setup.exe and
// the emptied folder. Returns the result.
int RunSilentUninstall(const RunFolders& folders, const RunStart& start, install::ActionLog& log);

}  // namespace pellmark::setupexe
