// [Desktop] entries, one offered shortcut each, and what the shortcut page
// makes of them: three check rows per entry and the summary lines.
#pragma once

#include <string>
#include <vector>

#include "engine/setup/destinations.h"

namespace pellmark::setup {

// "Name,Target,StartMenu,Desktop,QuickLaunch,IconSource,Folder,IconFile":
// fields from the left, each up to the next comma; text after an eighth
// comma is ignored.
struct DesktopEntry {
    std::string programName;
    std::string target;       // starts with a path macro, e.g. <InstallDir>\app.exe
    bool startMenu = false;   // the field is exactly "X"
    bool desktop = false;
    bool quickLaunch = false;
    std::string iconSource;   // payload path, e.g. C:\app.exe
    std::string folder;       // Start-menu group, "\" between levels
    std::string iconFile;     // the file-name part of field 8
};
DesktopEntry ParseDesktopEntry(const std::string& text);

// The shortcut target with its folder macro resolved.
std::string ShortcutTargetPath(const DesktopEntry& entry, const FolderContext& folders);
// The file whose icon the list shows: workDir + the payload path without its
// three-character drive root.
std::string IconSourcePath(const DesktopEntry& entry, const std::string& workDir);

enum class ShortcutPlace { StartMenu, Desktop, QuickLaunch };
const char* ShortcutPlaceText(ShortcutPlace place);  // "StartMenu", "Desktop", "Quick Launch"

// Row 3k, 3k+1, 3k+2 belong to entry k, in the order StartMenu, Desktop,
// Quick Launch; the installation reads the choices back by that order.
struct ShortcutRow {
    size_t entryIndex;
    ShortcutPlace place;
    std::string caption;  // the program name
    bool checked;         // the entry's default for that place
};
std::vector<ShortcutRow> ShortcutRows(const std::vector<DesktopEntry>& entries);

// The ready page's summary: "Install To: " + folder, an empty line,
// "Folders:", then per entry "folder: name" and, when chosen, the group
// folder lines on the desktop and in the Start menu.
std::vector<std::string> SummaryLines(const std::string& installFolder, const std::vector<DesktopEntry>& entries,
                                      bool folderOnStartMenu, bool folderOnDesktop);

}  // namespace pellmark::setup
