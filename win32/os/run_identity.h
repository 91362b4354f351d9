// The running process as a run on disk names it, whether a named run has
// ended, and the marker files that carry the name (engine/core/run_marker.h).
#pragma once

#include <optional>
#include <string>

#include "engine/core/run_marker.h"

namespace pellmark::win32 {

// This process: its id and its creation time.
RunIdentity CurrentRun();

// True only when the system says so: no process has that id any more, or
// the one that has it was started at another time (the id was taken
// again), or it has exited. A process that cannot be asked (access denied)
// counts as still running, so nothing of a live run is ever cleared away.
bool RunHasEnded(const RunIdentity& run);

// Writes folder + kRunMarkerName naming this process, flushed to the disk
// before it returns. The file must not exist yet. False when it could not
// be written whole, GetLastError() saying why (a part written is removed).
bool WriteRunMarker(const std::string& folder, const std::string& kind);
// The same naming another run (a process this one started suspended, whose
// folder it hands over).
bool WriteRunMarker(const std::string& folder, const std::string& kind, const RunIdentity& run);

// A process this one holds a handle of (query access), as a marker names it.
std::optional<RunIdentity> RunOfProcess(void* process);

// The marker of folder (with or without its trailing "\"); nullopt when
// there is none or it is not a whole marker.
std::optional<RunMarker> ReadRunMarker(const std::string& folder);

}  // namespace pellmark::win32
