// The unattended runs (/S): the setup session with its unattended view
// (engine/session/unattended_view.h), no window and no message box at all;
// the outcome is the exit code.
#pragma once

#include "engine/install/action_log.h"
#include "engine/setup/run_switches.h"
#include "setup/run_state.h"

namespace pellmark::setupexe {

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
