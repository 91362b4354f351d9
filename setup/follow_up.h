// Starting the follow-up programs of [Launch Applications] from the work
// folder, the same way for the Finished page and the silent run.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::setupexe {

// Starts the program (a full path inside the work folder) in its own
// folder. Returns its process handle for the caller to wait on and close;
// nullptr when it cannot be started.
HANDLE StartFollowUpProgram(const std::string& path);

}  // namespace pellmark::setupexe
