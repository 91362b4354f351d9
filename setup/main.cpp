// setup.exe: the setup program and, started beside its uninstall log, the
// uninstaller. The order matters: DLL search locked to System32 before
// anything else loads, the mode decided before the form exists, the work
// folder removed only after the form is gone. A silent run (/S) shows no
// window at all; every run ends with an exit code from setup::ExitCode.
#include <windows.h>

#include <exception>
#include <optional>

#include "engine/core/exception.h"
#include "setup/display_screen.h"
#include "setup/one_file_medium.h"
#include "setup/run_state.h"
#include "setup/silent_run.h"
#include "win32/os/restart.h"
#include "win32/ui/application.h"
#include "win32/ui/dialogs.h"
#include "win32/ui/startup.h"

namespace {

using namespace pellmark::setupexe;

int RunSilently(const RunStart& start) {
    // No box of the system's either: a drive without its disk is an error
    // the run sees, not a question on the screen.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    OwnMedium ownMedium(true);  // a one-file setup's medium, checked before anything is written
    if (start.mode == RunMode::Setup && !ownMedium.Open()) return pellmark::setup::kExitFailed;
    RunFolders folders;
    try {
        folders = SetUpFolders(start);
    } catch (const pellmark::Exception&) {
        return pellmark::setup::kExitFailed;
    }
    if (start.mode == RunMode::Uninstall) return RunSilentUninstall(folders, start);
    if (ownMedium.Present() && !ownMedium.UnpackInto(folders)) {
        RemoveWorkFolder(folders);
        return pellmark::setup::kExitFailed;
    }
    SilentOutcome outcome;
    try {
        outcome = RunSilentSetup(folders, start.switches);
    } catch (const std::exception&) {
        outcome = SilentOutcome{};
    }
    RemoveWorkFolder(folders);
    if (outcome.restart) pellmark::win32::RebootWindows(EWX_REBOOT);
    return outcome.exitCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    pellmark::ui::RestrictDllSearchToSystem32();
    const RunStart start = DecideRun();
    if (const std::optional<int> handedOver = HandOverToRemovalCopy(start)) return *handedOver;
    if (start.switches.silent) return RunSilently(start);
    pellmark::ui::Application app;
    app.SetTitle(TitleFor(start.mode));
    OwnMedium ownMedium;  // a one-file setup's medium, checked before anything is written
    if (start.mode == RunMode::Setup && !ownMedium.Open()) return pellmark::setup::kExitFailed;
    RunFolders folders;
    try {
        folders = SetUpFolders(start);
    } catch (const pellmark::Exception& error) {
        pellmark::ui::ShowMessage(error.what());
        return pellmark::setup::kExitFailed;
    }
    if (ownMedium.Present() && !ownMedium.UnpackInto(folders)) {
        RemoveWorkFolder(folders);
        return pellmark::setup::kExitFailed;
    }
    int exitCode = pellmark::setup::kExitDone;
    {
        DisplayScreen screen(folders, start.mode);
        app.Run(screen.Form());
        exitCode = screen.ExitCode();
    }
    RemoveWorkFolder(folders);
    return exitCode;
}
