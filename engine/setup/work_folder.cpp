/*
 * Builds names for the work folder from the time of day and picks the first free one. Nothing here
 * touches the disk: ChooseWorkFolder learns through isTaken whether a name can be used.
 */
#include "engine/setup/work_folder.h"

#include <algorithm>

#include "engine/core/paths.h"

namespace pellmark::setup {

namespace {

std::string TwoDigits(int value, int max) {
    // Clamping keeps both digits within '0' to '9': an hour of 25 gives "23", a negative one "00".
    const int v = std::clamp(value, 0, max);
    return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::string TimeStamp(const TimeOfDay& time) {
    return TwoDigits(time.hour, 23) + TwoDigits(time.minute, 59) + TwoDigits(time.second, 59);
}

std::string WorkFolderCandidate(const std::string& tempFolder, const TimeOfDay& time, unsigned attempt) {
    std::string name = "p2000_" + TimeStamp(time);
    if (attempt > 0) name += "_" + std::to_string(attempt);
    return IncludeTrailingBackslash(tempFolder) + name + "\\";
}

std::optional<std::string> ChooseWorkFolder(const std::string& tempFolder, const TimeOfDay& time,
                                            const std::function<bool(const std::string& folder)>& isTaken) {
    // Attempts run from 0 to 999, so the last name tried ends in "_999". isTaken is called once
    // per candidate, since it may create the folder.
    for (unsigned attempt = 0; attempt < kMaxWorkFolderAttempts; ++attempt) {
        std::string folder = WorkFolderCandidate(tempFolder, time, attempt);
        if (!isTaken(folder)) return folder;
    }
    return std::nullopt;
}

}  // namespace pellmark::setup
