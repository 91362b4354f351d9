#include "setup/silent_run.h"

#include <windows.h>
#include <shellapi.h>

#include <exception>

#include "engine/bootstrap/bootstrap.h"
#include "engine/core/medium_names.h"
#include "engine/core/paths.h"
#include "engine/install/action_texts.h"
#include "engine/install/finish_actions.h"
#include "engine/install/logging_observers.h"
#include "engine/install/install_plan.h"
#include "engine/install/removal_copy.h"
#include "engine/install/rollback.h"
#include "engine/install/uninstall_log.h"
#include "engine/install/uninstall_run.h"
#include "engine/setup/destinations.h"
#include "engine/setup/file_list.h"
#include "setup/follow_up.h"
#include "setup/install_request.h"
#include "win32/install/removal_copy_win32.h"
#include "win32/install/text_file.h"
#include "win32/install/win32_install_machine.h"
#include "win32/install/win32_uninstall_machine.h"
#include "win32/os/routines.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"
#include "win32/setup/machine_folders.h"
#include "win32/setup/profile_ini.h"

namespace pellmark::setupexe {
namespace {

// The expansion without its box: nothing is shown, and a disk that is not
// there fails the run, never a question (nor a cancel: nobody was asked).
class QuietBootstrapUi : public BootstrapUi {
public:
    void ShowMessage(const std::string&) override {}
    MountReply ConfirmMount(const std::string&) override { return MountReply::GiveUp; }
    void SetProgress(int, int) override {}
    void ProcessMessages() override {}
};

// The silent uninstall's observer: every question about a system file is
// answered "All", as a person removing everything would.
class SilentUninstallObserver : public install::UninstallObserver {
public:
    install::SystemFileAnswer AskSystemFile(const std::string&) override { return install::SystemFileAnswer::All; }
};

struct ExpandedMedium {
    setup::SetupConfig config;
    std::vector<std::string> fileListLines;
    uint64_t payloadBytes = 0;
};

bool Expand(const RunFolders& folders, ExpandedMedium& medium, install::ActionLog& log) {
    BootstrapRequest request;
    request.SourceDir = folders.sourceDir;
    request.WorkDir = folders.workDir;
    request.SegTempDir = folders.segTempDir;
    request.ProgramPath = folders.programPath;
    request.AfterExpansion = [&](const BootstrapResult& expanded) {
        const win32::ProfileIni ini(folders.workDir + medium::kInstallConfig);
        medium.config = setup::ReadSetupConfig(ini, false);
        medium.fileListLines = setup::SplitTextLines(win32::ReadWholeFile(folders.workDir + medium::kFileList).value_or(""));
        RefuseNothingToInstall(medium.config, medium.fileListLines, folders.workDir, expanded.Written);
    };
    QuietBootstrapUi ui;
    const BootstrapResult result = RunBootstrapExpansion(request, ui);
    for (const std::string& line : install::ExpansionTexts(result)) log.Write(line);
    medium.payloadBytes = result.Bytes > 0 ? static_cast<uint64_t>(result.Bytes) : 0;
    return !result.ExpandFailed;
}

void LaunchProgram(const setup::SetupConfig& config, const std::string& installFolder, install::ActionLog& log) {
    if (config.settings.launchApplication.empty()) return;
    const setup::FolderContext folders(installFolder, win32::GetWindowsDir());
    const std::string program = setup::ExpandPathMacro(config.settings.launchApplication, folders);
    const std::string folder = FolderOf(program);
    // As the Finished page launches it, but a program that cannot be started
    // shows no box of the shell's.
    SHELLEXECUTEINFOA launch{};
    launch.cbSize = sizeof launch;
    launch.fMask = SEE_MASK_FLAG_NO_UI;
    launch.lpFile = program.c_str();
    launch.lpParameters = "";
    launch.lpDirectory = folder.c_str();
    launch.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExA(&launch)) log.Write(install::LaunchText(program));
    else log.Write(install::LaunchFailedText(program, win32::LastErrorText()));
}

// True when folder holds the one entry `name` (a file or a folder) and
// nothing else.
bool FolderHoldsOnly(const std::string& folder, const std::string& name) {
    WIN32_FIND_DATAA found{};
    const win32::UniqueFind search(FindFirstFileA((IncludeTrailingBackslash(folder) + "*").c_str(), &found));
    if (!search) return false;
    bool onlyName = true, sawName = false;
    do {
        const std::string entry = found.cFileName;
        if (entry == "." || entry == "..") continue;
        if (lstrcmpiA(entry.c_str(), name.c_str()) == 0)
            sawName = true;
        else
            onlyName = false;
    } while (onlyName && FindNextFileA(search.Get(), &found));
    return onlyName && sawName;
}

}  // namespace

SilentOutcome RestartDecision(bool restartNeeded, bool productOffersRestart, bool noRestart) {
    if (!restartNeeded) return {setup::kExitDone, false};
    return {setup::kExitRestartNeeded, productOffersRestart && !noRestart};
}

SilentOutcome RunSilentSetup(const RunFolders& folders, const setup::RunSwitches& switches, install::ActionLog& log) {
    ExpandedMedium medium;
    if (!Expand(folders, medium, log)) return {};
    const std::string installFolder = switches.destination ? *switches.destination : ProposedFolder(medium.config);
    if (const std::string refusal = DestinationRefusalText(installFolder); !refusal.empty()) {
        log.Write("Error: " + installFolder + ": " + refusal);
        return {};
    }

    install::InstallRequest request = BuildInstallRequest(medium.config, medium.fileListLines, installFolder,
                                                          folders.workDir, folders.ownsWorkDir,
                                                          DefaultShortcutSelection(medium.config));
    request.payloadBytes = medium.payloadBytes;
    // A file that cannot be installed ends the run, which is then rolled back.
    request.failedFileEndsRun = true;
    win32::Win32InstallMachine machine;
    const install::InstallStart start = install::PrepareInstallation(request, machine);
    if (start.problem != install::InstallStart::Problem::None) {
        log.Write("Error: " + start.message);
        return {};
    }
    install::InstallObserver nothingShown;
    install::LoggingInstallObserver observer(nothingShown, log);
    const install::InstallResult result = install::RunInstallation(request, start, machine, observer);
    install::LogInstallResult(log, result);
    if (result.fatalError || !result.failedFiles.empty() || result.cancelled) {
        log.Write("Undoing the installation");
        const install::RollbackResult undone = install::RollBackInstallation(result.journal, machine, observer);
        for (const install::FailedItem& item : undone.notUndone)
            log.Write("Could not undo " + item.path + (item.why.empty() ? "" : ": " + item.why));
        return {};
    }
    RunFollowUpPrograms(install::FollowUpPrograms(medium.config.launchEntries, folders.workDir), log,
                        [](HANDLE process) { WaitForSingleObject(process, INFINITE); });
    if (switches.launch) LaunchProgram(medium.config, installFolder, log);
    return RestartDecision(result.restartNeeded, medium.config.settings.rebootOption, switches.noRestart);
}

int RunSilentUninstall(const RunFolders& folders, const RunStart& start, install::ActionLog& log) {
    const std::string folder = folders.workDir;
    int exitCode = setup::kExitFailed;
    win32::Win32UninstallMachine machine;
    install::DeferredSelfRemoval deferred(machine, folder + medium::kSetupProgram, FolderHoldsOnly);
    try {
        const std::string title =
            install::UninstallLog::Parse(win32::ReadWholeFile(folder + medium::kUninstallLog).value_or("")).Title().value_or("");
        if (!title.empty()) {
            const win32::ProfileIni ini(folder + medium::kInstallConfig);
            const setup::SetupConfig config = setup::ReadSetupConfig(ini, true);
            const install::UninstallRequest request = BuildUninstallRequest(
                folder, title, config, setup::SplitTextLines(win32::ReadWholeFile(folder + medium::kFileList).value_or("")));
            SilentUninstallObserver silent;
            install::LoggingUninstallObserver observer(silent, log);
            const install::UninstallResult result = install::RunUninstall(request, deferred, observer);
            install::LogUninstallResult(log, result);
            exitCode = result.Complete() ? setup::kExitDone : setup::kExitFailed;
        }
    } catch (const std::exception& error) {
        log.Write(std::string("Error: ") + error.what());
        exitCode = setup::kExitFailed;  // an install.cfg beside the log that cannot be used
    }
    if (start.resultHandle) {
        win32::ReportRemovalResult(start.originalProcessId, *start.resultHandle, exitCode);
        constexpr uint32_t kOriginalTimeoutMs = 60000;
        if (win32::WaitForOriginalToEnd(start.originalProcessId, kOriginalTimeoutMs)) deferred.RemoveDeferred();
    }
    return exitCode;
}

}  // namespace pellmark::setupexe
