#include "setup/silent_run.h"

#include "setup/session_host.h"

namespace pellmark::setupexe {

std::optional<session::InstallChoices> SilentView::ChooseInstallation(const session::ChoiceQuestion& question) {
    return session::InstallChoices{switches_.destination.value_or(question.folder), question.shortcuts};
}

session::FinishAnswer SilentView::ChooseFinish(const session::FinishQuestion& question) {
    session::FinishAnswer answer;
    answer.launch = switches_.launch;
    answer.restart = question.restartNeeded && question.offersRestart && !switches_.noRestart;
    return answer;
}

int RunSilentSetup(const RunFolders& folders, const setup::RunSwitches& switches, install::ActionLog& log) {
    session::SetupSessionRequest request;
    request.folders = {folders.sourceDir, folders.workDir, folders.segTempDir, folders.programPath,
                       folders.ownsWorkDir};
    request.unattended = true;
    SessionHostOptions options;
    options.quiet = true;
    Win32SessionHost host(options);
    SilentView view(switches);
    return session::RunSetupSession(request, host, view, log).exitCode;
}

int RunSilentUninstall(const RunFolders& folders, const RunStart& start, install::ActionLog& log) {
    session::UninstallSessionRequest request;
    request.installFolder = folders.workDir;
    request.unattended = true;
    SessionHostOptions options;
    options.quiet = true;
    options.originalProcessId = start.originalProcessId;
    options.resultHandle = start.resultHandle;
    Win32SessionHost host(options);
    SilentView view(start.switches);
    return session::RunUninstallSession(request, host, view, log).exitCode;
}

}  // namespace pellmark::setupexe
