// Uninstalling the rich product the way Windows' list of installed programs
// does: the registered "UninstallString" run through the system's uninstaller
// program, the Temp copy of setup.exe followed and driven like a person, and
// the machine read back from outside.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <set>

#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Acme Suite";
constexpr const char* kFolder = "C:\\Program Files\\Acme Suite\\";
constexpr const char* kDecoy = "C:\\Program.exe";  // what an unquoted "UninstallString" would run
constexpr int kIdAll = 8;

constexpr const char* kTempCopy = "\\pellmark_uninstall_";

bool ShowsText(HWND form, const std::string& text) {
    const std::vector<HWND> children = Descendants(form);
    return std::ranges::any_of(children, [&](HWND child) { return IsWindowVisible(child) && TextOf(child) == text; });
}

// The entry run from Windows' list: the system's uninstaller program runs the
// entry's "UninstallString", whose setup.exe hands over to its Temp copy.
struct UninstallRun {
    explicit UninstallRun(const std::string& keyName = kTitle, const std::string& runsFrom = kTempCopy)
        : list("uninstaller.exe --remove \"" + keyName + "\""),
          copy(WaitForSetupRunningFrom(runsFrom)),
          form(WaitForTopLevelWindow(copy, "TDisplayScreen")) {
        WaitForPage(copy, form, "Uninstaller", kDefaultTimeout);
    }

    // Presses "&Start", answers each system-file question with `answer`,
    // and waits for "Close". Returns the text of the box listing what could
    // not be removed ("" when none came).
    std::string Start(int answer) {
        PressButton(copy, form, "&Start");
        std::string summary;
        WaitForTarget(copy, "\"Close\"", InstallRun::kPageTimeout, [&]() -> bool {
            if (HasMessageBox(copy)) {
                const MessageBoxInfo box = WaitForMessageBox(copy);
                const bool question = box.text.find("Delete Anyway?") != std::string::npos;
                if (question) questions.push_back(box.text);
                else summary = box.text;
                AnswerMessageBox(box, question ? answer : IDOK);
                return false;
            }
            return FindVisibleChild(form, "Button", "Close") != nullptr;
        });
        // "Close" comes before the box that lists what is left: unless the
        // form says everything went, that box is on its way.
        if (summary.empty() && !ShowsText(form, "All Files,Folders and Icons Removed")) {
            const MessageBoxInfo box = WaitForMessageBox(copy);
            summary = box.text;
            AnswerMessageBox(box, IDOK);
        }
        return summary;
    }

    DWORD Close() {
        PressButton(copy, form, "Close");
        return copy.WaitForExit(InstallRun::kPageTimeout);
    }

    TargetProcess list;
    TargetProcess copy;
    HWND form;
    std::vector<std::string> questions;
};

class RichProductUninstall : public testing::Test {
protected:
    void SetUp() override {
        windows_ = WindowsDir();
        shell_ = CurrentShellFolders();
        // Whatever the installation made is removed again at the end, even
        // when the uninstallation under test fails.
        restorer_.Path(kFolder);
        restorer_.Path(kDecoy);
        restorer_.Path(windows_ + "\\" + kAcmeIni);
        restorer_.Path(windows_ + "\\system");
        restorer_.Path(windows_ + "\\Application Data");
        for (const std::string& folder : {shell_.desktop, shell_.programs, shell_.startMenu}) restorer_.Path(folder + "Acme");
        for (const std::string& link : {shell_.desktop + "Acme App.lnk", shell_.startMenu + "Acme App.lnk",
                                        shell_.startMenu + "Acme Readme.lnk"})
            restorer_.Path(link);
        restorer_.Key(HKEY_LOCAL_MACHINE, kAcmeKey);
        restorer_.Key(HKEY_CURRENT_USER, kAcmeKey);
        restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle);

        witnessLog_ = scratch_ / "witness.log";
        SetEnvironmentVariableA("PELLMARK_WITNESS_LOG", witnessLog_.c_str());
        // A C:\Program.exe is what Windows would run for an unquoted
        // "UninstallString": it writes a line to the witness log if it runs.
        test::WriteFile(kDecoy, HelperProgram("followup_witness.exe"));
    }
    void TearDown() override {
        // A copy left running would hold the files the restorer removes.
        EndProcessesNamed("setup.exe");
        SetEnvironmentVariableA("PELLMARK_WITNESS_LOG", nullptr);
    }

    void Install() {
        const Product product = RichProduct();
        InstallMedium medium(product);
        InstallRun run(medium);
        WizardChoices choices;
        choices.folderOnStartMenu = choices.folderOnDesktop = true;
        run.WalkToInstall(choices);
        run.WaitForFinishedPage();
        ASSERT_EQ(run.Finish("Return to Windows "), 0u);
        systemFile_ = windows_ + "\\System\\acmesys.dll";
        systemFileBytes_ = product.Member("acmesys.dll").bytes;
        ASSERT_TRUE(test::Exists(std::string(kFolder) + "uninstaller.cfg"));
    }

    bool DecoyRan() const {
        return test::Exists(witnessLog_) && test::ReadFile(witnessLog_).find(kDecoy + 3) != std::string::npos;
    }

    static bool EntryExists() { return RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle); }

    // The entry as setup wrote it before it stored the digests of its log
    // and configuration: a log written by hand is then gone by as it reads.
    static void ForgetDigests() {
        const std::string key = std::string(kUninstallKey) + kTitle;
        for (const char* name : {"PellmarkLogDigest", "PellmarkConfigDigest", "PellmarkFileListDigest"})
            RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), name);
    }

    std::string windows_;
    ShellFolders shell_;
    MachineRestorer restorer_;
    test::ScratchDir scratch_;
    std::string witnessLog_;
    std::string systemFile_, systemFileBytes_;
};

TEST_F(RichProductUninstall, LeavesTheMachineAsBeforeTheInstallation) {
    const MachineSnapshot before = SnapshotMachine();
    Install();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(EntryExists());

    UninstallRun run;
    EXPECT_EQ(run.Start(kIdAll), "") << "nothing is left over";
    ASSERT_EQ(run.questions.size(), 1u) << "All answers every later question";
    EXPECT_NE(run.questions[0].find(systemFile_), std::string::npos) << run.questions[0];
    Screenshot::OfSettledScreen().SaveArtefact("uninstall-rich-close");
    EXPECT_EQ(run.Close(), 0u);
    EXPECT_EQ(run.list.WaitForExit(), 0u);

    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_FALSE(test::Exists(kFolder));
    EXPECT_FALSE(EntryExists());
    EXPECT_EQ(ProcessesNamed("setup.exe"), std::vector<DWORD>{}) << "no uninstaller process is left";
    EXPECT_FALSE(DecoyRan()) << test::ReadFile(witnessLog_);
}

TEST_F(RichProductUninstall, CancelRemovesNothing) {
    Install();
    if (HasFatalFailure()) return;
    const MachineSnapshot installed = SnapshotMachine();

    UninstallRun run;
    PressButton(run.copy, run.form, "&Cancel");
    EXPECT_EQ(run.copy.WaitForExit(), 0u);
    EXPECT_EQ(run.list.WaitForExit(), 0u);
    ExpectSameMachine(installed, SnapshotMachine());
}

// No keeps the system file and the uninstall is complete all the same:
// the entry, setup.exe, its configuration and the log go as after All.
TEST_F(RichProductUninstall, NoKeepsTheSystemFileAndSaysSo) {
    const MachineSnapshot before = SnapshotMachine();
    Install();
    if (HasFatalFailure()) return;

    UninstallRun run;
    const std::string summary = run.Start(IDNO);
    EXPECT_EQ(run.questions.size(), 1u);
    EXPECT_NE(summary.find(systemFile_), std::string::npos) << summary;
    EXPECT_EQ(summary.find("run it again"), std::string::npos) << summary;
    EXPECT_EQ(run.Close(), 0u);
    EXPECT_EQ(run.list.WaitForExit(), 0u);

    // Only the file kept, with the folder holding it.
    EXPECT_EQ(test::ReadFile(systemFile_), systemFileBytes_);
    const MachineSnapshot now = SnapshotMachine();
    EXPECT_EQ(AddedPaths(before.files, now.files),
              (std::set<std::string>{Upper(windows_ + "\\System\\"), Upper(systemFile_)}));
    EXPECT_EQ(RemovedOrChanged(before.files, now.files), std::vector<std::string>{});
    EXPECT_EQ(RemovedOrChanged(before.registry, now.registry), std::vector<std::string>{});
    EXPECT_EQ(RemovedOrChanged(now.registry, before.registry), std::vector<std::string>{});
    EXPECT_FALSE(test::Exists(kFolder));
    EXPECT_FALSE(EntryExists());
    EXPECT_EQ(ProcessesNamed("setup.exe"), std::vector<DWORD>{}) << "no uninstaller process is left";
}

// The installation folder typed on the destination page below a folder
// that did not exist: the uninstall removes that parent too, unless a
// user's own file lies in it.
TEST_F(RichProductUninstall, TheParentFolderTheInstallationMadeGoesUnlessItHoldsAUsersFile) {
    const std::string parent = "C:\\Program Files\\Acme Corp\\";
    const std::string folder = parent + "Suite\\";
    const std::string userFile = parent + "mine.txt";
    restorer_.Path(parent);
    for (const bool withUserFile : {false, true}) {
        SCOPED_TRACE(withUserFile ? "a user's file in the parent" : "nothing else in the parent");
        ASSERT_FALSE(test::Exists(parent));
        const MachineSnapshot before = SnapshotMachine();
        {
            InstallMedium medium(RichProduct());
            InstallRun install(medium);
            WizardChoices choices;
            choices.installFolder = folder;
            install.WalkToInstall(choices);
            install.WaitForFinishedPage();
            ASSERT_EQ(install.Finish("Return to Windows "), 0u);
        }
        ASSERT_TRUE(test::Exists(folder + "uninstaller.cfg"));
        if (withUserFile) test::WriteFile(userFile, "mine");

        UninstallRun run;
        EXPECT_EQ(run.Start(kIdAll), "");
        EXPECT_EQ(run.Close(), 0u);
        EXPECT_EQ(run.list.WaitForExit(), 0u);

        EXPECT_FALSE(test::Exists(folder));
        EXPECT_EQ(test::Exists(parent), withUserFile);
        const MachineSnapshot now = SnapshotMachine();
        const std::set<std::string> left =
            withUserFile ? std::set<std::string>{Upper(parent), Upper(userFile)} : std::set<std::string>{};
        EXPECT_EQ(AddedPaths(before.files, now.files), left);
        EXPECT_EQ(RemovedOrChanged(before.files, now.files), std::vector<std::string>{});
        EXPECT_EQ(RemovedOrChanged(now.registry, before.registry), std::vector<std::string>{});
        if (withUserFile) {
            EXPECT_EQ(test::ReadFile(userFile), "mine");
            RemovePath(parent);
        }
    }
}

TEST_F(RichProductUninstall, WhatIsNotOursSurvives) {
    // Values beside the ones the product writes, in its INI file and keys.
    const std::string ini = windows_ + "\\" + kAcmeIni;
    test::WriteFile(ini, "[Other]\r\nKeep=yes\r\n\r\n[Options]\r\nColour=blue\r\n");
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        WriteRegistryString(root, kAcmeSuiteKey, "Existing", "keep");
        WriteRegistryString(root, "Software\\Acme\\Other", "Keep", "1");
    }
    MachineSnapshot before = SnapshotMachine();
    Install();
    if (HasFatalFailure()) return;
    const std::string otherShortcut = shell_.programs + "Acme\\Other Product.lnk";
    const std::vector<std::string> userFiles = {std::string(kFolder) + "notes.txt", std::string(kFolder) + "docs\\mine.txt",
                                                "C:\\mine.txt", "C:\\Program Files\\mine.txt", otherShortcut};
    for (const std::string& file : userFiles) {
        restorer_.Path(file);
        test::WriteFile(file, "kept: " + file);
    }

    UninstallRun run;
    EXPECT_EQ(run.Start(kIdAll), "") << "folders holding other files are no failure";
    EXPECT_EQ(run.Close(), 0u);

    for (const std::string& file : userFiles) EXPECT_EQ(test::ReadFile(file), "kept: " + file);
    std::set<std::string> expected = {Upper(kFolder), Upper(kFolder + std::string("docs\\")),
                                      Upper(shell_.programs + "Acme\\")};
    for (const std::string& file : userFiles) expected.insert(Upper(file));
    MachineSnapshot now = SnapshotMachine();
    EXPECT_EQ(AddedPaths(before.files, now.files), expected);
    // The profile functions may lay the INI file out anew: it is read by value.
    EXPECT_EQ(ReadIniValue(ini, "Other", "Keep"), "yes");
    EXPECT_EQ(ReadIniValue(ini, "Options", "Colour"), "blue");
    EXPECT_EQ(ReadIniValue(ini, "Options", "Path"), std::nullopt);
    before.files.erase(ini);
    now.files.erase(ini);
    EXPECT_EQ(RemovedOrChanged(before.files, now.files), std::vector<std::string>{});
    EXPECT_EQ(RemovedOrChanged(before.registry, now.registry), std::vector<std::string>{});
    EXPECT_EQ(RemovedOrChanged(now.registry, before.registry), std::vector<std::string>{});
    EXPECT_FALSE(EntryExists());
}

// A log that names nothing to remove, or none at all, leaves the
// installation alone: an empty one offers only "&Cancel", one with a title
// but no files says so after "&Start", and so does the installed setup.exe
// itself when the log is gone (it never asks for disk 1).
TEST_F(RichProductUninstall, ALogNamingNoFilesRemovesNothing) {
    const struct {
        const char* name;
        std::optional<std::string> log;  // nullopt: deleted
        const char* says;  // in a box after "&Start", or on the form when "&Start" is not offered
        bool startOffered;
    } cases[] = {
        {"title only", std::string("[Name]\r\nTitle=") + kTitle + "\r\n", "Unable to Find uninstall.cfg!!", true},
        {"empty", "", "No Uninstall Information Found!!", false},
        {"deleted", std::nullopt, "Unable to Find uninstall.cfg!!", true},
    };
    Install();
    if (HasFatalFailure()) return;
    ForgetDigests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = std::string(kFolder) + "uninstaller.cfg";
        if (c.log) test::WriteFile(log, *c.log);
        else DeleteFileA(log.c_str());
        const MachineSnapshot installed = SnapshotMachine();

        UninstallRun run(kTitle, c.log ? kTempCopy : kFolder);
        if (!c.log) {
            WaitUntil("the page to say there is no log before \"&Start\"", kDefaultTimeout,
                      [&] { return ShowsText(run.form, c.says); });
        }
        if (c.startOffered) {
            EXPECT_EQ(run.Start(kIdAll), c.says);
            EXPECT_EQ(run.questions, std::vector<std::string>{});
            EXPECT_EQ(run.Close(), 0u);
        } else {
            WaitUntil("the form to say why", kDefaultTimeout, [&] { return ShowsText(run.form, c.says); });
            EXPECT_EQ(FindVisibleChild(run.form, "Button", "&Start"), nullptr);
            PressButton(run.copy, run.form, "&Cancel");
            EXPECT_EQ(run.copy.WaitForExit(), 0u);
        }
        EXPECT_EQ(run.list.WaitForExit(), 0u);
        ExpectSameMachine(installed, SnapshotMachine());
        EXPECT_TRUE(EntryExists());
    }
}

// Titles that a command line or a registry key name could bend: the entry
// run from the list still finds its installation and goes with it; one
// starting with "/" is no run switch. A title's outer spaces are not part
// of it (the entry is "Padded").
TEST_F(RichProductUninstall, AwkwardTitlesRoundTrip) {
    const struct {
        const char* configured;  // quoted in install.cfg
        const char* entry;       // the key of Windows' list
    } titles[] = {{"My  App", "My  App"}, {"Acme: Pro", "Acme: Pro"}, {" Padded ", "Padded"},
                  {"/Slash Tools", "/Slash Tools"}};  // starts like a switch but is none
    for (const auto& [configured, title] : titles) {
        SCOPED_TRACE(configured);
        Product product = SmallProduct(configured);
        product.mainDirectory = "Small Product";
        const std::string folder = "C:\\Program Files\\Small Product\\";
        restorer_.Path(folder);
        for (const std::string& shell : {shell_.desktop, shell_.programs, shell_.startMenu}) restorer_.Path(shell + "Kit");
        restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title);
        const MachineSnapshot before = SnapshotMachine();
        {
            InstallMedium medium(product);
            InstallRun install(medium);
            install.WalkToInstall({});
            install.WaitForFinishedPage();
            ASSERT_EQ(install.Finish("Return to Windows "), 0u);
        }
        ASSERT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title));

        UninstallRun run(title);
        EXPECT_EQ(run.Start(kIdAll), "");
        EXPECT_EQ(run.Close(), 0u);
        EXPECT_EQ(run.list.WaitForExit(), 0u);
        ExpectSameMachine(before, SnapshotMachine());
        EXPECT_FALSE(test::Exists(folder));
    }
}

// An older log names folders as "folder\\*.*": only the files the product's
// finstall.cfg maps there, and setup's own, go; a user's file stays.
TEST_F(RichProductUninstall, ALegacyMaskLogRemovesOnlyTheProductsFiles) {
    Install();
    if (HasFatalFailure()) return;
    ForgetDigests();
    const std::string I = kFolder;
    test::WriteFile(I + "uninstaller.cfg", "[Files]\r\n" + I + "*.*=\r\n" + I + "docs\\*.*=\r\n" + I +
                                               "data\\*.*=\r\n[Folder]\r\n" + I + "logs=\r\n[Name]\r\nTitle=" + kTitle + "\r\n");
    for (const char* mine : {"notes.txt", "docs\\mine.txt"}) test::WriteFile(I + mine, mine);

    UninstallRun run;
    EXPECT_EQ(run.Start(kIdAll), "");
    EXPECT_EQ(run.Close(), 0u);
    const FileTree left = {{"notes.txt", FileTreeEntry("notes.txt")},
                           {"docs\\", "<dir>"},
                           {"docs\\mine.txt", FileTreeEntry("docs\\mine.txt")}};
    EXPECT_EQ(ReadFileTree(kFolder), left);
    EXPECT_FALSE(EntryExists());
}

}  // namespace
}  // namespace pellmark::e2e
