// The destination page's check of the folder the user typed: it must be a
// full path, must not be a folder the system or the user's shell owns, and
// must be something the uninstall log can carry.
#pragma once

#include <string>
#include <vector>

namespace pellmark::setup {

// The machine's own folders the check compares against, as full paths.
struct MachineFolders {
    std::string windowsDir;                 // e.g. C:\WINDOWS
    std::vector<std::string> programFiles;  // the Program Files root(s)
    std::vector<std::string> shellFolders;  // Desktop, Start Menu, Programs, Startup
};

enum class DestinationRefusal {
    None,
    Empty,              // nothing typed
    NotAbsolute,        // no drive letter and "\", no \\server\share
    DriveRoot,          // C:\ or \\server\share itself
    BadName,            // "." or "..", an empty name, a name ending in "." or blank
    InvalidCharacter,   // a character no folder name can hold
    LogCharacter,       // "=", or ";" or "[" at the start of a name
    WindowsFolder,      // Windows or its System, System32, Fonts folder
    ProgramFilesRoot,
    ShellFolder,
};

DestinationRefusal CheckDestinationFolder(const std::string& folder, const MachineFolders& machine);

// The text the message box shows for a refusal ("" for None).
const char* DestinationRefusalMessage(DestinationRefusal refusal);

}  // namespace pellmark::setup
