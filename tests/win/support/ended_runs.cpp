/*
 * Filters a folder listing by reading the run marker of each named entry and dropping those whose
 * run has ended.
 */
#include "tests/win/support/ended_runs.h"

#include "win32/os/run_identity.h"

namespace pellmark::test {
namespace {

bool OfAnEndedRun(const std::string& folder, const std::string& name) {
    const std::optional<RunMarker> marker = win32::ReadRunMarker(folder + "\\" + name);
    // An entry without a readable marker, such as a plain file or another program's folder, stays
    // in the listing. So does the folder of a live run.
    return marker && win32::RunHasEnded(marker->run);
}

}  // namespace

std::vector<std::string> WithoutEndedRuns(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> lasting;
    for (const std::string& name : names)
        if (!OfAnEndedRun(folder, name)) lasting.push_back(name);
    return lasting;
}

std::set<std::string> WithoutEndedRuns(const std::string& folder, const std::set<std::string>& names) {
    std::set<std::string> lasting;
    for (const std::string& name : names)
        if (!OfAnEndedRun(folder, name)) lasting.insert(name);
    return lasting;
}

}  // namespace pellmark::test
