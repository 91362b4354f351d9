// Naming of the run's work folder below the Temp folder: "p2000_" and the
// local time as hhnnss; when that name is taken (a second run in the same
// second, a crashed run) another name with the same prefix in the same place.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pellmark::setup {

struct TimeOfDay {
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
};

// "142530" for 14:25:30; fields out of range are clamped into it.
std::string TimeStamp(const TimeOfDay& time);

// Candidate number attempt (0 first) of the folder, ending with "\":
// temp\p2000_142530\, then temp\p2000_142530_1\, temp\p2000_142530_2\ ...
// tempFolder may end with "\" or not.
std::string WorkFolderCandidate(const std::string& tempFolder, const TimeOfDay& time, unsigned attempt);

inline constexpr unsigned kMaxWorkFolderAttempts = 1000;

// The first candidate that isTaken rejects not. isTaken may create the folder
// and answer whether that failed because it exists, which makes the choice
// safe against another run choosing at the same moment. nullopt when every
// candidate is taken.
std::optional<std::string> ChooseWorkFolder(const std::string& tempFolder, const TimeOfDay& time,
                                            const std::function<bool(const std::string& folder)>& isTaken);

}  // namespace pellmark::setup
