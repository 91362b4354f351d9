// setup.exe: the setup program and, started beside its uninstall log, the
// uninstaller. The order matters: DLL search locked to System32 before
// anything else loads, the mode decided before the form exists, the log
// opened before anything is changed, the work folder removed only after the
// form is gone.
#include <windows.h>

#include <memory>
#include <optional>

#include "engine/core/exception.h"
#include "engine/install/action_texts.h"
#include "engine/install/removal_copy.h"
#include "engine/setup/product_title.h"
#include "engine/setup/run_switches.h"
#include "setup/display_screen.h"
#include "setup/run_state.h"
#include "win32/install/file_action_log.h"
#include "win32/ui/application.h"
#include "win32/ui/dialogs.h"
#include "win32/ui/startup.h"

namespace {

using namespace pellmark;

std::string RunningProgram() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length <= MAX_PATH ? length : 0);
}

const char* ModeName(const setupexe::RunStart& start) {
    if (start.mode == setupexe::RunMode::Setup) return "setup";
    return start.removalCopy ? "uninstall (the copy that removes)" : "uninstall";
}

// /LOG=FILE: the file, opened for appending, with the run's first line in it.
// nullptr without the switch; throws pellmark::Exception when it cannot be opened.
std::unique_ptr<win32::FileActionLog> OpenRunLog(const std::optional<std::string>& path,
                                                 const setupexe::RunStart& start) {
    if (!path) return nullptr;
    auto log = std::make_unique<win32::FileActionLog>(*path);
#ifdef PELLMARK_VERSION
    const char* version = PELLMARK_VERSION;
#else
    const char* version = "";
#endif
    log->Write(install::RunStartText({RunningProgram(), version, GetCommandLineA(), ModeName(start)}));
    return log;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    pellmark::ui::RestrictDllSearchToSystem32();
    using namespace pellmark::setupexe;
    pellmark::ui::Application app;
    // A relative log path means the folder setup was started in, which the
    // run may leave.
    std::optional<std::string> logPath =
        setup::TakeRunSwitches(setup::CommandLineArguments(GetCommandLineA())).logFile;
    if (logPath) logPath = win32::FullLogPath(*logPath);
    const RunStart start = DecideRun();
    app.SetTitle(TitleFor(start.mode));
    std::unique_ptr<win32::FileActionLog> log;
    try {
        log = OpenRunLog(logPath, start);
    } catch (const pellmark::Exception& error) {
        pellmark::ui::ShowMessage(error.FullText());
        return setup::kExitFailed;
    }
    // A log file whose name cannot be carried on is opened by this program
    // only (Windows forbids the quotes that would make it so).
    if (HandOverToRemovalCopy(start, install::CarriedSwitches(logPath).value_or(""))) {
        // The copy in the Temp folder goes on, appending to the same log.
        if (log) {
            log->Write("Handed the removal over to the uninstaller's copy in the Temp folder");
            log->Write(install::ExitCodeText(0));
        }
        return 0;
    }
    RunFolders folders;
    try {
        folders = SetUpFolders(start);
    } catch (const pellmark::Exception& error) {
        if (log) log->Write("Error: " + error.FullText());
        pellmark::ui::ShowMessage(error.what());
        if (log) log->Write(install::ExitCodeText(1));
        return 1;
    }
    if (log && folders.ownsWorkDir) log->Write("Created work folder " + folders.workDir);
    int exitCode = 0;
    {
        install::NullActionLog noLog;
        DisplayScreen screen(folders, start.mode, log ? static_cast<install::ActionLog&>(*log) : noLog);
        exitCode = app.Run(screen.Form());
    }
    RemoveWorkFolder(folders);
    if (log) log->Write(install::ExitCodeText(exitCode));
    return exitCode;
}
