// A small setup medium built by the test itself: setup.exe, install.cfg,
// finstall.cfg and a segmented payload (license.txt and a program) cut into
// several segments, in a scratch folder. And setup.exe run on it.
#pragma once

#include <string>
#include <vector>

#include "engine/setup/run_switches.h"
#include "tests/win/driver/driver.h"
#include "tests/win/support/scratch.h"

namespace pellmark::e2e {

// setup.exe's exit codes as a waited-for process reports them.
inline constexpr DWORD kDoneExit = setup::kExitDone;
inline constexpr DWORD kFailedExit = setup::kExitFailed;
inline constexpr DWORD kCancelledExit = setup::kExitCancelled;

struct MediumOptions {
    bool welcome = true;          // "ReStart Option"
    bool licence = true;          // license.txt in the payload
    bool shortcutPage = true;     // "Display Desktop Options"
    bool installCfg = true;
    std::string displayStyle = "Vertical In";
    std::string mainDirectory = "Demo";
    // An animated logo (32 x 32, red and blue frames of 200 ms) in the upper right corner.
    bool animatedLogo = false;
    // When not empty: install.cfg as it stands, instead of the one built
    // from the options above.
    std::string installCfgText;
    // The code page the set's scan headers mark its names and setup files
    // with (0: unmarked, as every set of earlier versions).
    int codePage = 0;
};

class SetupMedium {
public:
    explicit SetupMedium(const MediumOptions& options = {});
    const std::string& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
    int Segments() const { return segments_; }
    // Writes install.cfg anew from options; the payload stays as it was built
    // (whether it holds license.txt is fixed then).
    void RewriteInstallCfg(const MediumOptions& options);

private:
    test::ScratchDir scratch_;
    std::string folder_;
    int segments_ = 0;
};

// The animated logo's size in pixels at 96 DPI.
inline constexpr int kLogoSide = 32;

// The work folders (p2000_*) in the Windows Temp folder now.
std::vector<std::string> WorkFolders();

// setup.exe started from the medium's folder, its main form found.
class SetupRun {
public:
    explicit SetupRun(const SetupMedium& medium);
    TargetProcess& Target() { return target_; }
    HWND Form() const { return form_; }
    HWND WaitForPage(const std::string& name) { return e2e::WaitForPage(target_, form_, name, kPageTimeout); }

    // The first page comes after the one-second start timer, the box's own
    // second and the expansion.
    static constexpr Milliseconds kPageTimeout{30000};

private:
    TargetProcess target_;
    HWND form_;
};

}  // namespace pellmark::e2e
