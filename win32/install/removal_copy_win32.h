// Removing setup.exe itself: the uninstaller started from the installation
// folder copies itself into a fresh private folder below the Temp folder and
// starts the copy with the removal switch; the copy waits for the original to
// end, then removes the product, setup.exe included. The copy cannot delete
// its own file: at its end it registers itself, its marker and its folder
// for removal when Windows restarts, and the next start of setup.exe removes
// them sooner, by the folder's marker, which names the copy.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pellmark::win32 {

// Copies programPath into a new folder "pellmark_uninstall_<pid>_<tick>"
// below the Temp folder and starts the copy with the carried run switches
// (CarriedSwitches) and `/pellmark-remove "<installFolder>" <this process id>`, the Temp folder as
// its current folder (the installation folder must not be held open).
// beforeStart, when given, is called once the copy is in place, just before
// it is started: this process lets go there of what the copy opens too (the
// /LOG= file). Returns the copy's path once it runs; nullopt when it could
// not be started, and then neither the copy nor its folder is left behind.
std::optional<std::string> StartRemovalCopy(const std::string& programPath, const std::string& installFolder,
                                            const std::string& carriedSwitches = "",
                                            const std::function<void()>& beforeStart = {});

struct SilentRemovalOutcome {
    bool started = false;       // the copy ran
    std::optional<int> result;  // the exit code it reported; nullopt when it ended without one
};

// The silent removal: as StartRemovalCopy, but the copy gets the write end
// of a pipe (by its handle value in this process, which the copy duplicates)
// and this process waits for the result the copy writes there before it
// removes this process's own file.
SilentRemovalOutcome RunSilentRemovalCopy(const std::string& programPath, const std::string& installFolder,
                                          const std::string& carriedSwitches = "",
                                          const std::function<void()>& beforeStart = {});

// The copy's side: writes the exit code to the original's pipe. False when
// the original or its handle cannot be reached.
bool ReportRemovalResult(uint32_t originalProcessId, uint32_t resultHandle, int exitCode);

// True when this program runs from the copy folder that StartRemovalCopy
// makes for that original process: only then is the removal switch obeyed.
bool IsRunningAsRemovalCopy(uint32_t originalProcessId);

// The copy's side at its end: its own program, its marker and its folder
// registered for removal at the next restart. The folder (ending with "\")
// once registered; nullopt when the system refused.
std::optional<std::string> RemoveOwnCopyAtRestart();

// Waits until the process with that id has ended. True when it ended or was
// already gone; false when it still runs after timeoutMs or cannot be waited for.
bool WaitForOriginalToEnd(uint32_t processId, uint32_t timeoutMs);

}  // namespace pellmark::win32
