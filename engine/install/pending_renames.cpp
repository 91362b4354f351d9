/*
 * Walks the list pair by pair and copies the pairs whose source is not the given file, counting
 * the others.
 */
#include "engine/install/pending_renames.h"

#include "engine/setup/config_values.h"

namespace pellmark::install {

namespace {

constexpr const char* kNtPrefix = "\\??\\";

// The path as the list names it: "\??\" before the DOS path.
std::string ListedName(const std::string& path) {
    return UpperCaseAscii(path.rfind(kNtPrefix, 0) == 0 ? path : kNtPrefix + path);
}

}  // namespace

PendingRenamesLeft WithoutMovesOf(const std::vector<std::string>& strings, const std::string& file) {
    PendingRenamesLeft left;
    const std::string moved = ListedName(file);
    // Only an empty source ends the list; an empty target is a deletion and is stepped over.
    for (size_t at = 0; at < strings.size() && !strings[at].empty(); at += 2) {
        const std::string target = at + 1 < strings.size() ? strings[at + 1] : std::string();
        // Only the source is compared, so a pair that moves another file onto this one stays.
        if (ListedName(strings[at]) == moved) {
            ++left.removed;
            continue;
        }
        left.strings.push_back(strings[at]);
        left.strings.push_back(target);
    }
    return left;
}

}  // namespace pellmark::install
