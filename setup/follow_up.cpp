#include "setup/follow_up.h"

#include "engine/install/finish_actions.h"
#include "engine/install/install_plan.h"

namespace pellmark::setupexe {

HANDLE StartFollowUpProgram(const std::string& path) {
    // The program named twice, as the file to run and quoted on its command
    // line: no blank in its path can make Windows start another file.
    std::string commandLine = install::ProgramCommandLine(path);
    const std::string folder = install::FolderOf(path);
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

}  // namespace pellmark::setupexe
