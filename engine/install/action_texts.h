// How a log of a setup run words each action: the changes of an
// installation (as its journal records them), what an uninstallation removes
// or leaves, the expansion of the medium, the programs run at the end, and
// the start and end of the run. Paths and values are given whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bootstrap/bootstrap.h"
#include "engine/install/finish_actions.h"
#include "engine/install/install_run.h"
#include "engine/install/journal.h"
#include "engine/install/uninstall_run.h"

namespace pellmark::install {

// ---- The run ---------------------------------------------------------------------------------

struct RunDescription {
    std::string program;      // the running program's path
    std::string version;      // "" when it has none
    std::string commandLine;  // as the program was started
    std::string mode;         // "setup", "uninstall" ...
};
std::string RunStartText(const RunDescription& run);
std::string ExitCodeText(int exitCode);

// ---- Installing ------------------------------------------------------------------------------

// One change of the installation run; a kind this version does not know
// still gets a line naming everything the entry holds.
std::string JournalEntryText(const JournalEntry& entry);
std::string FailedFileText(const FailedItem& item);
std::string SkippedLineText(const FailedItem& item);
// After the run: the configuration lines not used (a run of alike ones in
// one line with its count), each message of the error that ended it, and
// the outcome.
std::vector<std::string> InstallResultTexts(const InstallResult& result);

// The expansion of the medium into the work folder: every member written,
// and the outcome.
std::vector<std::string> ExpansionTexts(const BootstrapResult& result);

// The Finished page's work.
std::string FollowUpText(const std::string& program, uint32_t exitCode);
std::string FollowUpFailedText(const std::string& program, const std::string& why);
std::string FollowUpSkippedText(const FollowUpProgram& program);
std::string LaunchText(const std::string& program);
std::string LaunchFailedText(const std::string& program, const std::string& why);
std::string RestartText();
std::string RestartFailedText(const std::string& why);

// ---- Uninstalling ----------------------------------------------------------------------------

std::string RemovedText(RemovedKind kind, const std::string& what);
std::string NotRemovedText(const FailedItem& item);
std::string KeptText(const std::string& path);
std::string LeftInPlaceText(const FailedItem& item);
std::string SkippedKeyText(const std::string& key, const std::string& why);
std::string SystemFileAnswerText(const std::string& path, SystemFileAnswer answer);
// After the run: its outcome.
std::vector<std::string> UninstallResultTexts(const UninstallResult& result);

}  // namespace pellmark::install
