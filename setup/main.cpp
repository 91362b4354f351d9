// setup.exe: the setup program and, started beside its uninstall log, the
// uninstaller. The order matters: DLL search locked to System32 before
// anything else loads, the mode decided before the form exists, the log
// opened before anything is changed, the work folder removed only after the
// form is gone. A silent run (/S) shows no window at all; every run ends with
// an exit code from setup::ExitCode.
#include <windows.h>

#include <exception>
#include <memory>
#include <optional>

#include "engine/core/exception.h"
#include "engine/install/action_texts.h"
#include "engine/install/removal_copy.h"
#include "engine/setup/command_line_text.h"
#include "engine/setup/leftovers.h"
#include "engine/setup/product_title.h"
#include "engine/setup/run_switches.h"
#include "setup/display_screen.h"
#include "setup/one_file_medium.h"
#include "setup/run_state.h"
#include "setup/silent_run.h"
#include "win32/install/file_action_log.h"
#include "win32/install/removal_copy_win32.h"
#include "win32/os/code_pages_win32.h"
#include "win32/os/routines.h"
#include "win32/setup/ended_runs.h"
#include "win32/ui/application.h"
#include "win32/ui/dialogs.h"
#include "win32/ui/startup.h"
#include "win32/ui/wide_text.h"

namespace {

using namespace pellmark;
using namespace pellmark::setupexe;

const char* ModeName(const RunStart& start) {
    if (start.mode == RunMode::Setup) return "setup";
    return start.removalCopy ? "uninstall (the copy that removes)" : "uninstall";
}

// /LOG=FILE: the file, opened for appending, with the run's first line in it.
// nullptr without the switch; throws pellmark::Exception when it cannot be opened.
std::unique_ptr<win32::FileActionLog> OpenRunLog(const std::optional<std::string>& path, const RunStart& start) {
    if (!path) return nullptr;
    auto log = std::make_unique<win32::FileActionLog>(*path);
#ifdef PELLMARK_VERSION
    const char* version = PELLMARK_VERSION;
#else
    const char* version = "";
#endif
    log->Write(install::RunStartText({win32::RunningProgramPath(), version, GetCommandLineA(), ModeName(start)}));
    return log;
}

// What both roads do before the session starts: a one-file setup's medium
// checked before anything is written, the run's folders set up and that
// medium written into the work folder. nullopt after a failure, which has
// been logged (and shown, unless quiet), with nothing left behind.
std::optional<RunFolders> PrepareFolders(const RunStart& start, install::ActionLog& log, bool quiet) {
    OwnMedium ownMedium(log, quiet);
    if (start.mode == RunMode::Setup && !ownMedium.Open()) return std::nullopt;
    RunFolders folders;
    try {
        folders = SetUpFolders(start);
    } catch (const pellmark::Exception& error) {
        log.Write("Error: " + error.FullText());
        if (!quiet) ui::ShowMessage(error.what());
        return std::nullopt;
    }
    if (folders.ownsWorkDir) log.Write("Created work folder " + folders.workDir);
    if (ownMedium.Present() && !ownMedium.UnpackInto(folders)) {
        RemoveWorkFolder(folders);
        return std::nullopt;
    }
    return folders;
}

// Every start clears away the Temp folders of ended runs (a setup killed
// while expanding, the uninstaller's copies), by their markers only.
void ClearUpAfterEndedRuns(install::ActionLog& log) {
    for (const std::string& temp : win32::RunTempFolders())
        for (const win32::ClearedLeftover& cleared : win32::ClearUpEndedRuns(temp))
            log.Write(cleared.why ? setup::LeftoverNotRemovedText(cleared.kind, cleared.folder, *cleared.why)
                                  : setup::LeftoverRemovedText(cleared.kind, cleared.folder));
}

// The uninstaller's copy cannot delete its own file: it goes at the next
// restart, or sooner at the next start of setup.exe.
void LeaveRemovalCopy(const RunStart& start, install::ActionLog& log) {
    if (!start.removalCopy) return;
    if (const std::optional<std::string> folder = win32::RemoveOwnCopyAtRestart())
        log.Write("The uninstaller's copy " + *folder + " is removed when Windows restarts");
}

int RunSilently(const RunStart& start, install::ActionLog& log) {
    // No box of the system's either: a drive without its disk is an error
    // the run sees, not a question on the screen.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const std::optional<RunFolders> folders = PrepareFolders(start, log, true);
    if (!folders) return setup::kExitFailed;
    int exitCode = setup::kExitFailed;
    try {
        exitCode = start.mode == RunMode::Uninstall ? RunSilentUninstall(*folders, start, log)
                                                    : RunSilentSetup(*folders, start.switches, log);
    } catch (const std::exception& error) {
        log.Write(std::string("Error: ") + error.what());
    }
    RemoveWorkFolder(*folders);  // already gone after a finished setup; never the installation folder
    return exitCode;
}

int RunWithWindow(const RunStart& start, install::ActionLog& log) {
    ui::Application app;
    app.SetTitle(TitleFor(start.mode));
    const std::optional<RunFolders> folders = PrepareFolders(start, log, false);
    if (!folders) return setup::kExitFailed;
    int exitCode = setup::kExitDone;
    {
        DisplayScreen screen(*folders, start.mode, log);
        app.Run(screen.Form());
        exitCode = screen.ExitCode();
    }
    RemoveWorkFolder(*folders);
    return exitCode;
}

// The wide command line as UTF-8: it keeps what the ANSI one turns into "?"
// on a system whose code page lacks it.
std::string WideCommandLine() { return ui::Utf8FromWide(GetCommandLineW()); }

// A /D= or /LOG= path this process cannot speak ends the run before anything
// is written, the log among them. The refusal names what the process code
// page cannot show, so its box goes through the wide call.
bool RefusesCommandLinePaths() {
    const auto refusal = setup::CommandLinePathRefusal(text::PlatformCodePages(), WideCommandLine(),
                                                       win32::CurrentCodePages().process);
    if (!refusal) return false;
    if (!setup::TakeRunSwitches(setup::CommandLineArguments(GetCommandLineA())).silent)
        ui::MessageDialog(*refusal, kSetupTitle, MB_OK, ui::MessageCoding::Utf8);
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ui::RestrictDllSearchToSystem32();
    if (RefusesCommandLinePaths()) return setup::kExitFailed;
    // A relative log path means the folder setup was started in, which the
    // run may leave.
    std::optional<std::string> logPath = setup::TakeRunSwitches(setup::CommandLineArguments(GetCommandLineA())).logFile;
    if (logPath) logPath = win32::FullLogPath(*logPath);
    const RunStart start = DecideRun();
    std::unique_ptr<win32::FileActionLog> fileLog;
    try {
        fileLog = OpenRunLog(logPath, start);
    } catch (const pellmark::Exception& error) {
        if (!start.switches.silent) ui::ShowMessage(error.FullText());
        return setup::kExitFailed;
    }
    install::NullActionLog noLog;
    install::ActionLog& log = fileLog ? static_cast<install::ActionLog&>(*fileLog) : noLog;
    ClearUpAfterEndedRuns(log);
    // A log file whose name cannot be carried on is opened by this program
    // only (Windows forbids the quotes that would make it so).
    const HandOver handOver =
        HandOverToRemovalCopy(start, install::CarriedSwitches(logPath).value_or(""), [&log, &fileLog] {
            // The copy in the Temp folder goes on, appending to the same log,
            // which this process lets go of first: the copy's lines follow.
            log.Write("Handed the removal over to the uninstaller's copy in the Temp folder");
            if (fileLog) fileLog->Release();
        });
    if (!handOver.failure.empty()) log.Write("Error: " + handOver.failure);
    if (handOver.endsRun) {
        if (!handOver.copyLoggedTheEnd) log.Write(install::ExitCodeText(handOver.exitCode));
        return handOver.exitCode;
    }
    const int exitCode = start.switches.silent ? RunSilently(start, log) : RunWithWindow(start, log);
    LeaveRemovalCopy(start, log);
    log.Write(install::ExitCodeText(exitCode));
    return exitCode;
}
