// The run's shape, decided before the main form exists: the mode (setup or
// uninstaller) with its title, and the folders of the run. In setup mode the
// work folder is created fresh here and removed again by RemoveWorkFolder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/setup/run_switches.h"

namespace pellmark::setupexe {

enum class RunMode { Setup, Uninstall };

inline constexpr const char* kSetupTitle = "Pellmark 2000";
inline constexpr const char* kUninstallTitle = "PLM2000 - Uninstaller";
const char* TitleFor(RunMode mode);

struct RunStart {
    setup::RunSwitches switches;  // the leading run switches (/S, /D=, ...)
    std::string arguments;  // the command line after the program token and the run switches
    std::string startDir;   // the current folder after the uninstall lookup
    RunMode mode = RunMode::Setup;
    bool removalCopy = false;  // this is the Temp copy that removes an installation
    // The silent removal copy: the original it reports to, and the value of
    // the original's handle the result goes to.
    uint32_t originalProcessId = 0;
    std::optional<uint32_t> resultHandle;
    // The title on the command line when its entry of Windows' list names
    // this program's own folder, which holds no log.
    std::string registeredTitle;
};

// Picks the mode and the start folder: a program whose own folder holds
// uninstaller.cfg is that installation's uninstaller; a silent run (/S) is
// decided by that alone and is otherwise a setup; otherwise the folder of
// the product named on the command line is made current (when it is
// registered for uninstalling), and the run is the uninstaller when the
// current folder holds uninstaller.cfg or is this program's own folder.
RunStart DecideRun();

// What became of handing the removal over to the Temp copy.
struct HandOver {
    bool endsRun = false;  // this process ends now, with exitCode
    int exitCode = setup::kExitFailed;
    // The silent copy ran and reported exitCode: its own lines, ending with
    // that exit code, close the log.
    bool copyLoggedTheEnd = false;
    std::string failure;  // why no copy took over, for the log; "" when one did or none was needed
};

// The uninstaller cannot delete its own setup.exe while it runs: it hands
// the removal to a copy of itself in the Temp folder, which waits for this
// process to end and gets the carried run switches (/LOG=). beforeCopyStarts
// is called just before the copy is started (the log is released there, for
// the copy to append to). No hand-over (endsRun false) when this is no
// uninstaller or is the copy, when there is no log to go by, or when an
// interactive copy could not be started: this process goes on. Otherwise
// this process ends: with 0 once an interactive copy runs; in a silent run
// with the copy's result, which this process waits for (1 when the copy
// could not be started or gave none).
HandOver HandOverToRemovalCopy(const RunStart& start, const std::string& carriedSwitches,
                               const std::function<void()>& beforeCopyStarts);

struct RunFolders {
    std::string sourceDir;   // the medium (setup) or the installation folder; ends with "\"
    std::string workDir;     // ends with "\"
    std::string startDir;
    std::string programPath;  // the running program, copied into workDir as setup.exe
    bool ownsWorkDir = false;  // this run created workDir and removes it at the end
    std::string registeredTitle;  // uninstall mode without a log: the title it was started for
};

// Setup mode: the medium's folder (ChooseSetupSourceDir: a folder named on
// the command line; else the current folder or the program's own folder,
// whichever holds disk.001) and a fresh work folder below the Windows Temp folder.
// Uninstall mode: everything is the current folder. Throws
// pellmark::Exception when no work folder can be created.
RunFolders SetUpFolders(const RunStart& start);

// Deletes the work folder tree when this run created it.
void RemoveWorkFolder(const RunFolders& folders);

}  // namespace pellmark::setupexe
