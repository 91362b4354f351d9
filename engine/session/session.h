// One setup session, without a window: the whole road of a setup run (the
// medium expanded into the work folder, the configuration read, the choices
// asked for, the installation prepared and run, kept or undone, the finish)
// and of an uninstall run (the log read, the removal confirmed and done). It
// owns the run's one machine, its journal, its log lines, the rollback and
// the finish, and decides the exit code. Everything it asks or shows goes
// through one SessionObserver; everything it needs of the operating system
// through one SessionHost. The wizard and the silent run are two observers
// of the same session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bootstrap/bootstrap.h"
#include "engine/core/code_pages.h"
#include "engine/core/run_marker.h"
#include "engine/install/action_log.h"
#include "engine/install/install_machine.h"
#include "engine/install/install_plan.h"
#include "engine/install/install_run.h"
#include "engine/install/uninstall_machine.h"
#include "engine/install/uninstall_run.h"
#include "engine/session/install_choices.h"
#include "engine/session/run_folder.h"
#include "engine/setup/destination_check.h"
#include "engine/setup/ini_source.h"
#include "engine/setup/registry_source.h"
#include "engine/setup/run_switches.h"
#include "engine/setup/setup_config.h"

namespace pellmark::session {

// The phases of a run, in the order they are passed. Setup: Expanding ->
// Configured -> Choosing -> Prepared -> Installing -> (RolledBack |
// Installed) -> Finishing -> Done. Uninstall: Reading -> Confirming ->
// Removing -> Removed -> Done. Either road starts with Recovering when an
// earlier run left changes that are not undone yet. A cancel or a failure
// goes to Done from wherever the run is.
enum class Phase : uint8_t {
    Recovering,  // the rest of an earlier run's undo, before anything else
    Expanding,   // the medium into the work folder
    Configured,  // install.cfg and finstall.cfg read from the work folder
    Choosing,    // the destination folder and the shortcuts
    Prepared,    // the installation folder made and its log written
    Installing,
    RolledBack,  // everything the run changed taken back
    Installed,   // the installation kept
    Finishing,   // follow-up programs, the work folder, launch or restart
    Reading,     // the uninstall log and the configuration beside it
    Confirming,  // the uninstaller's "&Start"
    Removing,
    Removed,
    Done,
};
const char* PhaseName(Phase phase);

// The folders of a setup run, as setup.exe has set them up.
struct SessionFolders {
    std::string sourceDir;    // the medium, ending with "\"
    std::string workDir;      // ending with "\"
    std::string programPath;  // the running program, copied into workDir as setup.exe
    bool ownsWorkDir = false; // this run created workDir and removes it at the end
};

// Nobody is there to decide (the silent run, /S). Setup: the first file that
// cannot be installed ends the run, which is then undone ("Undoing the
// installation", no reason: nobody is told one); the launch is written to
// the log with its outcome once tried; a restart is asked for without a log
// line and the exit code still says a restart is needed. Uninstall: the exit
// code says whether everything went (kExitFailed otherwise, or without a log
// to go by, or with an install.cfg that cannot be used, which is logged);
// the removal copy's own program and the folders holding only it go after
// the result has been reported to the waiting original
// (SessionHost::ReportRemovalResult). Attended, an uninstall ends with
// kExitDone whatever it removed: its page has shown the outcome.
struct SetupSessionRequest {
    SessionFolders folders;
    bool unattended = false;
};

struct UninstallSessionRequest {
    std::string installFolder;    // holding uninstaller.cfg (and setup.exe), ending with "\"
    std::string registeredTitle;  // the title Windows' list started it for when the log has gone; else ""
    bool unattended = false;
};

// ---- What the observer is told and asked ---------------------------------------------------

// The medium once expanded and read (Configured): what the wizard's pages
// and looks are made from.
struct SetupMedium {
    setup::SetupConfig config;
    std::vector<std::string> fileListLines;  // finstall.cfg
    std::string workDir;                     // the expanded medium, ending with "\"
    uint64_t payloadBytes = 0;               // the payload's expanded size
    std::string proposedFolder;              // the destination page's first folder
    // license.txt of the expanded medium in the process code page; none
    // when the medium has no licence.
    std::optional<std::string> licence;
};

// Choosing: the destination folder and the shortcuts. The first time the
// configured defaults; asked again after a refusal, what was chosen then.
struct ChoiceQuestion {
    std::string folder;
    ShortcutSelection shortcuts;
    bool askedAgain = false;  // after a refusal: back to the destination page, not the first page
    // The destination page's check of a folder on this machine: "" accepts,
    // else the refusal's message. May be called from any thread while the
    // question is open.
    std::function<std::string(const std::string& folder)> checkDestination;
};

struct InstallChoices {
    std::string installFolder;
    ShortcutSelection shortcuts;
};

enum class KeepOrUndo : uint8_t { Keep, Undo };

// The Finished page.
struct FinishQuestion {
    std::string productTitle;
    bool restartNeeded = false;  // a file in use is replaced when Windows restarts
    bool offersRestart = false;  // the product offers "ReStart Windows"
    std::string launchProgram;   // what "Launch Program" starts (macros expanded); "" for none
};

struct FinishAnswer {
    // false: the run ends here (the window was closed instead of "&Finished"):
    // no follow-up program runs, nothing is launched, no restart.
    bool finish = true;
    bool launch = false;   // start FinishQuestion::launchProgram
    bool restart = false;  // ask Windows to restart
};

// The uninstaller's page before "&Start" (Confirming).
struct UninstallInfo {
    std::string title;       // the title to remove; "" when there is nothing to go by (only Cancel is offered)
    bool logFound = false;   // false with a title: the log has gone, "&Start" removes nothing
    std::string statusText;  // the status line before "&Start" ("" leaves it as it is)
};

// Every call comes from the thread that runs the session; a question's
// return value is the answer (the session waits for it). A view on another
// thread marshals each call to its own. Only ChooseInstallation,
// ChooseFinish and ConfirmRemoval must be answered by the view; everything
// else defaults to nothing shown and the unattended answer.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // Each phase as it is entered, Done included.
    virtual void PhaseEntered(Phase phase) {}

    // A plain message box with OK: the expansion's messages ("Please Insert
    // Disk #2 into Floppy Drive.", "Error Expanding Files!!"), a refusal, the
    // skipped entries, the undo report, the uninstall summary, an error.
    virtual void ShowMessage(const std::string& text) {}

    // ---- Recovering ----
    // An earlier run ended before its changes were kept or undone (it was
    // killed, or its undo was blocked): question says which and asks whether
    // to undo them now. true undoes them, and the run goes on only once they
    // are; false ends the run (kExitFailed), nothing installed over them.
    virtual bool ConfirmRecovery(const std::string& question) { return true; }

    // ---- Expanding (the expansion box) ----
    // The segment reader's box for the next disk: Ok looks again, Cancel
    // ends the run as cancelled, GiveUp (nobody is there) as failed.
    virtual MountReply ConfirmMount(const std::string& message) { return MountReply::GiveUp; }
    virtual void ExpansionProgress(int position, int maximum) {}

    // ---- Configured, Choosing ----
    // The configuration once read: in a setup after the expansion; in an
    // uninstall while Reading, from the installation folder (no proposed
    // folder), when the log names a title.
    virtual void Configured(const SetupMedium& medium) {}
    // nullopt: the person cancelled (the run ends with kExitCancelled).
    virtual std::optional<InstallChoices> ChooseInstallation(const ChoiceQuestion& question) = 0;
    // The choices were refused (the destination's check, or the preparation:
    // a folder that cannot be made, another product's log, too little room),
    // nothing changed yet. true: ask for the choices again (the wizard shows
    // the message first); false: the run ends as failed.
    virtual bool ChoicesRefused(const std::string& message) { return false; }

    // ---- Installing (the install page; its texts are the page's own) ----
    virtual void InstallPhaseText(const std::string& text) {}     // Label2
    virtual void InstallFileText(const std::string& text) {}      // Dest1
    virtual void InstallShortcutText(const std::string& text) {}  // Label1
    virtual void InstallProgress(size_t position, size_t maximum) {}
    // 1: files are being copied, 2: shortcuts, 3: INI and registry values.
    virtual void InstallStepStarted(int step) {}
    // Polled between files and changes: true stops the run, which is then
    // undone (kExitCancelled).
    virtual bool CancelRequested() { return false; }
    // The run itself has stopped, whichever way: nothing is left to cancel
    // (its undo, the keep-or-undo question or the Finished page follows).
    virtual void InstallRunEnded() {}
    // Some files could not be installed: report lists them (and the skipped
    // entries). Keep ends with kExitFailed but goes on to the Finished page.
    virtual KeepOrUndo AskKeepOrUndo(const std::string& report) { return KeepOrUndo::Undo; }

    // ---- Installed, Finishing (the Finished page) ----
    virtual FinishAnswer ChooseFinish(const FinishQuestion& question) = 0;
    // The page's heading as the finish goes: "Launching External
    // Applications", "Removing Up Tempoary Files", "Install Completed".
    virtual void FinishText(const std::string& text) {}

    // ---- Reading, Confirming (the Uninstaller page) ----
    // true: "&Start"; false: Cancel (the run ends, nothing removed).
    virtual bool ConfirmRemoval(const UninstallInfo& info) = 0;

    // ---- Removing ----
    virtual void UninstallStatusText(const std::string& text) {}  // "Deleteing x", "Skipping x", "Removing f"
    virtual void UninstallProgress(size_t position, size_t maximum) {}
    // 1 files, 2 emptied folders, 3 folders, 4 INI and registry values.
    virtual void UninstallStepStarted(int step) {}
    // install::SystemFileQuestion(path) with Yes, No and All.
    virtual install::SystemFileAnswer AskSystemFile(const std::string& path) { return install::SystemFileAnswer::All; }

    // ---- Removed ----
    // summary: install::UninstallSummary of the result; its first line is the
    // heading. A summary that lists what stayed or was kept is also shown
    // with ShowMessage right after.
    virtual void Removed(const install::UninstallResult& result, const std::string& summary) {}
};

// What the session needs of the operating system. Called on the session's
// thread only, except LongFormOfFolder and OwnFolders, which the destination
// check may call from a view's thread.
class SessionHost {
public:
    virtual ~SessionHost() = default;

    // Files of the work or installation folder. OpenIni reads an INI file as
    // the profile functions do (a missing file reads as empty).
    virtual std::unique_ptr<setup::IniSource> OpenIni(const std::string& path) = 0;
    virtual std::optional<std::string> ReadWholeFile(const std::string& path) = 0;

    // The run's one machine (made once per run).
    virtual std::unique_ptr<install::InstallMachine> MakeInstallMachine() = 0;
    virtual std::unique_ptr<install::UninstallMachine> MakeUninstallMachine() = 0;

    // The machine's folders: the Windows directory (no trailing "\"), the
    // shell folders shortcuts go to (Quick Launch included), the folders the
    // destination check refuses and the uninstaller never removes, the
    // registry an earlier installation is found in, and a folder's long form
    // (8.3 names expanded).
    virtual std::string WindowsDir() = 0;
    virtual install::ShortcutFolders ShellFolders() = 0;
    virtual setup::MachineFolders OwnFolders() = 0;
    virtual const setup::RegistrySource& Registry() = 0;
    virtual std::string LongFormOfFolder(const std::string& folder) = 0;

    // A follow-up program of [Launch Applications], started in its own
    // folder and waited for.
    struct ProgramRun {
        bool started = false;
        std::optional<uint32_t> exitCode;  // once ended, when the system tells it
        std::string why;                   // not started: the system's reason
    };
    virtual ProgramRun RunProgramAndWait(const std::string& program) = 0;
    // The installed program, not waited for. nullopt once started, else the
    // reason it was not.
    virtual std::optional<std::string> LaunchProgram(const std::string& program) = 0;
    // nullopt once Windows has been asked to restart, else the reason.
    virtual std::optional<std::string> RestartWindows() = 0;
    // Deletes the run's work folder tree.
    virtual void RemoveWorkFolder(const std::string& workDir) = 0;

    // The unattended uninstall (the removal copy): whether folder holds the
    // one entry name (a file or a folder) and nothing else; and the exit
    // code handed to the original that waits for it, true once the original
    // has ended (its setup.exe can then go).
    virtual bool FolderHoldsOnly(const std::string& folder, const std::string& name) = 0;
    virtual bool ReportRemovalResult(int exitCode) = 0;

    // This run as a record names it, and whether a recorded run has ended:
    // true only when the system says that process is gone, so a live
    // removal is never taken for a killed one.
    virtual RunIdentity CurrentRun() = 0;
    virtual bool RunHasEnded(const RunIdentity& run) = 0;

    // The run has reached a named point ("expanding", "copying-first",
    // "copying-last", "shortcuts", "entry", "undoing", "removing"): where
    // the tests that kill or block a run from outside hold it. Nothing
    // happens in a real run.
    virtual void Checkpoint(std::string_view point) {}

    // The install run's folder on disk (its journal, its backups, the marker
    // naming this process), fresh and registered as an administrator's run;
    // nullptr when the host keeps none (the journal then lives in memory
    // only). Throws pellmark::Exception when it cannot be made.
    virtual std::unique_ptr<RunFolder> CreateRunFolder() { return nullptr; }
    // The registered run folders whose process has ended; the folder of a
    // run that is still going is never among them.
    virtual std::vector<EndedRun> EndedRuns() { return {}; }

    // The code page this process's text is in and the system's own ANSI
    // code page (engine/core/code_pages.h), and the conversions between
    // code pages.
    virtual text::ProcessCodePages CodePages() { return {}; }
    virtual const text::CodePageConverter& Converter() { return text::PlatformCodePages(); }
};

// ---- The outcome -----------------------------------------------------------------------------

struct SessionResult {
    int exitCode = setup::kExitFailed;
    std::vector<Phase> phases;  // in the order passed, Done last

    // What was done.
    std::string installFolder;   // as chosen; "" before the choices were made
    bool installed = false;      // the installation ran to its end and was kept
    bool restartNeeded = false;  // a file waits for Windows to restart
    bool launched = false;       // the installed program was started
    bool restartRequested = false;
    bool removed = false;        // the uninstall removed everything its log names

    // What failed.
    bool cancelled = false;              // the person cancelled (disk, choices, install page)
    std::string expansionError;          // the expansion's failure in full; "" when it succeeded
    std::string refusal;                 // the refusal of the choices that ended the run
    std::optional<std::string> fatalError;        // what ended the installation run early
    std::vector<install::FailedItem> failedFiles; // files that could not be installed
    std::string error;                   // an unexpected error's message, which ended the run

    // What was undone.
    bool rolledBack = false;
    std::vector<install::FailedItem> notUndone;
    // The run folder kept for a later undo ("" when none is): what could
    // not be undone yet, with its backups and restore list.
    std::string keptRunFolder;
    // The installation folders of earlier runs whose undo this run finished.
    std::vector<std::string> recovered;

    // The uninstall run's own outcome.
    install::UninstallResult uninstall;
};

// Runs every phase of a setup to Done on the calling thread; every action
// goes to log, in today's lines.
SessionResult RunSetupSession(const SetupSessionRequest& request, SessionHost& host, SessionObserver& observer,
                              install::ActionLog& log);

// The same for an uninstall of the installation in request.installFolder.
SessionResult RunUninstallSession(const UninstallSessionRequest& request, SessionHost& host,
                                  SessionObserver& observer, install::ActionLog& log);

}  // namespace pellmark::session
