#include "setup/follow_up.h"

#include "engine/core/paths.h"
#include "engine/install/finish_actions.h"
#include "engine/install/action_texts.h"
#include "engine/install/install_plan.h"
#include "win32/os/system_error.h"

namespace pellmark::setupexe {

HANDLE StartFollowUpProgram(const std::string& path) {
    // The program named twice, as the file to run and quoted on its command
    // line: no blank in its path can make Windows start another file.
    std::string commandLine = install::ProgramCommandLine(path);
    const std::string folder = FolderOf(path);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, folder.c_str(), &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

void RunFollowUpPrograms(const std::vector<install::FollowUpProgram>& programs, install::ActionLog& log,
                         const std::function<void(HANDLE)>& waitFor) {
    for (const install::FollowUpProgram& program : programs) {
        if (program.path.empty()) {  // a path that would leave the work folder
            log.Write(install::FollowUpSkippedText(program));
            continue;
        }
        HANDLE process = StartFollowUpProgram(program.path);
        if (!process) {
            log.Write(install::FollowUpFailedText(program.path, win32::LastErrorText()));
            continue;
        }
        waitFor(process);
        DWORD exitCode = 0;
        if (GetExitCodeProcess(process, &exitCode)) log.Write(install::FollowUpText(program.path, exitCode));
        CloseHandle(process);
    }
}

}  // namespace pellmark::setupexe
