/*
 * Answers the session's requests to Windows through the win32 layer. Many calls pass straight
 * through; the logic kept here deals with starting programs, judging what a folder holds and
 * closing a silent removal. The options given at construction decide how a failed launch is told
 * and whether a removal result has an original to go to.
 */
#include "setup/session_host.h"

#include <shellapi.h>

#include "engine/core/paths.h"
#include "engine/install/install_plan.h"
#include "setup/follow_up.h"
#include "setup/run_state.h"
#include "win32/install/removal_copy_win32.h"
#include "win32/install/run_folder_win32.h"
#include "win32/install/text_file.h"
#include "win32/install/win32_install_machine.h"
#include "win32/install/win32_uninstall_machine.h"
#include "win32/os/code_pages_win32.h"
#include "win32/os/run_identity.h"
#include "win32/os/file_utils.h"
#include "win32/os/restart.h"
#include "win32/os/routines.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"
#include "win32/os/test_hold.h"
#include "win32/setup/machine_folders.h"
#include "win32/setup/profile_ini.h"

namespace pellmark::setupexe {

std::unique_ptr<setup::IniSource> Win32SessionHost::OpenIni(const std::string& path) {
    return std::make_unique<win32::ProfileIni>(path);
}

std::optional<std::string> Win32SessionHost::ReadWholeFile(const std::string& path) {
    return win32::ReadWholeFile(path);
}

std::unique_ptr<install::InstallMachine> Win32SessionHost::MakeInstallMachine() {
    return std::make_unique<win32::Win32InstallMachine>();
}

std::unique_ptr<install::UninstallMachine> Win32SessionHost::MakeUninstallMachine() {
    return std::make_unique<win32::Win32UninstallMachine>();
}

std::string Win32SessionHost::WindowsDir() { return win32::GetWindowsDir(); }

install::ShortcutFolders Win32SessionHost::ShellFolders() {
    install::ShortcutFolders shell;
    shell.desktop = win32::ShellFolderPath(win32::ShellFolderKind::Desktop);
    shell.programs = win32::ShellFolderPath(win32::ShellFolderKind::Programs);
    shell.startMenu = win32::ShellFolderPath(win32::ShellFolderKind::StartMenu);
    shell.quickLaunch = install::QuickLaunchFolder(win32::GetWindowsDir());
    return shell;
}

setup::MachineFolders Win32SessionHost::OwnFolders() { return win32::QueryMachineFolders(); }

std::string Win32SessionHost::LongFormOfFolder(const std::string& folder) { return win32::LongFormOfFolder(folder); }

// Two outcomes are kept apart: a program that could not be started returns early with the reason
// in why, while one that ran has started set, whatever exit code it ended with.
session::SessionHost::ProgramRun Win32SessionHost::RunProgramAndWait(const std::string& program) {
    ProgramRun run;
    const win32::UniqueHandle process(StartFollowUpProgram(program));
    if (!process) {
        run.why = win32::LastErrorText();
        return run;
    }
    run.started = true;
    // No time limit: a follow-up program left open holds the session here until it ends.
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.Get(), &exitCode)) run.exitCode = exitCode;
    return run;
}

// An empty result means there is nothing for the caller to report, not that the program runs: with
// the shell's boxes allowed it is empty after a failed start too.
std::optional<std::string> Win32SessionHost::LaunchProgram(const std::string& program) {
    const std::string folder = FolderOf(program);
    if (!options_.quiet) {
        // The shell says itself when the program cannot be started.
        win32::ExecuteFile(program, "", folder, SW_SHOWNORMAL, options_.owner);
        return std::nullopt;
    }
    SHELLEXECUTEINFOA launch{};
    launch.cbSize = sizeof launch;
    launch.fMask = SEE_MASK_FLAG_NO_UI;
    launch.lpFile = program.c_str();
    launch.lpParameters = "";
    launch.lpDirectory = folder.c_str();
    launch.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExA(&launch)) return std::nullopt;
    return win32::LastErrorText();
}

std::optional<std::string> Win32SessionHost::RestartWindows() {
    if (win32::RebootWindows(EWX_REBOOT)) return std::nullopt;
    return win32::LastErrorText();
}

void Win32SessionHost::Checkpoint(std::string_view point) { win32::HoldHereIfAsked(point); }

std::unique_ptr<session::RunFolder> Win32SessionHost::CreateRunFolder() { return win32::CreateRunFolder(); }

std::vector<session::EndedRun> Win32SessionHost::EndedRuns() { return win32::FindEndedRuns(); }
RunIdentity Win32SessionHost::CurrentRun() { return win32::CurrentRun(); }

text::ProcessCodePages Win32SessionHost::CodePages() { return win32::CurrentCodePages(); }

bool Win32SessionHost::RunHasEnded(const RunIdentity& run) { return win32::RunHasEnded(run); }

// Fills just the two fields the shared removal reads. The ownership flag is set without a check,
// so the caller must pass a work folder that may be deleted.
void Win32SessionHost::RemoveWorkFolder(const std::string& workDir) {
    RunFolders folders;
    folders.workDir = workDir;
    folders.ownsWorkDir = true;
    // The namespace is needed: inside the class the plain name finds this method instead.
    setupexe::RemoveWorkFolder(folders);
}

// False when the folder is empty or cannot be searched. Subfolders count as entries and case is
// ignored: asked for setup.exe, a folder holding just SETUP.EXE gives true, one that also holds
// a.txt gives false.
bool Win32SessionHost::FolderHoldsOnly(const std::string& folder, const std::string& name) {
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

bool Win32SessionHost::ReportRemovalResult(int exitCode) {
    if (!options_.resultHandle) return false;
    // The result goes out before the wait because the original stays alive until it has it; in the
    // other order each would wait for the other until the 60000 ms ran out.
    win32::ReportRemovalResult(options_.originalProcessId, *options_.resultHandle, exitCode);
    constexpr uint32_t kOriginalTimeoutMs = 60000;
    return win32::WaitForOriginalToEnd(options_.originalProcessId, kOriginalTimeoutMs);
}

}  // namespace pellmark::setupexe
