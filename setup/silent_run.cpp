/*
 * Runs a setup or a removal without a window: the folders already decided go into a request, which
 * the session works through with a quiet host and an unattended view, and the session's exit code
 * is handed back.
 */
#include "setup/silent_run.h"

#include "engine/session/session.h"
#include "engine/session/unattended_view.h"
#include "setup/session_host.h"

namespace pellmark::setupexe {

int RunSilentSetup(const RunFolders& folders, const setup::RunSwitches& switches, install::ActionLog& log) {
    session::SetupSessionRequest request;
    request.folders = {folders.sourceDir, folders.workDir, folders.programPath,
                       folders.ownsWorkDir};
    request.unattended = true;
    SessionHostOptions options;
    options.quiet = true;
    Win32SessionHost host(options);
    session::UnattendedView view(switches);
    return session::RunSetupSession(request, host, view, log).exitCode;
}

int RunSilentUninstall(const RunFolders& folders, const RunStart& start, install::ActionLog& log) {
    session::UninstallSessionRequest request;
    // In uninstall mode SetUpFolders makes workDir the installation folder itself, so this names
    // the folder the removal works on.
    request.installFolder = folders.workDir;
    request.unattended = true;
    SessionHostOptions options;
    options.quiet = true;
    options.originalProcessId = start.originalProcessId;
    options.resultHandle = start.resultHandle;
    Win32SessionHost host(options);
    session::UnattendedView view(start.switches);
    return session::RunUninstallSession(request, host, view, log).exitCode;
}

}  // namespace pellmark::setupexe
