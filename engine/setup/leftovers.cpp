#include "engine/setup/leftovers.h"

#include "engine/core/text.h"

namespace pellmark::setup {
namespace {

constexpr std::string_view kWorkPrefix = "p2000_";
constexpr std::string_view kCopyPrefix = "pellmark_uninstall_";

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool StartsWith(std::string_view name, std::string_view prefix) {
    return name.size() > prefix.size() && EqualsIgnoringCase(name.substr(0, prefix.size()), prefix);
}

// "hhnnss" or "hhnnss_N" (N a number of at most three digits, as
// ChooseWorkFolder hands them out).
bool IsWorkFolderStamp(std::string_view rest) {
    if (rest.size() < 6 || !AllDigits(rest.substr(0, 6))) return false;
    if (rest.size() == 6) return true;
    const std::string_view attempt = rest.substr(6);
    return attempt.size() >= 2 && attempt.size() <= 4 && attempt[0] == '_' && AllDigits(attempt.substr(1));
}

// "<pid>_<tick>".
bool IsCopyFolderNumbers(std::string_view rest) {
    const size_t cut = rest.find('_');
    if (cut == std::string_view::npos) return false;
    return AllDigits(rest.substr(0, cut)) && AllDigits(rest.substr(cut + 1));
}

std::string WhatItIs(LeftoverKind kind) {
    return kind == LeftoverKind::WorkFolder ? "the work folder of an ended run" : "the uninstaller's copy of an ended run";
}

}  // namespace

std::string LeftoverRemovedText(LeftoverKind kind, const std::string& folder) {
    return "Removed " + WhatItIs(kind) + ": " + folder;
}

std::string LeftoverNotRemovedText(LeftoverKind kind, const std::string& folder, const std::string& why) {
    return "Could not remove " + WhatItIs(kind) + " " + folder + ": " + why;
}

const char* MarkerKindOf(LeftoverKind kind) {
    return kind == LeftoverKind::WorkFolder ? kWorkMarkerKind : kRemovalCopyMarkerKind;
}

std::optional<LeftoverKind> LeftoverKindOfName(std::string_view name) {
    if (StartsWith(name, kWorkPrefix) && IsWorkFolderStamp(name.substr(kWorkPrefix.size())))
        return LeftoverKind::WorkFolder;
    if (StartsWith(name, kCopyPrefix) && IsCopyFolderNumbers(name.substr(kCopyPrefix.size())))
        return LeftoverKind::RemovalCopy;
    return std::nullopt;
}

std::vector<Leftover> LeftoversToRemove(const std::vector<TempEntry>& entries,
                                        const std::function<bool(const RunIdentity& run)>& runHasEnded) {
    std::vector<Leftover> leftovers;
    for (const TempEntry& entry : entries) {
        if (!entry.folder || entry.reparsePoint || !entry.marker) continue;
        const std::optional<LeftoverKind> kind = LeftoverKindOfName(entry.name);
        if (!kind) continue;
        const std::optional<RunMarker> marker = ParseRunMarker(*entry.marker);
        if (!marker || marker->kind != MarkerKindOf(*kind)) continue;
        if (!runHasEnded(marker->run)) continue;
        leftovers.push_back({entry.name, *kind, marker->run});
    }
    return leftovers;
}

}  // namespace pellmark::setup
