// Installation scenarios around one choice or one failure each: the shortcut
// places, a restart, a read-only destination file, a full disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"
#include "win32/os/system_error.h"

namespace pellmark::e2e {
namespace {

// Drives the real setup wizard from a prepared medium and compares the machine's files, shortcuts,
// registry and exit codes with what the choices should give. Each scenario builds a small product
// and its medium, declares a ProductTraces, and only then starts an InstallRun, so that the run is
// destroyed before the clean-up that follows it. The folder helper ends its result with a
// backslash, because callers append file names to it directly. FilesLogged reads back the list of
// installed files that setup leaves in the installation folder. The scenarios change shared
// machine state, so a baseline has to be taken before the run it is compared with.
std::string InstallFolderOf(const std::string& title) { return "C:\\Program Files\\" + title + "\\"; }

// Takes the product's traces off the machine at the end of a scenario.
class ProductTraces {
public:
    // Registers the paths and the uninstall key with the restorer member, whose lifetime spans the
    // scenario. Paths are joined without a separator, so installFolder and the shell folders have
    // to end in a backslash.
    ProductTraces(const std::string& title, const std::string& installFolder) {
        restorer_.Path(installFolder);
        restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title);
        restorer_.Path(WindowsDir() + "\\Application Data");  // above the Quick Launch folder
        const ShellFolders shell = CurrentShellFolders();
        for (const std::string& folder : {shell.desktop, shell.programs, shell.startMenu}) restorer_.Path(folder + "Kit");
        // The Quick Launch link needs no entry of its own, as the Application Data path registered
        // above contains it.
        for (const std::string& folder : {shell.desktop, shell.startMenu}) restorer_.Path(folder + "Tool.lnk");
    }

private:
    MachineRestorer restorer_;
};

// Compared as a prefix of the box text, so the list of files may follow it.
const char* const kFailedFilesHeading = "Setup could not install some files:";

// ---- Shortcut places ---------------------------------------------------------------------------

TEST(InstallShortcuts, GroupFolderCheckBoxesAndRowsDecideThePlaces) {
    // Rows of the one entry: 0 StartMenu, 1 Desktop, 2 Quick Launch; its group is Kit\Tools.
    const struct {
        const char* name;
        bool folderOnStartMenu, folderOnDesktop;
        // One flag for each row, in the order StartMenu, Desktop, Quick Launch; the loop below
        // turns them into row numbers 0, 1 and 2.
        bool startMenu, desktop, quickLaunch;
        // The complete set of links expected to appear, so an extra link fails the case as much as
        // a missing one. The part before the first backslash names the shell folder. The Programs
        // group is expected in every case except the one where the Start menu box is ticked alone.
        std::set<std::string> shortcuts;
    } cases[] = {
        {"no folder box, no row", false, false, false, false, false, {"Programs\\Kit\\Tools\\Tool.lnk"}},
        {"Start menu folder, StartMenu row", true, false, true, false, false,
         {"Start Menu\\Kit\\Tools\\Tool.lnk", "Start Menu\\Tool.lnk"}},
        {"desktop folder, Desktop row", false, true, false, true, false,
         {"Desktop\\Kit\\Tools\\Tool.lnk", "Programs\\Kit\\Tools\\Tool.lnk", "Desktop\\Tool.lnk"}},
        {"both folders, Quick Launch row", true, true, false, false, true,
         {"Desktop\\Kit\\Tools\\Tool.lnk", "Programs\\Kit\\Tools\\Tool.lnk", "Start Menu\\Kit\\Tools\\Tool.lnk",
          "Quick Launch\\Tool.lnk"}},
        {"both folders, every row", true, true, true, true, true,
         {"Desktop\\Kit\\Tools\\Tool.lnk", "Programs\\Kit\\Tools\\Tool.lnk", "Start Menu\\Kit\\Tools\\Tool.lnk",
          "Desktop\\Tool.lnk", "Start Menu\\Tool.lnk", "Quick Launch\\Tool.lnk"}},
    };
    const Product product = SmallProduct("Acme Kit");
    InstallMedium medium(product);
    const ShellFolders shell = CurrentShellFolders();
    ProductTraces traces(product.title, InstallFolderOf(product.title));
    // Removes the group folder Kit with everything below it, and the single links. Quick Launch is
    // named here because this runs between cases, long before ProductTraces does its work.
    const auto removeShortcuts = [&] {
        for (const std::string& folder : {shell.desktop, shell.programs, shell.startMenu}) RemovePath(folder + "Kit");
        for (const std::string& folder : {shell.desktop, shell.startMenu, shell.quickLaunch}) RemovePath(folder + "Tool.lnk");
    };
    // Has to come before the baseline: a Tool.lnk left on the desktop by an earlier run would be
    // counted in it and then be missing from the links found as added.
    removeShortcuts();
    const std::set<std::string> before = ShortcutsBelowShellFolders(shell);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends the run before the shortcuts are read. The medium is shared by
            // the cases, and the loop removes only shortcuts, so later cases install over the
            // folder of the first.
            InstallRun run(medium);
            WizardChoices choices;
            choices.folderOnStartMenu = c.folderOnStartMenu;
            choices.folderOnDesktop = c.folderOnDesktop;
            // Every row is given a value, unticked ones included, so the outcome does not hang on
            // the wizard's defaults.
            choices.rows = {{0, c.startMenu}, {1, c.desktop}, {2, c.quickLaunch}};
            run.WalkToInstall(choices);
            run.WaitForFinishedPage();
            EXPECT_EQ(run.Finish("Return to Windows "), 0u);
        }
        std::set<std::string> added;
        // Needs both sides sorted, which std::set gives. It is one-sided: a link that was in the
        // baseline and has vanished is not noticed.
        std::ranges::set_difference(ShortcutsBelowShellFolders(shell), before, std::inserter(added, added.end()));
        EXPECT_EQ(added, c.shortcuts);
        for (const std::string& label : added) {
            // rfind with position 0 tests for a prefix. The last branch takes whatever is left, so
            // a new kind of label needs its own test ahead of it.
            const std::string folder = label.rfind("Desktop\\", 0) == 0   ? shell.desktop
                                       : label.rfind("Programs\\", 0) == 0 ? shell.programs
                                       : label.rfind("Start Menu\\", 0) == 0 ? shell.startMenu
                                                                             : shell.quickLaunch;
            // Swaps the label's first part for the real folder: in "Programs\Kit\Tools\Tool.lnk"
            // the backslash is at index 8, so "Kit\Tools\Tool.lnk" is appended to the programs
            // folder.
            const ShortcutInfo link = ReadShortcut(folder + label.substr(label.find('\\') + 1));
            // Ignores case, as Windows paths do.
            EXPECT_EQ(lstrcmpiA(link.target.c_str(), (InstallFolderOf(product.title) + "tool.exe").c_str()), 0)
                << label << " -> " << link.target;
        }
        // Brings the machine back to the baseline, which is taken just once for all the cases.
        removeShortcuts();
    }
}

// ---- Restart ---------------------------------------------------------------------------------

TEST(InstallFinish, RestartChoiceEndsTheSession) {
    if (!RunningUnderWine()) GTEST_SKIP() << "would restart this Windows machine";
    Product product = SmallProduct("Acme Restart");
    product.desktop.clear();
    product.rebootOption = true;
    InstallMedium medium(product);
    ProductTraces traces(product.title, InstallFolderOf(product.title));
    test::ScratchDir scratch;
    const std::string log = scratch / "session.log";
    // Both paths are quoted, since either may contain spaces.
    TargetProcess witness("\"" + test::ProgramDir() + "\\end_session_witness.exe\" \"" + log + "\"");
    // Gives an empty string until the log exists, so the wait below can poll it from the start.
    const auto lines = [&] { return test::Exists(log) ? test::ReadFile(log) : std::string(); };
    // The witness has to be running before setup ends the session, or it would miss the messages.
    WaitUntil("the end-session witness to be ready", kStartTimeout, [&] { return lines() == "ready\n"; });

    InstallRun run(medium);
    run.WalkToInstall({});
    run.WaitForFinishedPage();
    EXPECT_EQ(run.Finish("ReStart Windows"), 0u);
    // Waiting for the exit first means the log is complete when it is read below.
    EXPECT_EQ(witness.WaitForExit(), 0u) << "the witness ends after WM_ENDSESSION";
    // An exact match: the query comes before the end, and each arrives once.
    EXPECT_EQ(lines(), "ready\nqueryendsession\nendsession\n");
}

// ---- Files that cannot be installed ----------------------------------------------------------

std::vector<std::string> FilesLogged(const std::string& installFolder) {
    // The call fills this with null-terminated "key=value" strings and one more null after the
    // last. A section too long for the buffer would be cut short.
    std::vector<char> keys(65536);
    const DWORD size = GetPrivateProfileSectionA("Files", keys.data(), static_cast<DWORD>(keys.size()),
                                                 (installFolder + "uninstaller.cfg").c_str());
    std::vector<std::string> files;
    // Steps over each string and its null. A missing file or section gives size 0, so the loop
    // does not run and the result is empty.
    for (const char* key = keys.data(); key < keys.data() + size && *key; key += lstrlenA(key) + 1) {
        std::string line = key;
        // Keeps the key, which is the file's path: "C:\Program Files\Acme Locked\tool.exe=..."
        // gives the part up to the equals sign. A line without one is kept whole.
        files.push_back(line.substr(0, line.find('=')));
    }
    return files;
}

TEST(InstallFailures, ReadOnlyDestinationFileIsReportedAndNotLogged) {
    Product product = SmallProduct("Acme Locked");
    product.payload.push_back({"notes.txt", "new notes\r\n"});
    product.fileList.push_back("Installation Directory,C:\\notes.txt");
    InstallMedium medium(product);
    const std::string folder = InstallFolderOf(product.title), locked = folder + "notes.txt";
    ProductTraces traces(product.title, folder);
    // The folder and the old file have to be there before setup runs, so that it meets an existing
    // read-only destination.
    test::MakeDir(folder);
    test::WriteFile(locked, "old notes\r\n");
    // An assertion that stops the test, because without the attribute the copy would meet no
    // obstacle.
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));

    InstallRun run(medium);
    run.WalkToInstall({});
    MessageBoxInfo box = WaitForMessageBox(run.Target(), InstallRun::kPageTimeout);
    EXPECT_EQ(box.text.rfind(kFailedFilesHeading, 0), 0u) << box.text;
    EXPECT_NE(box.text.find(locked), std::string::npos) << box.text;
    // Only the failed file may be listed, not those that were installed.
    EXPECT_EQ(box.text.find("tool.exe"), std::string::npos) << box.text;
    // The wizard stays on the install page while the box is waiting for its answer.
    EXPECT_EQ(VisiblePage(run.Form()), "install");
    Screenshot::OfSettledScreen().SaveArtefact("install-readonly-failure-box");
    AnswerMessageBox(box, IDOK);  // keep the installation
    run.WaitForFinishedPage();
    EXPECT_EQ(run.Finish("Return to Windows "), 1u) << "kept, but not every file is there";

    EXPECT_EQ(test::ReadFile(locked), "old notes\r\n");
    EXPECT_TRUE(GetFileAttributesA(locked.c_str()) & FILE_ATTRIBUTE_READONLY) << "left read-only";
    // One failed file does not keep the others from being installed.
    EXPECT_EQ(test::ReadFile(folder + "tool.exe"), product.Member("tool.exe").bytes);
    const std::vector<std::string> logged = FilesLogged(folder);
    // Also guards the loop below, which would pass without checking anything if the list were
    // empty.
    EXPECT_TRUE(std::ranges::find(logged, folder + "tool.exe") != logged.end());
    for (const std::string& file : logged) EXPECT_NE(lstrcmpiA(file.c_str(), locked.c_str()), 0) << file;
}

TEST(InstallFailures, TooLittleFreeSpaceIsSaidBeforeAnythingIsWritten) {
    const char* drive = std::getenv("PELLMARK_SMALL_DRIVE");
    // GetDriveTypeA wants a root path, hence the added backslash. The texts expected further down
    // name S:\, so the variable has to hold "S:".
    if (!drive || !*drive || GetDriveTypeA((std::string(drive) + "\\").c_str()) == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no small drive S: (see scripts/wine-env.sh)";
    const std::string folder = std::string(drive) + "\\App\\";
    Product product = SmallProduct("Acme Big");
    product.desktop.clear();
    // 327,680 bytes, which has to be more than the small drive has free for the refusal to appear.
    product.payload.push_back({"big.dat", Filler(320 * 1024, 5)});
    product.fileList.insert(product.fileList.begin(), "Installation Directory,C:\\big.dat");
    InstallMedium medium(product);
    ProductTraces traces(product.title, folder);
    const FileTree before = ReadFileTree(std::string(drive) + "\\");

    InstallRun run(medium);
    WizardChoices choices;
    // Drops the trailing backslash for the wizard's folder choice: "S:\App\" becomes "S:\App".
    choices.installFolder = folder.substr(0, folder.size() - 1);
    run.WalkToInstall(choices);
    MessageBoxInfo box = WaitForMessageBox(run.Target(), InstallRun::kPageTimeout);
    EXPECT_NE(box.text.find("not enough free space on S:\\"), std::string::npos) << box.text;
    Screenshot::OfSettledScreen().SaveArtefact("install-not-enough-space-box");
    AnswerMessageBox(box, IDOK);
    run.WaitForPage("Page3");  // back to the folder choice
    EXPECT_EQ(ReadFileTree(std::string(drive) + "\\"), before) << "nothing written to the drive";
    // The registry is not on the small drive, so the tree comparison cannot cover it.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + product.title));
}

// Setup's own files go into the installation folder too: a drive with room
// for the payload alone, but not for setup.exe beside it, is refused before
// anything is copied, in the wizard as in a silent run.
TEST(InstallFailures, RoomForThePayloadAloneIsNotEnough) {
    const char* drive = std::getenv("PELLMARK_SMALL_DRIVE");
    if (!drive || !*drive || GetDriveTypeA((std::string(drive) + "\\").c_str()) == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no small drive S: (see scripts/wine-env.sh)";
    const std::string folder = std::string(drive) + "\\App\\";
    Product product = SmallProduct("Acme Full");
    product.desktop.clear();
    InstallMedium medium(product);
    ProductTraces traces(product.title, folder);
    ULARGE_INTEGER free{};
    // Asks for the bytes available to the calling user, which a quota can make smaller than the
    // drive's total free space.
    ASSERT_TRUE(GetDiskFreeSpaceExA((std::string(drive) + "\\").c_str(), &free, nullptr, nullptr));
    uint64_t payloadBytes = 0;
    for (const auto& file : product.payload) payloadBytes += file.bytes.size();
    // This and the next assertion pin the free space between the two sizes. With a 50 KB payload
    // and a 300 KB setup.exe, 200 KB free would do, while 400 KB would stop the test here instead
    // of letting it go on without the condition it is about.
    ASSERT_LT(payloadBytes, free.QuadPart) << "the payload alone fits";
    ASSERT_GT(test::ReadFile(medium.Path("setup.exe")).size(), free.QuadPart) << "setup.exe does not";
    const FileTree before = ReadFileTree(std::string(drive) + "\\");

    InstallRun run(medium);
    WizardChoices choices;
    choices.installFolder = folder.substr(0, folder.size() - 1);
    run.WalkToInstall(choices);
    const MessageBoxInfo box = WaitForMessageBox(run.Target(), InstallRun::kPageTimeout);
    // Matched from the start of the text, product title included; what follows the colon is left
    // unchecked.
    EXPECT_EQ(box.text.rfind("There is not enough free space on S:\\ to install Acme Full: ", 0), 0u) << box.text;
    AnswerMessageBox(box, IDOK);
    run.WaitForPage("Page3");  // back to the folder choice
    // Read only after the wizard is back on the folder page, when the refused attempt is over.
    EXPECT_EQ(ReadFileTree(std::string(drive) + "\\"), before) << "nothing written to the drive";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + product.title));
}

}  // namespace
}  // namespace pellmark::e2e
