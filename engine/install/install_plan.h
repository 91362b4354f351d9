// The install run's decisions that need no machine: which folders count as
// Windows' own, which shortcut files an entry gets and how they are logged,
// and which payload lines are usable.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/setup/desktop_entries.h"
#include "engine/setup/destinations.h"
#include "engine/setup/file_list.h"
#include "engine/setup/setup_config.h"

namespace pellmark::install {

// The Windows directory + "\", + "\System\", + "\System32\", + "\Fonts\".
class WindowsFolders {
public:
    explicit WindowsFolders(const std::string& windowsDir);
    // folder ends with "\"; compared as paths (SamePath).
    bool Contains(const std::string& folder) const;
    const std::array<std::string, 4>& Folders() const { return folders_; }

private:
    std::array<std::string, 4> folders_;
};

// "A\B\C" -> "A\B\C", "A\B", "A"; a name without "\" is its own chain, ""
// has none.
std::vector<std::string> FolderChain(const std::string& folder);

// For each entry of the list: whether a later entry writes exactly the same
// target, and whether a later entry copies from the same work-folder source
// (compared as SamePath does). One pass: a list of thousands of files must
// not cost a comparison of every pair.
struct LaterUses {
    std::vector<bool> targetRepeats;
    std::vector<bool> sourceUsed;
};
LaterUses FindLaterUses(const std::vector<setup::FileEntry>& entries);

// One payload line checked before anything is copied. A line whose folder
// fields could leave their folder (see CheckRelativeName), that has no
// folder part at all, whose file name is no plain name or whose copy would
// lie outside the work folder, is not installed and is reported. A line
// with an empty file name is a folder to create. Empty lines are no entry,
// as in BuildFileLists.
struct PayloadLine {
    setup::FileEntry entry;
    bool usable = true;
    std::string why;  // not usable: the reason, for the report
};
std::vector<PayloadLine> CheckPayloadLines(const std::vector<std::string>& lines, const setup::FolderContext& folders,
                                           const std::string& workDir);

// The files of the work folder the configuration uses for their own sake
// besides the file list: license.txt, the logo and background pictures, the
// follow-up programs of [Launch Applications]. (The icons the shortcut page
// shows are of files the product means to install: no use of their own.)
std::vector<std::string> PayloadFilesUsedBesidesTheList(const setup::SetupConfig& config, const std::string& workDir);

// Whether the medium leaves the run anything to install, decided once the
// payload is expanded and before anything is made: "" when it does, else
// the reason. Refused are a file list of which no line can be installed (a
// damaged finstall.cfg: the reason names the first line's problem), and an
// empty list while the payload holds members of which the configuration
// uses none (they would be expanded and never installed). An empty list
// goes on with an empty payload, or one the configuration uses otherwise
// (a licence, a follow-up program): a product of settings alone, which
// installs its values, its shortcuts to programs already there and its
// uninstaller. payloadMembers: the expanded members' paths in the work folder.
std::string NothingToInstallReason(const setup::SetupConfig& config, const std::vector<std::string>& fileListLines,
                                   const setup::FolderContext& folders, const std::string& workDir,
                                   const std::vector<std::string>& payloadMembers);

// The shell's folders for shortcuts, each ending with "\". quickLaunch is
// the Windows directory + "\Application Data\Microsoft\Internet Explorer\Quick Launch\".
struct ShortcutFolders {
    std::string desktop, programs, startMenu, quickLaunch;
};
std::string QuickLaunchFolder(const std::string& windowsDir);

// What the shortcut page chose for one [Desktop] entry.
struct ShortcutChoice {
    bool startMenu = false, desktop = false, quickLaunch = false;  // the entry's three rows
    bool folderOnDesktop = false, folderOnStartMenu = false;       // the page's two check boxes
};

// The link every shortcut of an entry holds.
struct ShortcutLink {
    std::string target;        // full path of the program
    std::string workingFolder; // the target's folder, with its "\"
    std::string iconFile;      // installation folder + file name of field 8, or ""
};

// One entry's shortcuts: the .lnk files to save, in order (group folder
// first, then the direct ones), and the log keys in the order the log
// lists them: folder chains deepest first and the shortcut files. An entry
// whose name or group folder could leave its folder, that names no program,
// or whose files the uninstall log could not hold is skipped (why set).
// Without a group folder the group shortcuts go straight into the shell
// folders, with no folder keys; a file is planned and logged once.
struct ShortcutPlan {
    ShortcutLink link;
    std::vector<std::string> linkFiles;   // full paths
    std::vector<std::string> logFolders;  // [Folder] keys, no trailing "\"
    std::vector<std::string> logFiles;    // [Files] keys
    std::string why;                      // not empty: skipped, nothing planned
};
ShortcutPlan PlanShortcuts(const setup::DesktopEntry& entry, const ShortcutChoice& choice,
                           const ShortcutFolders& shell, const setup::FolderContext& folders);

}  // namespace pellmark::install
