// A second setup of a title already installed proposes the folder of that
// installation on the destination page, while the folder is still there,
// and comes back to it when another folder is chosen.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"

namespace pellmark::e2e {
namespace {

// Ends a run on the destination page the way a user would (its exit code
// is another scenario's matter).
void CancelOnDestinationPage(InstallRun& run) {
    PressButton(run.Target(), run.Form(), "&Cancel");
    run.Target().WaitForExit(InstallRun::kPageTimeout);
}

TEST(InstallEarlierFolder, ASecondSetupProposesTheFirstOnesFolderWhileItExists) {
    const Product product = SmallProduct("Acme Again");
    const std::string configured = "C:\\Program Files\\Acme Again\\";
    const std::string chosen = "C:\\Acme Elsewhere\\";
    MachineRestorer restorer;
    restorer.Path(chosen);
    restorer.Path(configured);
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + product.title);
    const ShellFolders shell = CurrentShellFolders();
    restorer.Path(shell.programs + "Kit");
    restorer.Path(WindowsDir() + "\\Application Data");
    InstallMedium medium(product);

    {
        InstallRun first(medium);
        WizardChoices choices;
        choices.installFolder = "C:\\Acme Elsewhere";
        first.WalkToInstall(choices);
        first.WaitForFinishedPage();
        ASSERT_EQ(first.Finish("Return to Windows "), 0u);
    }
    ASSERT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + product.title, "InstallLocation"),
              chosen);
    {
        InstallRun second(medium);
        EXPECT_EQ(second.WalkToDestination(), chosen);
        CancelOnDestinationPage(second);
    }
    // Another folder typed: refused on "&Install", the page back with the first one's.
    {
        InstallRun other(medium);
        WizardChoices choices;
        choices.installFolder = configured;
        other.WalkToInstall(choices);
        const MessageBoxInfo box = WaitForMessageBox(other.Target(), InstallRun::kPageTimeout);
        EXPECT_EQ(box.text, product.title + " is already installed in " + chosen +
                                ". Install it there again, or remove it first.");
        AnswerMessageBox(box, IDOK);
        const HWND destination = other.WaitForPage("Page3");
        EXPECT_EQ(TextOf(WaitForControlOfClass(other.Target(), destination, "Edit")), chosen);
        EXPECT_FALSE(test::Exists(configured));
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + product.title, "InstallLocation"),
                  chosen);
        CancelOnDestinationPage(other);
    }
    // The entry stays, its folder goes: the configured folder again.
    RemovePath(chosen);
    {
        InstallRun third(medium);
        EXPECT_EQ(third.WalkToDestination(), configured);
        CancelOnDestinationPage(third);
    }
}

}  // namespace
}  // namespace pellmark::e2e
