// The pages that follow "&Install": the install page, the Finished page and
// the uninstaller's page (setup.exe started beside the installed product's
// log), each caught the moment it shows, as a driver sees it: its labels,
// buttons and bar painted in that first frame, none showing the setup screen
// that lay there before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Acme Frames";
constexpr const char* kFolder = "C:\\Program Files\\Acme Frames\\";

// Against a later frame of the same page; both frames are kept when wrong.
void ExpectPainted(const PageSight& sight, const Screenshot& later, const std::string& artefact) {
    const std::vector<std::string> wrong = UnpaintedControls(sight, later);
    EXPECT_THAT(wrong, testing::IsEmpty()) << "page \"" << sight.name << "\" in its first frame";
    if (wrong.empty()) return;
    sight.shot.SaveArtefact(artefact);
    later.SaveArtefact(artefact + "-later");
}

TEST(PageFirstFrames, InstallFinishedAndUninstallerPagesArePaintedWhenTheyShow) {
    Product product = SmallProduct(kTitle);
    product.desktop.clear();
    // Files enough for the install page to show a while: the run, on its
    // own thread, copies some thousand of these a second, and the later
    // frame still shows the bar less than half full.
    for (int i = 0; i < 2500; ++i) {
        const std::string name = "bulk\\file" + std::to_string(i) + ".dat";
        product.payload.push_back({name, Filler(4096, static_cast<unsigned>(i))});
        product.fileList.push_back("Installation Directory\tbulk\tC:\\" + name);
    }
    InstallMedium medium(product);
    MachineRestorer restorer;
    restorer.Path(kFolder);
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle);

    InstallRun run(medium);
    run.WalkToInstall({});
    const PageSight install = CatchNextPage(run.Target(), run.Form(), "ReadyToInstall", InstallRun::kPageTimeout);
    ASSERT_EQ(install.name, "install");
    // A few tenths of a second on, the run going on, the page is whole.
    Sleep(300);
    const Screenshot later = Screenshot::OfScreen();
    ASSERT_EQ(VisiblePage(run.Form()), "install") << "the run ended before a later frame of its page";
    install.shot.SaveArtefact("first-frame-install");
    ExpectPainted(install, later, "first-frame-install-wrong");

    const PageSight finished = CatchNextPage(run.Target(), run.Form(), "install", InstallRun::kPageTimeout);
    ASSERT_EQ(finished.name, "Finished");
    ExpectPainted(finished, Screenshot::OfSettledScreen(), "first-frame-finished-wrong");
    ASSERT_EQ(run.Finish("Return to Windows "), 0u);

    // The installed setup.exe hands over to its Temp copy, which shows the page.
    TargetProcess original(std::string("\"") + kFolder + "setup.exe\"", kFolder);
    TargetProcess copy(WaitForChildProcess(original));
    HWND form = WaitForTopLevelWindow(copy, "TDisplayScreen");
    const PageSight uninstaller = CatchNextPage(copy, form, "", InstallRun::kPageTimeout);
    EXPECT_EQ(uninstaller.name, "Uninstaller");
    ExpectPainted(uninstaller, Screenshot::OfSettledScreen(), "first-frame-uninstaller-wrong");
    PressButton(copy, form, "&Cancel");
    EXPECT_EQ(copy.WaitForExit(), 0u);
}

}  // namespace
}  // namespace pellmark::e2e
