#include "setup/run_state.h"

#include <windows.h>

#include "engine/core/medium_names.h"
#include "engine/core/paths.h"
#include "engine/bootstrap/run_folders.h"
#include "engine/install/removal_copy.h"
#include "engine/setup/product_title.h"
#include "engine/setup/run_switches.h"
#include "win32/install/removal_copy_win32.h"
#include "win32/os/routines.h"
#include "win32/setup/ended_runs.h"
#include "win32/setup/machine_folders.h"
#include "win32/setup/registry.h"

namespace pellmark::setupexe {
namespace {


std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::string CurrentFolder() {
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    std::string folder(size, '\0');
    const DWORD length = GetCurrentDirectoryA(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

const char* TitleFor(RunMode mode) { return mode == RunMode::Uninstall ? kUninstallTitle : kSetupTitle; }

RunStart DecideRun() {
    RunStart start;
    // The run switches (/S, /LOG= ...) come first; the rest is the removal
    // switch, a title or a source folder.
    start.switches = setup::TakeRunSwitches(setup::CommandLineArguments(GetCommandLineA()));
    start.arguments = start.switches.rest;
    // The Temp copy that removes an installation: the switch is obeyed only
    // by the copy itself, before any rule reads the arguments as a title.
    if (install::StartsWithRemovalSwitch(start.arguments)) {
        const auto request = install::ParseRemovalSwitch(start.arguments);
        if (request && win32::IsRunningAsRemovalCopy(request->originalProcessId)) {
            // A silent original waits for the copy's result: the copy removes
            // everything but the original's own file first.
            if (!request->silentResultHandle) {
                constexpr uint32_t kOriginalTimeoutMs = 60000;
                win32::WaitForOriginalToEnd(request->originalProcessId, kOriginalTimeoutMs);
            }
            start.startDir = request->installFolder.substr(0, request->installFolder.size() - 1);
            start.mode = RunMode::Uninstall;
            start.removalCopy = true;
            start.switches.silent = request->silentResultHandle.has_value();
            start.originalProcessId = request->originalProcessId;
            start.resultHandle = request->silentResultHandle;
            return start;
        }
    }
    // A program beside an uninstall log is that installation's uninstaller,
    // whatever the registry says of its title: two installations of one
    // title must never remove each other.
    const std::string programPath = win32::RunningProgramPath();
    const std::string ownFolder = FolderOf(programPath);
    if (!ownFolder.empty() && FileExists(ownFolder + medium::kUninstallLog) && SetCurrentDirectoryA(ownFolder.c_str())) {
        start.startDir = CurrentFolder();
        start.mode = RunMode::Uninstall;
        return start;
    }
    // Unattended, nothing but the program's own folder decides: a silent
    // setup started from inside another product's folder never removes it.
    if (start.switches.silent) {
        start.startDir = CurrentFolder();
        start.mode = RunMode::Setup;
        return start;
    }
    const auto folder = setup::FindUninstallFolder(start.arguments, win32::ReadUninstallString);
    // The entry of Windows' list for this title runs the installation's own
    // setup.exe, whose log has gone: still the uninstaller (which then says
    // it has nothing to go by), never a setup asking for disk 1.
    if (folder && !ownFolder.empty() &&
        lstrcmpiA(win32::LongFormOfFolder(*folder).c_str(), win32::LongFormOfFolder(ownFolder).c_str()) == 0 &&
        SetCurrentDirectoryA(ownFolder.c_str())) {
        start.startDir = CurrentFolder();
        start.mode = RunMode::Uninstall;
        start.registeredTitle = setup::TitleFromArguments(start.arguments);
        return start;
    }
    if (folder) SetCurrentDirectoryA(folder->c_str());  // a folder that cannot be entered is ignored
    start.startDir = CurrentFolder();
    start.mode = FileExists(WithSlash(start.startDir) + medium::kUninstallLog) ? RunMode::Uninstall : RunMode::Setup;
    return start;
}

HandOver HandOverToRemovalCopy(const RunStart& start, const std::string& carriedSwitches,
                               const std::function<void()>& beforeCopyStarts) {
    HandOver handOver;
    if (start.mode != RunMode::Uninstall || start.removalCopy) return handOver;
    // Without a log nothing is removed, setup.exe included: no copy needed.
    if (!FileExists(WithSlash(start.startDir) + medium::kUninstallLog)) {
        handOver.endsRun = start.switches.silent;
        if (handOver.endsRun) handOver.failure = "no uninstall log in " + WithSlash(start.startDir);
        return handOver;
    }
    if (start.switches.silent) {
        const win32::SilentRemovalOutcome outcome =
            win32::RunSilentRemovalCopy(win32::RunningProgramPath(), WithSlash(start.startDir), carriedSwitches, beforeCopyStarts);
        handOver.endsRun = true;
        handOver.copyLoggedTheEnd = outcome.result.has_value();
        handOver.exitCode = outcome.result.value_or(setup::kExitFailed);
        if (!outcome.started) handOver.failure = "the uninstaller's copy in the Temp folder could not be started";
        else if (!outcome.result) handOver.failure = "the uninstaller's copy in the Temp folder ended without a result";
        return handOver;
    }
    if (!win32::StartRemovalCopy(win32::RunningProgramPath(), WithSlash(start.startDir), carriedSwitches, beforeCopyStarts)) {
        handOver.failure = "the uninstaller's copy in the Temp folder could not be started";
        return handOver;
    }
    handOver.endsRun = true;
    handOver.exitCode = setup::kExitDone;
    return handOver;
}

RunFolders SetUpFolders(const RunStart& start) {
    RunFolders folders;
    folders.startDir = start.startDir;
    folders.programPath = win32::RunningProgramPath();
    if (start.mode == RunMode::Uninstall) {
        folders.registeredTitle = start.registeredTitle;
        // The installation folder, never made current by the Temp copy: a
        // folder in use as a current folder cannot be removed.
        folders.sourceDir = WithSlash(start.startDir);
        folders.workDir = folders.sourceDir;
        return folders;
    }
    const SourceFolderChoice source =
        ChooseSetupSourceDir(setup::TitleFromArguments(start.arguments), CurrentFolder(), folders.programPath, FileExists);
    folders.sourceDir = source.SourceDir;
    if (source.EnterFolder) SetCurrentDirectoryA(folders.sourceDir.c_str());  // failing that, read it from here
    folders.workDir = win32::CreateWorkFolder(WithSlash(win32::GetWindowsDir()) + "Temp");
    folders.ownsWorkDir = true;
    return folders;
}

void RemoveWorkFolder(const RunFolders& folders) {
    if (!folders.ownsWorkDir || folders.workDir.size() < 5) return;
    // A folder in use as the current folder cannot go.
    const std::string current = WithSlash(CurrentFolder());
    if (current.size() >= folders.workDir.size() &&
        lstrcmpiA(current.substr(0, folders.workDir.size()).c_str(), folders.workDir.c_str()) == 0)
        SetCurrentDirectoryA((folders.workDir + "..").c_str());
    // Its marker goes last: a removal cut short leaves a folder the next
    // start still recognises and finishes.
    win32::RemoveMarkedFolder(folders.workDir);
}

}  // namespace pellmark::setupexe
