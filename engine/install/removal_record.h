// A removal records that it runs: the value "PellmarkUninstallRun" in the
// product's uninstall entry (HKLM, where only administrators write) names
// the run by process id and start time, written before the first thing is
// removed and gone with the entry. The next start of that title's
// uninstaller finds it: a run that has ended was killed midway, and this
// start finishes its removal; a live one is still removing, and no second
// removal starts beside it.
#pragma once

#include <optional>
#include <string>

#include "engine/core/run_marker.h"

namespace pellmark::install {

inline constexpr const char* kUninstallRunValue = "PellmarkUninstallRun";

// "<process id> <start time>", both in decimal.
std::string UninstallRunText(const RunIdentity& run);
// nullopt for any other text (a process id or a start time of 0 among them).
std::optional<RunIdentity> ParseUninstallRun(const std::string& text);

// What the page and the log say of a recorded removal.
std::string UnfinishedRemovalText(const std::string& title);  // the ended one, finished now
std::string RemovalRunningText(const std::string& title);     // the live one: this run refuses

}  // namespace pellmark::install
