// Clearing up after ended runs at the start of setup.exe: the Temp folders
// are listed, engine/setup/leftovers.h decides which entries go, and those
// are removed here, the marker last, so a folder half removed (the system
// refused a file, or this run was killed meanwhile) is still recognised by
// the next start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/setup/leftovers.h"

namespace pellmark::win32 {

// The folders runs leave folders in, each once: the Windows Temp folder
// (work folders) and this user's Temp folder (the uninstaller's copies).
std::vector<std::string> RunTempFolders();

struct ClearedLeftover {
    setup::LeftoverKind kind;
    std::string folder;               // ending with "\"
    std::optional<std::string> why;   // nullopt once removed, else why it stays
};

// Removes the folders of ended runs directly below tempFolder; what was
// tried, in listing order.
std::vector<ClearedLeftover> ClearUpEndedRuns(const std::string& tempFolder);

// Removes a folder a run made and marked: everything in it but the marker
// (a link inside is removed as a link, never followed), then the marker,
// then the folder. nullopt once it is gone, else the first thing that
// stayed and why (the marker then stays too).
std::optional<std::string> RemoveMarkedFolder(const std::string& folder);

}  // namespace pellmark::win32
