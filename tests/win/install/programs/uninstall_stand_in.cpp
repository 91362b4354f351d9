// Test program standing in for setup.exe in the removal hand-over.
// Started with a folder (as the original in the installation folder), it
// starts its Temp copy and writes the copy's path to "started.txt" in that
// folder. Started with the removal switch (as the copy), it checks that it
// runs as the original's copy, waits for the original, removes the original's setup.exe and writes what it saw to
// "report.txt" beside itself, in one step, as its last act.
#include <windows.h>

#include <string>

#include "engine/install/removal_copy.h"
#include "engine/setup/product_title.h"
#include "win32/install/removal_copy_win32.h"
#include "win32/install/text_file.h"
#include "win32/install/win32_uninstall_machine.h"
#include "win32/os/run_identity.h"

namespace {

using namespace pellmark;

std::string OwnPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string CurrentFolder() {
    char path[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, path);
    return path;
}

int RunAsOriginal(const std::string& installFolder) {
    const std::optional<std::string> copy = win32::StartRemovalCopy(OwnPath(), installFolder);
    // Without a copy, the system's last word says why (for the test's message).
    win32::ReplaceWholeFile(installFolder + "\\started.txt",
                            copy ? *copy : "no copy started: error " + std::to_string(GetLastError()));
    return copy ? 0 : 1;
}

int RunAsCopy(const std::string& arguments) {
    const std::string self = OwnPath();
    const std::string report = self.substr(0, self.find_last_of('\\') + 1) + "report.txt";
    const std::optional<install::RemovalRequest> request = install::ParseRemovalSwitch(arguments);
    if (!request) {
        win32::ReplaceWholeFile(report, "malformed=" + arguments + "\r\n");
        return 2;
    }
    const bool copy = win32::IsRunningAsRemovalCopy(request->originalProcessId);
    std::optional<std::string> failure = "not done";
    if (copy && win32::WaitForOriginalToEnd(request->originalProcessId, 30000))
        failure = install::FailureOf(
            [&] { win32::Win32UninstallMachine().RemoveFile(request->installFolder + "setup.exe"); });
    // The folder's marker, as a later start of setup.exe reads it.
    const std::optional<RunMarker> marker = win32::ReadRunMarker(self.substr(0, self.find_last_of('\\')));
    const std::string markerText =
        marker ? marker->kind + " " + std::to_string(marker->run.processId) : std::string("none");
    win32::ReplaceWholeFile(report, "marker=" + markerText + "\r\nself pid=" + std::to_string(GetCurrentProcessId()) +
                                        "\r\nfolder=" + request->installFolder + "\r\npid=" +
                                        std::to_string(request->originalProcessId) + "\r\ncurrent=" +
                                        CurrentFolder() + "\r\nself=" + self + "\r\ncopy=" +
                                        (copy ? "yes" : "no") + "\r\nremoved=" +
                                        failure.value_or("yes") + "\r\n");
    return 0;
}

}  // namespace

int main() {
    const std::string arguments = setup::CommandLineArguments(GetCommandLineA());
    if (install::StartsWithRemovalSwitch(arguments)) return RunAsCopy(arguments);
    return RunAsOriginal(setup::TitleFromArguments(arguments));
}
