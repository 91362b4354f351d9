// The uninstall run, without a window: what the log of the installation
// names is removed, and nothing else. The Uninstaller page only shows what
// the observer is told and asks the question about system files; tests
// drive the run with a machine in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/install/install_run.h"
#include "engine/install/uninstall_machine.h"
#include "engine/setup/destination_check.h"

namespace pellmark::install {

struct UninstallRequest {
    std::string installFolder;                // the folder holding uninstaller.cfg, ending with "\"
    std::string title;                        // the product title the uninstaller was started for
    std::vector<std::string> iniRegEntries;   // [INI\Registry] of the installed install.cfg
    std::vector<std::string> fileListLines;   // the installed finstall.cfg (old-style "*.*" keys)
    // The machine's own folders, never removed: the Windows directory, the
    // Program Files roots and the shell folders (Desktop, Start Menu,
    // Programs, Startup, Quick Launch).
    setup::MachineFolders machineFolders;
    // The uninstall entry holds no digest of the log (an installation made
    // before they were stored): the log may have been changed, so only what
    // lies below the installation folder and the shortcuts in the shell
    // folders go; the other files, folders and the INI and registry values
    // stay, each reported as passed over and why.
    bool onlyInsideFolder = false;
    // The log's bytes as the caller read and checked them; nullopt reads it
    // from the folder. Given, nothing read later can differ from what was
    // checked.
    std::optional<std::string> logText;
    // Read here, the log is converted from its code page (uninstall_log.h)
    // into this process's; a log given as logText is in it already.
    text::ProcessCodePages codePages;
};

enum class SystemFileAnswer { Yes, No, All };

// What went, for a log of the run. A file already gone counts as removed.
// The earlier file and the earlier values come back in place of the installed ones.
enum class RemovedKind {
    File,
    FileAlreadyGone,
    Folder,
    IniValue,
    IniFile,
    RegistryValue,
    RegistryKey,
    UninstallEntry,
    Log,
    FileRestored,
    IniValueRestored,
    RegistryValueRestored,
};

class UninstallObserver {
public:
    virtual ~UninstallObserver() = default;
    virtual void StatusText(const std::string& text) {}  // "Deleteing x", "Skipping x", "Removing f"
    virtual void Progress(size_t position, size_t maximum) {}
    // 1 files, 2 emptied folders, 3 folders, 4 INI and registry values.
    virtual void StepStarted(int step) {}
    // "File Possible used by Windows." CR key CR "Delete Anyway?"; No keeps it.
    virtual SystemFileAnswer AskSystemFile(const std::string& path) { return SystemFileAnswer::No; }

    // Every item the run acts on, as it happens: what went ("file [section]
    // key" for an INI value, "HKEY_...\key name" for a registry value), each
    // item of UninstallResult::notRemoved once it is final, each system file
    // kept at the user's word, and each log key passed over and why.
    virtual void Removed(RemovedKind kind, const std::string& what) {}
    virtual void NotRemoved(const FailedItem& item) {}
    virtual void Kept(const std::string& path) {}
    // An item of UninstallResult::leftInPlace.
    virtual void LeftInPlace(const FailedItem& item) {}
    virtual void Skipped(const std::string& key, const std::string& why) {}
};

struct UninstallResult {
    bool logFound = false;                 // false: nothing was removed at all
    std::vector<FailedItem> notRemoved;    // logged items that are still there, and why
    std::vector<std::string> kept;         // system files the user chose to keep
    // Left as they are so that nothing is lost, and why: a file changed since
    // the installation put its own over an earlier one (both stay, the earlier
    // one as its kept copy), a kept copy someone else changed (never put
    // back), a value changed since the installation set it over an earlier one.
    std::vector<FailedItem> leftInPlace;
    bool entryRemoved = false;             // the uninstall entry of this installation
    bool folderRemoved = false;            // the installation folder (only ever when empty)
    // Every removal done: a system file kept at the user's word is no failure
    // (the uninstaller, its log and its entry went all the same).
    bool Complete() const { return logFound && notRemoved.empty(); }
};

// The question's text for a system file.
std::string SystemFileQuestion(const std::string& path);

// What the page says at the end: "All Files,Folders and Icons Removed" when
// everything logged went; the same with the list of system files kept when
// the user kept some, and of what was left in place (each "(kept: why)"); "Unable to Find uninstall.cfg!!" without a log;
// otherwise that some items could not be removed, and which.
std::string UninstallSummary(const UninstallResult& result);

// Reads installFolder + "uninstaller.cfg" through the machine and removes
// what it names; a file or value that was there before the installation
// comes back in place of the installed one while that is unchanged. A missing or empty log removes nothing (entry and folder
// stay). Never throws for the machine's failures.
UninstallResult RunUninstall(const UninstallRequest& request, UninstallMachine& machine,
                             UninstallObserver& observer);

}  // namespace pellmark::install
