#include "engine/session/session.h"

#include <exception>
#include <map>
#include <optional>
#include <utility>

#include "engine/core/exception.h"
#include "engine/core/medium_names.h"
#include "engine/core/paths.h"
#include "engine/install/action_texts.h"
#include "engine/install/finish_actions.h"
#include "engine/install/journal_file.h"
#include "engine/install/log_digest.h"
#include "engine/install/logging_observers.h"
#include "engine/install/removal_copy.h"
#include "engine/install/removal_record.h"
#include "engine/install/rollback.h"
#include "engine/install/uninstall_log.h"
#include "engine/setup/destinations.h"
#include "engine/setup/file_list.h"
#include "engine/setup/install_folder.h"
#include "engine/setup/medium_texts.h"
#include "engine/setup/memory_ini.h"
#include "engine/setup/product_title.h"

namespace pellmark::session {
namespace {

constexpr const char* kLaunchingText = "Launching External Applications";
constexpr const char* kRemovingTempText = "Removing Up Tempoary Files";
constexpr const char* kCompletedText = "Install Completed";
constexpr const char* kCancelledWhy = "The installation was cancelled.";
constexpr const char* kUndoneAtRequestWhy = "The installation was undone at your request.";

// The phases passed and the exit code, as the run goes.
class Road {
public:
    explicit Road(SessionObserver& observer) : observer_(observer) {}
    void Enter(Phase phase) {
        result.phases.push_back(phase);
        observer_.PhaseEntered(phase);
    }
    SessionResult End(int exitCode) {
        result.exitCode = exitCode;
        Enter(Phase::Done);
        return std::move(result);
    }
    SessionResult result;

private:
    SessionObserver& observer_;
};

// The expansion box's questions and progress, passed to the observer.
// The first member written is the "expanding" checkpoint.
class ExpansionView : public BootstrapUi {
public:
    ExpansionView(SessionObserver& observer, SessionHost& host) : observer_(observer), host_(host) {}
    void ShowMessage(const std::string& text) override { observer_.ShowMessage(text); }
    MountReply ConfirmMount(const std::string& message) override { return observer_.ConfirmMount(message); }
    void SetProgress(int position, int max) override { observer_.ExpansionProgress(position, max); }
    void ProcessMessages() override {}
    void MemberWritten(const std::string&) override {
        if (membersWritten_++ == 0) host_.Checkpoint("expanding");
    }

private:
    SessionObserver& observer_;
    SessionHost& host_;
    int membersWritten_ = 0;
};

class InstallView : public install::InstallObserver {
public:
    InstallView(SessionObserver& observer, SessionHost& host) : observer_(observer), host_(host) {}
    void PhaseText(const std::string& text) override { observer_.InstallPhaseText(text); }
    void FileText(const std::string& text) override { observer_.InstallFileText(text); }
    void ShortcutText(const std::string& text) override { observer_.InstallShortcutText(text); }
    void Progress(size_t position, size_t maximum) override { observer_.InstallProgress(position, maximum); }
    void StepStarted(int step) override { observer_.InstallStepStarted(step); }
    bool CancelRequested() override { return observer_.CancelRequested(); }
    void Reached(std::string_view point) override { host_.Checkpoint(point); }

private:
    SessionObserver& observer_;
    SessionHost& host_;
};

// Unattended (createdBy set), nobody is asked about a system file: one the
// installation made goes, one that was there before it stays. The first
// file removed is the "removing" checkpoint.
class UninstallView : public install::UninstallObserver {
public:
    UninstallView(SessionObserver& observer, SessionHost& host, const install::UninstallLog* createdBy)
        : observer_(observer), host_(host), createdBy_(createdBy) {}
    void Removed(install::RemovedKind kind, const std::string&) override {
        if (kind == install::RemovedKind::File && filesRemoved_++ == 0) host_.Checkpoint("removing");
    }
    void StatusText(const std::string& text) override { observer_.UninstallStatusText(text); }
    void Progress(size_t position, size_t maximum) override { observer_.UninstallProgress(position, maximum); }
    void StepStarted(int step) override { observer_.UninstallStepStarted(step); }
    install::SystemFileAnswer AskSystemFile(const std::string& path) override {
        if (!createdBy_) return observer_.AskSystemFile(path);
        return createdBy_->Contains(install::LogSection::Created, path) ? install::SystemFileAnswer::Yes
                                                                        : install::SystemFileAnswer::No;
    }

private:
    SessionObserver& observer_;
    SessionHost& host_;
    const install::UninstallLog* createdBy_;
    int filesRemoved_ = 0;
};

// The box after an undo: why, and whether everything was taken back.
std::string UndoReport(const std::string& why, const install::RollbackResult& undone) {
    std::string message = why + "\r\n\r\n";
    if (undone.Complete()) return message + "Setup has undone everything it changed.";
    message += "Setup could not undo everything it changed:";
    for (const install::FailedItem& item : undone.notUndone)
        message += "\r\n" + item.path + (item.why.empty() ? "" : " (" + item.why + ")");
    return message;
}

// What a kept run folder holds, said where it is kept.
std::string KeptText(const std::string& runFolder) {
    return "What is still to be put back is kept in " + runFolder + " (listed in " + kRestoreListName +
           "): setup undoes the rest when it is run again.";
}

std::string FailedItemsText(const std::vector<install::FailedItem>& items) {
    std::string text;
    for (const install::FailedItem& item : items)
        text += "\r\n" + item.path + (item.why.empty() ? "" : " (" + item.why + ")");
    return text;
}

// After an undo: the run folder goes once nothing is left to take back;
// else it stays with what is still to be undone. "" when it went, else the
// folder kept.
std::string SettleRunFolder(RunFolder& runFolder, const std::string& installFolder, const install::Journal& journal,
                            const install::RollbackResult& undone, install::ActionLog& log) {
    const install::Journal still = install::StillToUndo(journal, undone);
    if (still.empty()) {
        runFolder.Remove();
        return "";
    }
    runFolder.Keep(install::JournalFileText(installFolder, still), install::RestoreListText(still));
    log.Write("Kept what is still to be undone in " + runFolder.Path());
    return runFolder.Path();
}

// Earlier runs that ended before their changes were kept or undone (killed,
// or an undo that was blocked): the rest of each undo, before anything
// else. False when one is left (declined, unreadable, still incomplete):
// the road then ends, so nothing is installed over it.
bool RecoverEndedRuns(SessionHost& host, SessionObserver& observer, install::ActionLog& log, Road& road,
                      bool unattended) {
    std::vector<EndedRun> runs = host.EndedRuns();
    if (runs.empty()) return true;
    road.Enter(Phase::Recovering);
    const auto stop = [&](const std::string& message) {
        log.Write("Error: " + message);
        observer.ShowMessage(message);
        road.result.error = message;
        return false;
    };
    for (EndedRun& run : runs) {
        const std::string where = run.folder->Path();
        const install::JournalReadBack read =
            run.journalText ? install::ReadJournalFile(*run.journalText, run.folder->BackupFolder())
                            : install::JournalReadBack{{}, {}, false, "cannot be read"};
        if (!read.refusal.empty())
            return stop("Setup cannot undo the earlier run kept in " + where + ": " + read.refusal +
                        ". Setup ends here, so that nothing is installed over it. What that run replaced is kept "
                        "in the folder's backups; once an administrator has put back what is needed and removed "
                        "the folder, setup can run again.");
        const std::string& folder = read.installFolder;
        if (read.journal.empty()) {  // ended before it changed anything
            run.folder->Remove();
            continue;
        }
        const std::string question = "An earlier run of setup did not finish installing into " + folder +
                                     ", and not all of its changes are undone yet. What it replaced is kept in " +
                                     where +
                                     ".\r\n\r\nUndo those changes now? Setup goes on only once they are undone.";
        if (!unattended && !observer.ConfirmRecovery(question)) {
            road.result.cancelled = true;
            return stop("The earlier installation into " + folder +
                        " was not undone. Setup ends here, so that nothing is installed over it.");
        }
        log.Write("Undoing an earlier installation into " + folder + ": its run ended before it was finished");
        install::RollbackResult undone;
        {
            const std::unique_ptr<install::InstallMachine> machine = host.MakeInstallMachine();
            install::InstallObserver quiet;
            undone = install::RollBackInstallation(read.journal, *machine, quiet);
        }
        for (const install::FailedItem& item : undone.notUndone)
            log.Write("Could not undo " + item.path + (item.why.empty() ? "" : ": " + item.why));
        const std::string kept = SettleRunFolder(*run.folder, folder, read.journal, undone, log);
        if (!kept.empty()) {
            road.result.keptRunFolder = kept;
            road.result.notUndone = undone.notUndone;
            return stop("Setup could not undo everything of the earlier installation into " + folder + ":" +
                        FailedItemsText(undone.notUndone) + "\r\n\r\n" + KeptText(kept) +
                        " Setup ends here, so that nothing is installed over it.");
        }
        log.Write("Undid the earlier installation into " + folder);
        road.result.recovered.push_back(folder);
    }
    return true;
}

// The box before the Finished page: the files not installed and the
// configuration entries skipped, "" when there is neither.
std::string InstallReport(const install::InstallResult& run) {
    std::string report = install::FailedFilesMessage(run.failedFiles);
    if (const std::string skipped = install::SkippedEntriesMessage(run.skipped); !skipped.empty())
        report += (report.empty() ? "" : "\r\n\r\n") + skipped;
    return report;
}

class SetupRoad {
public:
    SetupRoad(const SetupSessionRequest& request, SessionHost& host, SessionObserver& observer, install::ActionLog& log)
        : request_(request), folders_(request.folders), host_(host), observer_(observer), log_(log), road_(observer) {}

    SessionResult Run() {
        try {
            if (!RecoverEndedRuns(host_, observer_, log_, road_, request_.unattended))
                return road_.End(setup::kExitFailed);
            return Expand() ? Choose() : road_.End(road_.result.cancelled ? setup::kExitCancelled : setup::kExitFailed);
        } catch (const std::exception& error) {
            road_.result.error = error.what();
            log_.Write(std::string("Error: ") + error.what());
            observer_.ShowMessage(error.what());
            machine_.reset();
            return road_.End(setup::kExitFailed);
        }
    }

private:
    bool Expand() {
        road_.Enter(Phase::Expanding);
        BootstrapRequest expansion;
        expansion.SourceDir = folders_.sourceDir;
        expansion.WorkDir = folders_.workDir;
        expansion.ProgramPath = folders_.programPath;
        expansion.CodePages = host_.CodePages();
        expansion.Converter = &host_.Converter();
        medium_.workDir = folders_.workDir;
        // Read here, inside the expansion: a configuration that cannot be
        // used fails it like a damaged disk.
        expansion.AfterExpansion = [this](const BootstrapResult& expanded) {
            medium_.config = setup::ReadSetupConfig(*host_.OpenIni(folders_.workDir + medium::kInstallConfig), false);
            medium_.fileListLines =
                setup::SplitTextLines(host_.ReadWholeFile(folders_.workDir + medium::kFileList).value_or(""));
            windowsDir_ = host_.WindowsDir();
            medium_.proposedFolder = ProposedFolder(medium_.config, windowsDir_, host_.Registry());
            if (const auto licence = host_.ReadWholeFile(folders_.workDir + medium::kLicence)) {
                medium_.licence = setup::LicenceTextIn(host_.Converter(), *licence, expanded.TextCodePage,
                                                       host_.CodePages().process, medium::kLicence);
            }
            RefuseNothingToInstall(medium_.config, medium_.fileListLines, folders_.workDir, expanded.Written,
                                   medium_.proposedFolder, windowsDir_);
        };
        ExpansionView view(observer_, host_);
        const BootstrapResult expanded = RunBootstrapExpansion(expansion, view);
        for (const std::string& line : install::ExpansionTexts(expanded)) log_.Write(line);
        medium_.payloadBytes = expanded.Bytes > 0 ? static_cast<uint64_t>(expanded.Bytes) : 0;
        if (expanded.ExpandFailed) {
            road_.result.expansionError = expanded.Error;
            road_.result.cancelled = expanded.Cancelled;
            return false;
        }
        road_.Enter(Phase::Configured);
        observer_.Configured(medium_);
        return true;
    }

    // Choosing until the choices are accepted and prepared, then the rest.
    SessionResult Choose() {
        ChoiceQuestion question;
        question.folder = medium_.proposedFolder;
        question.shortcuts = DefaultShortcutSelection(medium_.config);
        SessionHost& host = host_;
        question.checkDestination = [&host](const std::string& folder) {
            return DestinationRefusalText(folder, host.OwnFolders(),
                                          [&host](const std::string& typed) { return host.LongFormOfFolder(typed); });
        };
        for (;;) {
            road_.Enter(Phase::Choosing);
            const std::optional<InstallChoices> choices = observer_.ChooseInstallation(question);
            if (!choices) {
                road_.result.cancelled = true;
                return road_.End(setup::kExitCancelled);
            }
            road_.result.installFolder = choices->installFolder;
            question.folder = choices->installFolder;
            question.shortcuts = choices->shortcuts;
            question.askedAgain = true;
            if (const std::string refusal = question.checkDestination(choices->installFolder); !refusal.empty()) {
                if (observer_.ChoicesRefused(refusal)) continue;
                log_.Write("Error: " + choices->installFolder + ": " + refusal);
                road_.result.refusal = refusal;
                return road_.End(setup::kExitFailed);
            }
            installRequest_ = BuildInstallRequest(medium_.config, medium_.fileListLines, choices->installFolder,
                                                  folders_.workDir, folders_.ownsWorkDir, choices->shortcuts,
                                                  {windowsDir_, host_.ShellFolders()});
            installRequest_.payloadBytes = medium_.payloadBytes;
            installRequest_.failedFileEndsRun = request_.unattended;
            installRequest_.codePages = host_.CodePages();
            if (!machine_) machine_ = host_.MakeInstallMachine();
            OpenRunFolder(choices->installFolder);
            start_ = install::PrepareInstallation(installRequest_, *machine_);
            if (start_.problem == install::InstallStart::Problem::None) break;
            DropRunFolder();  // nothing was changed
            // The title is installed elsewhere: the page comes back with that folder.
            if (!start_.registeredFolder.empty()) question.folder = start_.registeredFolder;
            // Nothing was changed yet: back to the choices, or the end.
            if (observer_.ChoicesRefused(start_.message)) {
                log_.Write("Installation not started: " + start_.message);
                continue;
            }
            log_.Write("Error: " + start_.message);
            road_.result.refusal = start_.message;
            machine_.reset();
            return road_.End(setup::kExitFailed);
        }
        road_.Enter(Phase::Prepared);
        return Install();
    }

    // The run's journal and backups on disk, where the host keeps them.
    void OpenRunFolder(const std::string& installFolder) {
        runFolder_ = host_.CreateRunFolder();
        if (!runFolder_) return;
        installFolder_ = setup::NormaliseInstallFolder(installFolder);
        runFolder_->AppendLine(install::JournalHeaderLine(installFolder_), false);
        installRequest_.journalFile = runFolder_.get();
        installRequest_.backupFolder = runFolder_->BackupFolder();
    }

    void DropRunFolder() {
        if (runFolder_) runFolder_->Remove();
        runFolder_.reset();
        installRequest_.journalFile = nullptr;
        installRequest_.backupFolder.clear();
    }

    SessionResult Install() {
        road_.Enter(Phase::Installing);
        InstallView view(observer_, host_);
        install::LoggingInstallObserver logging(view, log_);
        const install::InstallResult run = install::RunInstallation(installRequest_, start_, *machine_, logging);
        observer_.InstallRunEnded();
        install::LogInstallResult(log_, run);
        SessionResult& result = road_.result;
        result.failedFiles = run.failedFiles;
        result.fatalError = run.fatalError;
        result.restartNeeded = run.restartNeeded;
        if (run.cancelled) {
            result.cancelled = true;
            return Undo(run.journal, logging, kCancelledWhy, setup::kExitCancelled);
        }
        if (run.fatalError) return Undo(run.journal, logging, *run.fatalError, setup::kExitFailed);
        int exitCode = run.restartNeeded ? setup::kExitRestartNeeded : setup::kExitDone;
        const std::string report = InstallReport(run);
        if (!run.failedFiles.empty()) {
            // Some files are missing: the person decides whether the rest stays.
            if (observer_.AskKeepOrUndo(report) == KeepOrUndo::Undo)
                return Undo(run.journal, logging, kUndoneAtRequestWhy, setup::kExitFailed);
            exitCode = setup::kExitFailed;  // kept, but not every file is there
        } else if (!report.empty()) {
            observer_.ShowMessage(report);
        }
        // The machine lets go of the work files it was removing before the
        // work folder goes.
        machine_.reset();
        DropRunFolder();  // kept: nothing is undone any more
        result.installed = true;
        road_.Enter(Phase::Installed);
        return Finish(exitCode);
    }

    SessionResult Undo(const install::Journal& journal, install::InstallObserver& view, const std::string& why,
                       int exitCode) {
        log_.Write(request_.unattended ? std::string("Undoing the installation") : "Undoing the installation: " + why);
        host_.Checkpoint("undoing");
        const install::RollbackResult undone = install::RollBackInstallation(journal, *machine_, view);
        for (const install::FailedItem& item : undone.notUndone)
            log_.Write("Could not undo " + item.path + (item.why.empty() ? "" : ": " + item.why));
        machine_.reset();
        // The run folder is written from the journal in memory: it names
        // every change made, and only those.
        std::string kept;
        if (runFolder_) kept = SettleRunFolder(*runFolder_, installFolder_, journal, undone, log_);
        runFolder_.reset();
        road_.result.rolledBack = true;
        road_.result.notUndone = undone.notUndone;
        road_.result.keptRunFolder = kept;
        road_.Enter(Phase::RolledBack);
        observer_.ShowMessage(UndoReport(why, undone) + (kept.empty() ? "" : "\r\n\r\n" + KeptText(kept)));
        return road_.End(exitCode);
    }

    SessionResult Finish(int exitCode) {
        const setup::SetupConfig& config = medium_.config;
        FinishQuestion question;
        question.productTitle = config.productTitle;
        question.restartNeeded = road_.result.restartNeeded;
        question.offersRestart = config.settings.rebootOption;
        if (!config.settings.launchApplication.empty())
            question.launchProgram = setup::ExpandPathMacro(
                config.settings.launchApplication, setup::FolderContext(installRequest_.installFolder, windowsDir_));
        const FinishAnswer answer = observer_.ChooseFinish(question);
        if (!answer.finish) return road_.End(exitCode);

        road_.Enter(Phase::Finishing);
        RunFollowUpPrograms();
        observer_.FinishText(kRemovingTempText);
        if (folders_.ownsWorkDir) host_.RemoveWorkFolder(folders_.workDir);
        // From here Windows may end the session.
        const bool launch = answer.launch && !question.launchProgram.empty();
        if (launch) Launch(question.launchProgram);
        // The Finished page offers one of the two; unattended, both may be wanted.
        if (answer.restart && (request_.unattended || !launch)) Restart(exitCode);
        observer_.FinishText(kCompletedText);
        return road_.End(exitCode);
    }

    void RunFollowUpPrograms() {
        const std::vector<install::FollowUpProgram> programs =
            install::FollowUpPrograms(medium_.config.launchEntries, folders_.workDir);
        if (programs.empty()) return;
        observer_.FinishText(kLaunchingText);
        for (const install::FollowUpProgram& program : programs) {
            if (program.path.empty()) {  // a path that would leave the work folder
                log_.Write(install::FollowUpSkippedText(program));
                continue;
            }
            const SessionHost::ProgramRun run = host_.RunProgramAndWait(program.path);
            if (!run.started)
                log_.Write(install::FollowUpFailedText(program.path, run.why));
            else if (run.exitCode)
                log_.Write(install::FollowUpText(program.path, *run.exitCode));
        }
    }

    void Launch(const std::string& program) {
        if (request_.unattended) {
            const std::optional<std::string> failure = host_.LaunchProgram(program);
            log_.Write(failure ? install::LaunchFailedText(program, *failure) : install::LaunchText(program));
            road_.result.launched = !failure;
            return;
        }
        log_.Write(install::LaunchText(program));
        road_.result.launched = !host_.LaunchProgram(program);
    }

    void Restart(int& exitCode) {
        if (request_.unattended) {
            road_.result.restartRequested = !host_.RestartWindows();
            return;
        }
        log_.Write(install::RestartText());
        if (const std::optional<std::string> failure = host_.RestartWindows()) {
            log_.Write(install::RestartFailedText(*failure));
            return;
        }
        road_.result.restartRequested = true;
        if (exitCode == setup::kExitRestartNeeded) exitCode = setup::kExitDone;
    }

    const SetupSessionRequest& request_;
    const SessionFolders& folders_;
    SessionHost& host_;
    SessionObserver& observer_;
    install::ActionLog& log_;
    Road road_;
    SetupMedium medium_;
    std::string windowsDir_;
    install::InstallRequest installRequest_;
    install::InstallStart start_;
    std::unique_ptr<install::InstallMachine> machine_;  // the run's one machine
    std::unique_ptr<RunFolder> runFolder_;              // its journal and backups on disk, if the host keeps them
    std::string installFolder_;                         // normalised, as the journal names it
};

std::string EntryKey(const std::string& title) {
    return std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName(title);
}

enum class RecordedRemoval { None, Ended, Live };

// The record of an earlier removal in the title's entry. One that cannot
// be read names no run that could still go on: it counts as ended.
RecordedRemoval FindRecordedRemoval(SessionHost& host, const std::string& title) {
    const setup::RegistryValue value =
        host.Registry().Read(setup::RegistryRoot::LocalMachine, EntryKey(title), install::kUninstallRunValue);
    if (value.kind == setup::RegistryValue::Kind::KeyMissing ||
        value.kind == setup::RegistryValue::Kind::ValueMissing)
        return RecordedRemoval::None;
    const std::optional<RunIdentity> run =
        value.kind == setup::RegistryValue::Kind::String ? install::ParseUninstallRun(value.text) : std::nullopt;
    return run && !host.RunHasEnded(*run) ? RecordedRemoval::Live : RecordedRemoval::Ended;
}

// Only into this installation's own entry, never creating one. False when
// there is none to write into. Throws when the entry cannot be written: no
// removal starts that a kill could leave unfinishable.
bool RecordRemoval(install::UninstallMachine& machine, const std::string& folder, const std::string& title,
                   const RunIdentity& run) {
    const auto root = setup::RegistryRoot::LocalMachine;
    const setup::RegistryValue command = machine.ReadRegistryValue(root, EntryKey(title), "UninstallString");
    if (command.kind != setup::RegistryValue::Kind::String) return false;
    const auto registered = setup::FolderFromUninstallString(command.text, title);
    if (!registered || !SamePath(*registered, folder)) return false;
    machine.WriteValueInExistingKey(root, EntryKey(title), install::kUninstallRunValue, install::UninstallRunText(run));
    return true;
}

void ClearRemovalRecord(install::UninstallMachine& machine, const std::string& title) {
    const auto root = setup::RegistryRoot::LocalMachine;
    if (!machine.RegistryKeyExists(root, EntryKey(title))) return;
    install::FailureOf([&] { machine.DeleteRegistryValue(root, EntryKey(title), install::kUninstallRunValue); });
}

}  // namespace

const char* PhaseName(Phase phase) {
    switch (phase) {
    case Phase::Recovering: return "Recovering";
    case Phase::Expanding: return "Expanding";
    case Phase::Configured: return "Configured";
    case Phase::Choosing: return "Choosing";
    case Phase::Prepared: return "Prepared";
    case Phase::Installing: return "Installing";
    case Phase::RolledBack: return "RolledBack";
    case Phase::Installed: return "Installed";
    case Phase::Finishing: return "Finishing";
    case Phase::Reading: return "Reading";
    case Phase::Confirming: return "Confirming";
    case Phase::Removing: return "Removing";
    case Phase::Removed: return "Removed";
    case Phase::Done: return "Done";
    }
    return "?";
}

SessionResult RunSetupSession(const SetupSessionRequest& request, SessionHost& host, SessionObserver& observer,
                              install::ActionLog& log) {
    return SetupRoad(request, host, observer, log).Run();
}

SessionResult RunUninstallSession(const UninstallSessionRequest& request, SessionHost& host,
                                  SessionObserver& observer, install::ActionLog& log) {
    Road road(observer);
    const std::string& folder = request.installFolder;
    const bool unattended = request.unattended;
    std::unique_ptr<install::UninstallMachine> machine;
    // Unattended, this is the removal copy: the original's setup.exe (and the
    // folders holding only it) go once the original has had the result.
    std::optional<install::DeferredSelfRemoval> deferred;
    const auto end = [&](int exitCode) {
        // The log already counted them as removed; one that stays after all
        // is said here (the result has gone to the original already).
        if (unattended && host.ReportRemovalResult(exitCode) && deferred)
            if (const std::optional<install::FailedItem> stays = deferred->RemoveDeferred())
                log.Write(install::NotRemovedText(*stays));
        return road.End(exitCode);
    };
    const int refusedExit = unattended ? setup::kExitFailed : setup::kExitDone;
    try {
        if (!RecoverEndedRuns(host, observer, log, road, unattended)) return end(setup::kExitFailed);
        road.Enter(Phase::Reading);
        UninstallInfo info;
        // The log and the configuration beside it are read once: their
        // digests are checked on these bytes, and the removal goes by them.
        std::map<std::string, std::optional<std::string>> readFiles;
        const auto readOnce = [&host, &readFiles](const std::string& path) {
            auto known = readFiles.find(path);
            if (known == readFiles.end()) known = readFiles.emplace(path, host.ReadWholeFile(path)).first;
            return known->second;
        };
        // The log and the copies of install.cfg and finstall.cfg beside it
        // are in the code page of the installation that wrote them (the
        // system's, for an earlier version): used in this process's, their
        // digests checked on the bytes as stored.
        const text::ProcessCodePages pages = host.CodePages();
        const std::optional<std::string> logBytes = readOnce(folder + medium::kUninstallLog);
        const int logCodePage = logBytes ? install::LogCodePageOf(*logBytes, pages.systemLegacy) : pages.process;
        const auto readInProcess = [&](const std::string& path) -> std::optional<std::string> {
            const std::optional<std::string> bytes = readOnce(path);
            if (!bytes) return std::nullopt;
            std::optional<std::string> text = install::InstalledTextInProcess(*bytes, logCodePage, pages);
            if (!text) throw Exception(install::UnreadableInstalledText(path, logCodePage, pages));
            return text;
        };
        std::optional<std::string> logText;
        try {
            logText = readInProcess(folder + medium::kUninstallLog);
        } catch (const Exception& error) {
            road.result.refusal = error.what();
            log.Write(std::string("Error: ") + error.what());
            observer.ShowMessage(error.what());
            return end(refusedExit);
        }
        info.logFound = logText.has_value();
        install::UninstallLog readLog;
        if (logText) readLog = install::UninstallLog::Parse(*logText);
        info.title = readLog.Title().value_or("");
        if (!logText && !request.registeredTitle.empty()) {
            // Started from Windows' list, but the log is gone: the page says
            // so before "&Start", which then removes nothing.
            info.title = request.registeredTitle;
            info.statusText = install::UninstallSummary(install::UninstallResult{});
        }
        SetupMedium medium;
        medium.workDir = folder;
        install::DigestCheck digests;
        if (!info.title.empty()) {
            try {
                medium.config = setup::ReadSetupConfig(
                    setup::MemoryIni(readInProcess(folder + medium::kInstallConfig).value_or("")), true);
                medium.fileListLines =
                    setup::SplitTextLines(readInProcess(folder + medium::kFileList).value_or(""));
            } catch (const std::exception& error) {
                // An install.cfg beside the log that cannot be used: say so and end.
                road.result.error = error.what();
                if (unattended) log.Write(std::string("Error: ") + error.what());
                observer.ShowMessage(error.what());
                return end(refusedExit);
            }
            // A log or configuration changed since the installation is not
            // gone by: said before anything is asked or removed. (Without a
            // log, nothing is removed anyway.)
            if (logText) digests = install::CheckInstalledFiles(folder, info.title, host.Registry(), readOnce);
            if (digests.outcome == install::DigestCheck::Outcome::Refused) {
                road.result.refusal = digests.why;
                log.Write("Error: " + digests.why);
                observer.ShowMessage(digests.why);
                return end(refusedExit);
            }
            if (logText) {
                const RecordedRemoval recorded = FindRecordedRemoval(host, info.title);
                if (recorded == RecordedRemoval::Live) {
                    const std::string why = install::RemovalRunningText(info.title);
                    road.result.refusal = why;
                    log.Write("Error: " + why);
                    observer.ShowMessage(why);
                    return end(setup::kExitFailed);
                }
                if (recorded == RecordedRemoval::Ended) {
                    info.statusText = install::UnfinishedRemovalText(info.title);
                    log.Write(info.statusText);
                }
            }
            observer.Configured(medium);
        }
        road.Enter(Phase::Confirming);
        if (!observer.ConfirmRemoval(info)) {
            road.result.cancelled = true;
            return end(setup::kExitDone);
        }
        if (info.title.empty()) return end(refusedExit);  // nothing to go by

        road.Enter(Phase::Removing);
        machine = host.MakeUninstallMachine();
        install::UninstallMachine* target = machine.get();
        if (unattended) {
            deferred.emplace(*machine, folder + medium::kSetupProgram,
                             [&host](const std::string& inFolder, const std::string& name) {
                                 return host.FolderHoldsOnly(inFolder, name);
                             });
            target = &*deferred;
        }
        const install::ShortcutFolders shell = host.ShellFolders();
        install::UninstallRequest removal = BuildUninstallRequest(
            folder, info.title, medium.config, medium.fileListLines, host.OwnFolders(), shell.quickLaunch);
        removal.onlyInsideFolder = digests.outcome == install::DigestCheck::Outcome::NoDigest;
        removal.logText = logText;
        removal.codePages = pages;
        // Recorded before the first removal: a later start of this title's
        // uninstaller finishes it should this run be killed midway.
        const bool recorded = RecordRemoval(*target, folder, info.title, host.CurrentRun());
        UninstallView view(observer, host, unattended ? &readLog : nullptr);
        install::LoggingUninstallObserver logging(view, log);
        const install::UninstallResult removed = install::RunUninstall(removal, *target, logging);
        // An entry kept (something stayed) no longer names a run.
        if (recorded && !removed.entryRemoved) ClearRemovalRecord(*target, info.title);
        install::LogUninstallResult(log, removed);
        road.result.uninstall = removed;
        road.result.removed = removed.Complete();
        road.Enter(Phase::Removed);
        const std::string summary = install::UninstallSummary(removed);
        observer.Removed(removed, summary);
        // The heading says it in one line; the box lists what stayed or was kept.
        if (!removed.Complete() || !removed.kept.empty()) observer.ShowMessage(summary);
        return end(unattended && !removed.Complete() ? setup::kExitFailed : setup::kExitDone);
    } catch (const std::exception& error) {
        road.result.error = error.what();
        log.Write(std::string("Error: ") + error.what());
        observer.ShowMessage(error.what());
        return end(setup::kExitFailed);
    }
}

}  // namespace pellmark::session
