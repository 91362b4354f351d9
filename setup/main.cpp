// setup.exe: the setup program and, started beside its uninstall log, the
// uninstaller. The order matters: DLL search locked to System32 before
// anything else loads, the mode decided before the form exists, the work
// folder removed only after the form is gone.
#include <windows.h>

#include <memory>

#include "engine/core/exception.h"
#include "setup/display_screen.h"
#include "setup/one_file_medium.h"
#include "setup/run_state.h"
#include "win32/ui/application.h"
#include "win32/ui/dialogs.h"
#include "win32/ui/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    pellmark::ui::RestrictDllSearchToSystem32();
    using namespace pellmark::setupexe;
    pellmark::ui::Application app;
    const RunStart start = DecideRun();
    if (HandOverToRemovalCopy(start)) return 0;  // the copy in the Temp folder goes on
    app.SetTitle(TitleFor(start.mode));
    OwnMedium ownMedium;  // a one-file setup's medium, checked before anything is written
    if (start.mode == RunMode::Setup && !ownMedium.Open()) return 1;
    RunFolders folders;
    try {
        folders = SetUpFolders(start);
    } catch (const pellmark::Exception& error) {
        pellmark::ui::ShowMessage(error.what());
        return 1;
    }
    if (ownMedium.Present() && !ownMedium.UnpackInto(folders)) {
        RemoveWorkFolder(folders);
        return 1;
    }
    int exitCode = 0;
    {
        DisplayScreen screen(folders, start.mode);
        app.Run(screen.Form());
        exitCode = screen.ExitCode();
    }
    RemoveWorkFolder(folders);
    return exitCode;
}
