// The installation run, without a window: the payload files, setup's own
// files, the shortcuts, the INI and registry values, the uninstall entry
// and the log. The wizard's install page only shows what the observer is
// told; tests drive the run with a machine in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/install/install_machine.h"
#include "engine/install/install_plan.h"
#include "engine/install/journal.h"
#include "engine/install/journal_file.h"
#include "engine/install/uninstall_log.h"
#include "engine/setup/desktop_entries.h"
#include "engine/setup/setup_config.h"

namespace pellmark::install {

struct InstallRequest {
    std::string installFolder;  // as the destination page holds it (with or without "\")
    std::string windowsDir;     // the Windows directory, no trailing "\"
    std::string workDir;        // the expanded payload, ending with "\"
    std::string title;          // the product title, trimmed once when read
    // The process code page, which the log is marked with, and the system's,
    // which an earlier log without a mark is in.
    text::ProcessCodePages codePages;
    std::vector<std::string> fileListLines;      // finstall.cfg
    std::vector<setup::DesktopEntry> desktop;    // [Desktop]
    std::vector<ShortcutChoice> shortcutChoices; // one per [Desktop] entry
    std::vector<std::string> iniRegEntries;      // [INI\Registry]
    size_t autoexecCount = 0;                    // [Autoexec.bat] lines: counted, never written
    std::string logoFile, backgroundBitmap;      // relative to workDir; may be empty
    setup::ProductInfo product;                  // [Product], for the uninstall entry
    ShortcutFolders shell;
    uint64_t payloadBytes = 0;  // the payload's expanded size: the room the destination drive must have
    // The work folder is this run's own and nothing runs from it afterwards:
    // each payload file leaves it once installed, so that less is left to
    // remove at the end.
    bool releaseSources = false;
    // Nobody is there to decide about a file that cannot be installed (a
    // silent run): the first one ends the run as failed, fatalError naming
    // it, with nothing more written, so the caller can undo it at once.
    bool failedFileEndsRun = false;
    // The run's journal on disk (nullptr: in memory only): every change is
    // announced there before it is made, so a run that is killed can be
    // undone by the next one.
    JournalSink* journalFile = nullptr;
    // Where copies of what the run replaces go, ending with "\"; "" for the
    // work folder's kBackupFolderName.
    std::string backupFolder;
};

struct FailedItem {
    std::string path;
    std::string why;
};

// The install page's view of the run. Texts are the page's own.
class InstallObserver {
public:
    virtual ~InstallObserver() = default;
    virtual void PhaseText(const std::string& text) {}     // Label2
    virtual void FileText(const std::string& text) {}      // Dest1
    virtual void ShortcutText(const std::string& text) {}  // Label1
    virtual void Progress(size_t position, size_t maximum) {}
    // 1: files are being copied, 2: shortcuts, 3: INI and registry values.
    virtual void StepStarted(int step) {}
    // Every change as the journal records it, and every file that could not
    // be installed: what a log of the run writes down.
    virtual void Recorded(const JournalEntry& entry) {}
    virtual void FileFailed(const FailedItem& item) {}
    // Asked between changes: true ends the run early (InstallResult::cancelled).
    virtual bool CancelRequested() { return false; }
    // The run has reached a named point: "copying-first" (the first payload
    // file copied), "copying-last" (before the last one), "shortcuts" (the
    // shortcuts made), "entry" (the uninstall entry written).
    virtual void Reached(std::string_view point) {}
};

// On "&Install", before the install page is shown: the installation folder
// is created and the log written (an earlier log of the same title merged
// in). Nothing else changes. A problem sends the user back to the
// destination page with the message. A drive without room for the payload
// is refused before anything is made, and so is a folder other than the one
// the title's uninstall entry names (InstalledElsewhere, registeredFolder
// naming it; an entry that names no folder is refused too, registeredFolder
// empty): that entry stays the installed product's.
struct InstallStart {
    enum class Problem { None, FolderNotCreated, LogNotWritable, OtherProduct, NotEnoughSpace, InstalledElsewhere };
    Problem problem = Problem::None;
    std::string message;
    std::string registeredFolder;            // InstalledElsewhere: the folder to install in again
    std::string installFolder;               // with its trailing "\"
    std::vector<std::string> createdFolders; // by this step, outermost first
    std::optional<UninstallLog> earlierLog;  // same title, found in the folder
    std::string logBackup;                   // the earlier log's copy in the work folder, "" for none
};
InstallStart PrepareInstallation(const InstallRequest& request, InstallMachine& machine);

// The room the destination drive must have for an installation into folder
// (with its trailing "\"): the payload, setup's own files as they are in the
// work folder, and the uninstall log at its largest (an earlier log there,
// merged in, plus a line for everything the run can make).
uint64_t RoomNeeded(const InstallRequest& request, const std::string& folder, const InstallMachine& machine);

struct InstallResult {
    std::vector<FailedItem> failedFiles;   // copies and folder entries that failed; not logged
    std::vector<FailedItem> skipped;       // configuration lines not used, and why
    std::optional<std::string> fatalError; // what ended the run early, naming it
    UninstallLog log;                      // as written to the installation folder
    Journal journal;
    uint64_t installedBytes = 0;
    bool cancelled = false;      // the observer asked to stop; the run ended early
    bool restartNeeded = false;  // a file in use is replaced when Windows restarts
};

// The message box before the Finished page, "" when every file was copied:
// "Setup could not install some files:" and one path (and reason) a line.
std::string FailedFilesMessage(const std::vector<FailedItem>& failed);

// The skipped lines with each run of alike ones (same path, same reason)
// taken together: a Count far above the entries there are skips thousands
// of empty ones in a row, which a report names once.
struct SkippedRun {
    FailedItem item;
    size_t count = 1;
};
std::vector<SkippedRun> GroupSkipped(const std::vector<FailedItem>& skipped);

// The box after the run, "" when nothing was skipped: "Setup skipped some
// entries of its configuration:" and one path (and reason) a line, a run of
// alike ones once with its count; past kMaxListedSkips lines, one more says
// how many entries are left out.
inline constexpr size_t kMaxListedSkips = 20;
std::string SkippedEntriesMessage(const std::vector<FailedItem>& skipped);

// The uninstall entry's command: "<folder>setup.exe" <title>, the program
// quoted. A title whose first word would be taken for a run switch ("/S")
// is quoted too, so it reaches the uninstaller as the title.
std::string UninstallCommand(const std::string& installFolder, const std::string& title);
// The same with "/S" before the title: the uninstall without a window.
std::string QuietUninstallCommand(const std::string& installFolder, const std::string& title);

// Runs the installation after a PrepareInstallation without a problem.
// Never throws for the machine's failures: a failed copy is listed and the
// run goes on; a failed INI, registry, shortcut or log write ends the run
// (fatalError), after the log and the uninstall entry are written where
// they still can be. A cancel asked for between changes ends it at once,
// with nothing more written (cancelled). Whatever the run replaces is kept
// first (in backupFolder), and the journal names the copy, so the run can
// be undone (RollBackInstallation); with a journalFile, each change is
// announced there before it is made. A destination file in use is replaced
// when Windows restarts (restartNeeded); one held so that nothing can read
// it needs no copy, since it stays untouched until then.
InstallResult RunInstallation(const InstallRequest& request, const InstallStart& start, InstallMachine& machine,
                              InstallObserver& observer);

}  // namespace pellmark::install
