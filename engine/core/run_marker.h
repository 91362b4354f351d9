// Which process a run on disk belongs to. A folder or a journal left by a
// run carries a marker naming its process by id and start time (an id alone
// is taken again by later processes), so the next run can tell a run that
// is still going from one that has ended, and only ever clears up after an
// ended one. The name of a folder is never enough.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellmark {

struct RunIdentity {
    uint32_t processId = 0;
    uint64_t startTime = 0;  // the process's creation time, in the system's own units
    bool operator==(const RunIdentity& other) const {
        return processId == other.processId && startTime == other.startTime;
    }
    bool operator!=(const RunIdentity& other) const { return !(*this == other); }
};

// The marker file a run puts into each folder it makes.
inline constexpr const char* kRunMarkerName = "pellmark-run.ini";

struct RunMarker {
    RunIdentity run;
    std::string kind;  // what made the folder: "work", "removal-copy", "journal", ...
};

// "[Run]\r\nProcess=<id>\r\nStarted=<time>\r\nKind=<kind>\r\n". A kind holds
// no line break (one is cut off there).
std::string RunMarkerText(const RunMarker& marker);

// nullopt for a text that is not a whole marker: a missing or malformed
// value, a process id of 0 or a start time of 0. Such a folder belongs to
// nobody that can be told to have ended, so it is left alone.
std::optional<RunMarker> ParseRunMarker(const std::string& text);

}  // namespace pellmark
