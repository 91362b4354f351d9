// What the session tests share: a drive C: mapped into a scratch folder (the
// expansion writes real files there), a host whose machines are the install
// area's machines in memory, a view that records what it is told and answers
// from a script, and a log in memory.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"
#include "engine/install/action_log.h"
#include "engine/session/session.h"
#include "tests/native/install/fake_machine.h"
#include "tests/native/install/fake_uninstall_machine.h"

namespace pellmark::session::testing {

// Engine paths on drive C: go below a host folder (C:\a\b -> root/C/a/b);
// every other path as it is.
class DriveCFileSystem : public FileSystem {
public:
    DriveCFileSystem(FileSystem& inner, std::string root) : inner_(inner), root_(std::move(root)) {}

    std::unique_ptr<OpenFile> Open(const std::string& path, FileMode mode) override {
        return inner_.Open(Map(path), mode);
    }
    std::string HostPath(const std::string& path) override { return inner_.HostPath(Map(path)); }
    bool FileExists(const std::string& path) override { return inner_.FileExists(Map(path)); }
    bool FolderExists(const std::string& path) override { return inner_.FolderExists(Map(path)); }
    bool IsLink(const std::string& path) override { return inner_.IsLink(Map(path)); }
    FsStatus CreateFolder(const std::string& path) override { return inner_.CreateFolder(Map(path)); }
    FsStatus RemoveFile(const std::string& path) override { return inner_.RemoveFile(Map(path)); }
    FsStatus SetAttributes(const std::string& path, uint32_t attributes) override {
        return inner_.SetAttributes(Map(path), attributes);
    }
    uint32_t GetAttributes(const std::string& path) override { return inner_.GetAttributes(Map(path)); }
    bool FileDosDateTime(const std::string& path, int32_t& dosDateTime) override {
        return inner_.FileDosDateTime(Map(path), dosDateTime);
    }
    double FreeSpace(const std::string& path) override { return inner_.FreeSpace(Map(path)); }
    double DriveFreeSpace(int drive) override { return inner_.DriveFreeSpace(drive); }
    std::string FullPath(const std::string& path) override { return path; }

    std::string Map(const std::string& path) const;

private:
    FileSystem& inner_;
    std::string root_;
};

class MemoryLog : public install::ActionLog {
public:
    void Write(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// The answers a view gives, each taken in turn.
struct Script {
    MountReply mount = MountReply::GiveUp;
    // The folders chosen, in turn (nullopt: Cancel); past the end, Cancel.
    std::deque<std::optional<std::string>> folders;
    bool askAgainAfterRefusal = true;
    int cancelAtPoll = 0;  // CancelRequested answers true from this poll on (0: never)
    KeepOrUndo keepOrUndo = KeepOrUndo::Undo;
    FinishAnswer finish;
    bool confirmRemoval = true;
    bool recover = true;  // the earlier run's undo finished first
    install::SystemFileAnswer systemFile = install::SystemFileAnswer::All;
};

// Records what a view would be told, one line each ("message ...",
// "choose ...", "refused ...", ...), and answers from its script.
class ScriptedView : public SessionObserver {
public:
    explicit ScriptedView(Script script) : script_(std::move(script)) {}

    void PhaseEntered(Phase phase) override { phases.push_back(phase); }
    void ShowMessage(const std::string& text) override { shown.push_back("message " + text); }
    bool ConfirmRecovery(const std::string& question) override {
        shown.push_back("recover " + question);
        return script_.recover;
    }
    MountReply ConfirmMount(const std::string& message) override {
        shown.push_back("mount " + message);
        return script_.mount;
    }
    void Configured(const SetupMedium& medium) override { shown.push_back("configured " + medium.config.productTitle); }
    std::optional<InstallChoices> ChooseInstallation(const ChoiceQuestion& question) override;
    bool ChoicesRefused(const std::string& message) override {
        shown.push_back("refused " + message);
        return script_.askAgainAfterRefusal;
    }
    bool CancelRequested() override { return script_.cancelAtPoll > 0 && ++polls_ >= script_.cancelAtPoll; }
    void InstallRunEnded() override { shown.push_back("run ended"); }
    KeepOrUndo AskKeepOrUndo(const std::string& report) override {
        shown.push_back("keep or undo " + report);
        return script_.keepOrUndo;
    }
    FinishAnswer ChooseFinish(const FinishQuestion& question) override {
        shown.push_back("finish " + question.productTitle + " | " + question.launchProgram);
        finishQuestions.push_back(question);
        return script_.finish;
    }
    void FinishText(const std::string& text) override { shown.push_back("heading " + text); }
    bool ConfirmRemoval(const UninstallInfo& info) override {
        shown.push_back("confirm " + info.title + " | " + info.statusText);
        return script_.confirmRemoval;
    }
    install::SystemFileAnswer AskSystemFile(const std::string& path) override {
        shown.push_back("system file " + path);
        return script_.systemFile;
    }
    void Removed(const install::UninstallResult&, const std::string& summary) override {
        shown.push_back("removed " + summary);
    }

    std::vector<Phase> phases;
    std::vector<std::string> shown;
    std::vector<FinishQuestion> finishQuestions;

private:
    Script script_;
    int polls_ = 0;
};

// The machine of a setup run: its state stays with the host when the
// session lets go of it.
class KeptMachine : public install::testing::FakeMachine {
public:
    KeptMachine(const FakeMachine& start, FakeMachine& keep, FakeMachine*& live)
        : FakeMachine(start), keep_(keep), live_(live) {
        live_ = this;
    }
    ~KeptMachine() override {
        live_ = nullptr;
        keep_ = *this;
    }

private:
    FakeMachine& keep_;
    FakeMachine*& live_;
};

// What a run killed from outside sees: the exception no part of the run
// catches.
struct Killed {};

// A host on the machines in memory. A setup run's install machine starts as
// `machine` plus the files the expansion wrote below the work folder, and
// leaves its state in `machine`. An uninstall run works on `uninstaller`,
// whose files the host reads too.
class FakeHost : public SessionHost {
public:
    install::testing::FakeMachine machine;
    install::testing::FakeUninstallMachine uninstaller;
    std::string workDir;                        // mirrored into the install machine
    std::vector<std::pair<std::string, std::string>> longForms;  // short name -> long form
    std::optional<std::string> launchFailure;  // LaunchProgram's answer
    std::optional<std::string> restartFailure;

    int installMachinesMade = 0, uninstallMachinesMade = 0;
    std::vector<std::string> programsRun, launched, removedWorkFolders;
    int restarts = 0;
    std::vector<int> reported;                 // exit codes reported to the original
    std::vector<bool> programPresentAtReport;  // the installation's setup.exe still there then
    std::string installFolder;                 // for the above
    // Called after each ReadWholeFile (OpenIni too): another process may
    // change a file between two reads.
    std::function<void(const std::string& path)> afterRead;
    text::ProcessCodePages codePages;  // what CodePages() says

    text::ProcessCodePages CodePages() override { return codePages; }

    std::unique_ptr<setup::IniSource> OpenIni(const std::string& path) override;
    std::optional<std::string> ReadWholeFile(const std::string& path) override;
    std::unique_ptr<install::InstallMachine> MakeInstallMachine() override;
    std::unique_ptr<install::UninstallMachine> MakeUninstallMachine() override;
    std::string WindowsDir() override { return "C:\\Windows"; }
    install::ShortcutFolders ShellFolders() override;
    setup::MachineFolders OwnFolders() override;
    const setup::RegistrySource& Registry() override { return registry_; }
    std::string LongFormOfFolder(const std::string& folder) override;
    ProgramRun RunProgramAndWait(const std::string& program) override {
        programsRun.push_back(program);
        return {true, 0u, ""};
    }
    std::optional<std::string> LaunchProgram(const std::string& program) override {
        launched.push_back(program);
        return launchFailure;
    }
    std::optional<std::string> RestartWindows() override {
        ++restarts;
        return restartFailure;
    }
    void RemoveWorkFolder(const std::string& folder) override { removedWorkFolders.push_back(folder); }
    bool FolderHoldsOnly(const std::string& folder, const std::string& name) override {
        return uninstaller.HoldsOnly(folder, name);
    }
    bool ReportRemovalResult(int exitCode) override;
    // This run, and the runs the system would call live (this one too).
    RunIdentity run{5000, 42};
    std::vector<RunIdentity> liveRuns;
    std::vector<std::string> checkpoints;  // in the order reached
    std::function<void(std::string_view point)> atCheckpoint;  // may throw, as a kill there ends the run
    RunIdentity CurrentRun() override { return run; }
    bool RunHasEnded(const RunIdentity& other) override {
        return other != run && std::find(liveRuns.begin(), liveRuns.end(), other) == liveRuns.end();
    }
    void Checkpoint(std::string_view point) override {
        checkpoints.emplace_back(point);
        if (atCheckpoint) atCheckpoint(point);
    }

    // Run folders, when keepsRunFolders: journals in memory, line by line,
    // the backups in the machine below C:\Temp\runs\ (left out of the
    // snapshots with the work folder). Every run folder there counts as
    // left by an ended run.
    struct StoredRun {
        std::string journal, restoreList;
        bool kept = false;
        size_t onDisk = 0;  // how much of the journal was flushed to the disk
    };
    bool keepsRunFolders = false;
    std::map<std::string, StoredRun> runs;  // by folder
    size_t linesWritten = 0;
    size_t killAtLine = 0;  // the run is killed writing this journal line (1: the first; 0: never)
    install::testing::FakeMachine* liveMachine = nullptr;  // the install machine a session holds now
    std::unique_ptr<RunFolder> CreateRunFolder() override;
    std::vector<EndedRun> EndedRuns() override;

private:
    // The uninstall machine's registry (the setup run's proposals read no
    // registry here: that machine holds no value they look for).
    class UninstallerRegistry : public setup::RegistrySource {
    public:
        explicit UninstallerRegistry(const install::testing::FakeUninstallMachine& machine) : machine_(machine) {}
        setup::RegistryValue Read(setup::RegistryRoot root, const std::string& key,
                                  const std::string& name) const override {
            return machine_.ReadRegistryValue(root, key, name);
        }

    private:
        const install::testing::FakeUninstallMachine& machine_;
    };
    UninstallerRegistry registry_{uninstaller};
};

// The machine's own folders and keys before any installation.
void PrepareMachine(install::testing::FakeMachine& machine);

}  // namespace pellmark::session::testing
