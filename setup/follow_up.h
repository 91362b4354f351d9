// Starting the follow-up programs of [Launch Applications] from the work
// folder, the same way for the Finished page and the silent run.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/install/action_log.h"
#include "engine/install/finish_actions.h"

namespace pellmark::setupexe {

// Starts the program (a full path inside the work folder) in its own
// folder. Returns its process handle for the caller to wait on and close;
// nullptr when it cannot be started.
HANDLE StartFollowUpProgram(const std::string& path);

// Runs the programs one after another, each waited for with waitFor before
// the next starts; every start, skip and exit code goes to the log. One that
// cannot be started (or leaves the work folder) is passed over.
void RunFollowUpPrograms(const std::vector<install::FollowUpProgram>& programs, install::ActionLog& log,
                         const std::function<void(HANDLE)>& waitFor);

}  // namespace pellmark::setupexe
