// Listings of a Temp folder for before/after comparisons of a run: every
// start of setup.exe clears away the folders of runs that have ended (their
// run marker says so), such as one an earlier scenario killed. Those are
// left out of the "before" listing, so the comparison sees only what the
// run under test made or left.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace pellmark::test {

// names (entries of folder) without the folders whose marker names a run
// that has ended.
std::vector<std::string> WithoutEndedRuns(const std::string& folder, const std::vector<std::string>& names);
std::set<std::string> WithoutEndedRuns(const std::string& folder, const std::set<std::string>& names);

}  // namespace pellmark::test
