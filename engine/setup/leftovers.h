// Folders that ended runs leave below the Temp folders: the work folders
// ("p2000_hhnnss", "p2000_hhnnss_N") of setups killed or crashed before
// their end, and the uninstaller's copy folders ("pellmark_uninstall_<pid>_
// <tick>"), whose program cannot delete itself. Each start of setup.exe
// clears them away, but only by what their marker (engine/core/run_marker.h)
// says: a folder goes when its marker is whole, is of the kind its name
// says, and names a run that has ended. A name alone, a missing or damaged
// marker, a live run or a link is never enough.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/run_marker.h"

namespace pellmark::setup {

enum class LeftoverKind { WorkFolder, RemovalCopy };

// The marker kind each folder is made with: "work", "removal-copy".
inline constexpr const char* kWorkMarkerKind = "work";
inline constexpr const char* kRemovalCopyMarkerKind = "removal-copy";
const char* MarkerKindOf(LeftoverKind kind);

// The kind a Temp entry's name says it is; nullopt for every other name
// (one only like ours: "p2000_12345", "p2000_123456x", "pellmark_uninstall_1").
// Letters compare without regard to case, as Windows names do.
std::optional<LeftoverKind> LeftoverKindOfName(std::string_view name);

// One entry of a Temp folder, as the listing shows it.
struct TempEntry {
    std::string name;
    bool folder = false;
    bool reparsePoint = false;          // a junction or a link: never followed, never removed
    std::optional<std::string> marker;  // the text of its marker file; nullopt when it has none
};

struct Leftover {
    std::string name;
    LeftoverKind kind;
    RunIdentity run;  // the ended run its marker names
};

// The entries to remove, in listing order. runHasEnded is asked only for
// entries that are otherwise ours, and must answer true only when the
// system says that run is gone.
std::vector<Leftover> LeftoversToRemove(const std::vector<TempEntry>& entries,
                                        const std::function<bool(const RunIdentity& run)>& runHasEnded);

// The /LOG= file's lines: "Removed the work folder of an ended run:
// C:\windows\Temp\p2000_142530\", "Removed the uninstaller's copy of an
// ended run: ...", and "Could not remove ...: <why>".
std::string LeftoverRemovedText(LeftoverKind kind, const std::string& folder);
std::string LeftoverNotRemovedText(LeftoverKind kind, const std::string& folder, const std::string& why);

}  // namespace pellmark::setup
