/*
 * Checks an icon setting, a relative name with an optional index, and puts the install folder
 * before it. A refusal returns an empty icon and the reason.
 */
#include "engine/install/entry_icon.h"

#include <cstdint>

#include "engine/install/safe_names.h"

namespace pellmark::install {

namespace {

// "-" once at most, then one to ten digits that fit a 32-bit index.
bool IsIconIndex(const std::string& text) {
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - start;
    // Ten digits cannot overflow int64_t, so the range is tested once at the end: 2147483647
    // passes, 2147483648 does not, with or without "-".
    if (digits == 0 || digits > 10) return false;
    int64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return value <= INT32_MAX;
}

}  // namespace

EntryIcon ResolveEntryIcon(const std::string& installFolder, const std::string& icon) {
    std::string name = icon, index;
    // The last comma splits, so "a,b.ico" is refused because "b.ico" is no index.
    if (const auto comma = icon.rfind(','); comma != std::string::npos) {
        name = icon.substr(0, comma);
        index = icon.substr(comma + 1);
        if (!IsIconIndex(index)) return {"", "has an index that is not a whole number"};
    }
    if (const NameProblem problem = CheckRelativeName(name, true); problem != NameProblem::None)
        return {"", NameProblemText(problem)};
    return {installFolder + name + (index.empty() ? "" : "," + index), ""};
}

}  // namespace pellmark::install
