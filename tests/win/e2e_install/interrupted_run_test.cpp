// Installations that end before their changes are kept or undone: setup.exe
// killed from outside at four points of its run, and a run whose undo is
// blocked. The next setup.exe undoes the rest before anything else, from
// the journal and backups the run kept in its run folder; checked from
// outside against snapshots of the machine.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <stdexcept>

#include "engine/core/paths.h"
#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"
#include "tests/win/support/ended_runs.h"
#include "win32/os/test_hold.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kFolder = "C:\\Program Files\\Acme Suite\\";
constexpr const char* kTitle = "Acme Suite";
constexpr DWORD kExitDone = 0, kExitFailed = 1;

std::string CommonAppData() {
    char path[MAX_PATH] = {};
    GetEnvironmentVariableA("ALLUSERSPROFILE", path, MAX_PATH);
    return std::string(path) + "\\";
}
std::string PellmarkData() { return CommonAppData() + "Pellmark"; }
std::string RunsFolder() { return PellmarkData() + "\\Runs\\"; }

// The run folders there are now, each ending with "\".
std::vector<std::string> RunFolders() {
    std::vector<std::string> folders;
    for (const std::string& name : FolderEntries(RunsFolder(), "*"))
        if (name != "." && name != "..") folders.push_back(RunsFolder() + name + "\\");
    return folders;
}

// The rich product without follow-up programs (they would leave traces of
// their own) and without its System-folder file.
Product PlainProduct() {
    Product product = RichProduct();
    product.launchApplications.clear();
    std::erase_if(product.fileList, [](const std::string& line) { return line.rfind("System,", 0) == 0; });
    return product;
}

class InterruptedInstall : public testing::Test {
protected:
    void SetUp() override {
        const std::string windows = WindowsDir();
        const ShellFolders shell = CurrentShellFolders();
        restorer_.Path(kFolder);
        restorer_.Path(windows + "\\" + kAcmeIni);
        restorer_.Path(windows + "\\Application Data");  // Quick Launch
        for (const std::string& folder : {shell.desktop, shell.programs, shell.startMenu}) restorer_.Path(folder + "Acme");
        for (const std::string& link : {shell.desktop + "Acme App.lnk", shell.startMenu + "Acme App.lnk",
                                        shell.startMenu + "Acme Readme.lnk"})
            restorer_.Path(link);
        restorer_.Path(PellmarkData());
        restorer_.Key(HKEY_LOCAL_MACHINE, kAcmeKey);
        restorer_.Key(HKEY_CURRENT_USER, kAcmeKey);
        restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle);
        restorer_.Key(HKEY_LOCAL_MACHINE, "Software\\Pellmark");
    }

    // setup.exe /S from the medium with more switches, waited for.
    DWORD RunSilently(const InstallMedium& medium, const std::string& switches = "") {
        TargetProcess setup("\"" + medium.Path("setup.exe") + "\" /S " + switches, medium.Folder());
        return setup.WaitForExit(InstallRun::kPageTimeout);
    }

    DWORD UninstallSilently() {
        TargetProcess uninstall("\"" + std::string(kFolder) + "setup.exe\" /S " + kTitle, kFolder);
        const DWORD exitCode = uninstall.WaitForExit(InstallRun::kPageTimeout);
        WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });
        return exitCode;
    }

    std::string LogPath(const std::string& name) const { return scratch_ / name; }

    test::ScratchDir scratch_;
    MachineRestorer restorer_;
};

// setup.exe /S held at a point of its run (PELLMARK_HOLD_AT) and ended
// there from outside, as a crash or a power cut would end it.
void KillAt(const InstallMedium& medium, const std::string& point) {
    SetEnvironmentVariableA("PELLMARK_HOLD_AT", point.c_str());
    TargetProcess setup("\"" + medium.Path("setup.exe") + "\" /S", medium.Folder());
    SetEnvironmentVariableA("PELLMARK_HOLD_AT", nullptr);
    const std::string event = "pellmark-held-" + point;
    HANDLE held = WaitFor("setup.exe held at " + point, InstallRun::kPageTimeout, [&]() -> HANDLE {
        if (!setup.Running()) throw std::runtime_error("setup.exe ended before " + point);
        return OpenEventA(SYNCHRONIZE, FALSE, event.c_str());
    });
    WaitForSingleObject(held, INFINITE);
    CloseHandle(held);
    setup.Kill();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string UserTemp() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return StripTrailingBackslash(temp);
}

// The Temp folders' entries a scenario may compare: the folders of runs
// that have ended (any start removes them) left out, and the copy of
// setup.exe the last quiet uninstall ran from, which goes at the restart or
// the next start.
std::set<std::string> TempEntries() {
    std::set<std::string> entries;
    for (const std::string& temp : {WindowsDir() + "\\Temp", UserTemp()})
        for (const std::string& name : test::WithoutEndedRuns(temp, FolderEntries(temp, "*")))
            if (name != "." && name != ".." && Upper(name).rfind("PELLMARK_UNINSTALL_", 0) != 0)
                entries.insert(temp + "\\" + name);
    return entries;
}

// Killed early and late in the copying, after the shortcuts and after the
// uninstall entry: the next run puts everything back first, installs, and
// its uninstall then leaves the machine as it was before the killed run,
// the run folder and its registration gone too.
TEST_F(InterruptedInstall, ARunKilledAtAnyPointIsUndoneByTheNextRunBeforeItInstalls) {
    InstallMedium medium(PlainProduct());
    for (const char* point : {"copying-first", "copying-last", "shortcuts", "entry"}) {
        SCOPED_TRACE(point);
        const MachineSnapshot before = SnapshotMachine();
        const std::set<std::string> tempBefore = TempEntries();
        KillAt(medium, point);
        ASSERT_EQ(RunFolders().size(), 1u) << "the killed run's folder stays";
        const std::string killedRun = RunFolders().front();

        const std::string log = LogPath(std::string(point) + ".log");
        EXPECT_EQ(RunSilently(medium, "/LOG=\"" + log + "\""), kExitDone);
        const std::string lines = test::ReadFile(log);
        const size_t undoing = lines.find("Undoing an earlier installation into " + std::string(kFolder) + ":");
        const size_t undid = lines.find("Undid the earlier installation into " + std::string(kFolder));
        const size_t installing = lines.find("Installation finished");
        EXPECT_NE(undoing, std::string::npos) << lines;
        EXPECT_NE(undid, std::string::npos) << lines;
        EXPECT_LT(undid, installing) << "undone before anything is installed";
        EXPECT_FALSE(test::Exists(killedRun));
        EXPECT_TRUE(test::Exists(std::string(kFolder) + "app.exe"));

        EXPECT_EQ(UninstallSilently(), kExitDone);
        ExpectSameMachine(before, SnapshotMachine());
        EXPECT_EQ(TempEntries(), tempBefore) << "the killed run's work folder is gone too";
        EXPECT_FALSE(test::Exists(PellmarkData())) << "no run folder, nor the folders above it";
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Pellmark"));
    }
}

// Attended, the next run asks before it undoes the killed one: No ends it
// at once with the machine as the killed run left it and its run folder
// kept; Yes undoes it, and the wizard goes on to install. Its uninstall
// then leaves the machine as before the killed run.
TEST_F(InterruptedInstall, TheWizardAsksBeforeItUndoesAnEarlierRun) {
    InstallMedium medium(PlainProduct());
    const MachineSnapshot before = SnapshotMachine();
    KillAt(medium, "shortcuts");
    ASSERT_EQ(RunFolders().size(), 1u);
    const std::string killedRun = RunFolders().front();
    const MachineSnapshot killed = SnapshotMachine();
    const std::string question = "An earlier run of setup did not finish installing into " + std::string(kFolder);
    {
        InstallRun declined(medium);
        const MessageBoxInfo box = WaitForMessageBox(declined.Target(), InstallRun::kPageTimeout);
        EXPECT_TRUE(Contains(box.text, question)) << box.text;
        EXPECT_TRUE(Contains(box.text, killedRun)) << box.text;
        Screenshot::OfSettledScreen().SaveArtefact("recovery-question-box");
        AnswerMessageBox(box, IDNO);
        const MessageBoxInfo end = WaitForMessageBox(declined.Target(), InstallRun::kPageTimeout);
        EXPECT_TRUE(Contains(end.text, "was not undone. Setup ends here")) << end.text;
        AnswerMessageBox(end, IDOK);
        EXPECT_EQ(declined.Target().WaitForExit(InstallRun::kPageTimeout), kExitFailed);
    }
    ExpectSameMachine(killed, SnapshotMachine());
    EXPECT_EQ(RunFolders(), std::vector<std::string>{killedRun});

    InstallRun accepted(medium);
    AnswerMessageBox(WaitForMessageBox(accepted.Target(), InstallRun::kPageTimeout), IDYES);
    accepted.WalkToInstall(WizardChoices{});
    accepted.WaitForFinishedPage();
    EXPECT_EQ(accepted.Finish("Return to Windows "), kExitDone);
    EXPECT_TRUE(RunFolders().empty());
    EXPECT_TRUE(test::Exists(std::string(kFolder) + "app.exe"));
    EXPECT_EQ(UninstallSilently(), kExitDone);
    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_FALSE(test::Exists(PellmarkData()));
}

// Version 1 installed; version 2 fails late (a read-only file of its last
// name) after it has overwritten version 1, and its undo is blocked:
// another program holds every copy of version 1 so that nobody may read
// it. The run says where it keeps them and what goes back where; once they
// are free, the next run puts version 1 back before anything else.
TEST_F(InterruptedInstall, AnUndoBlockedLateKeepsVersionOneForTheNextRun) {
    const Product one = PlainProduct();
    InstallMedium first(one);
    ASSERT_EQ(RunSilently(first), kExitDone);
    const std::string app = std::string(kFolder) + "app.exe";
    const std::string appOne = test::ReadFile(app);

    Product two = PlainProduct();
    for (PayloadFile& file : two.payload)
        if (file.name == "docs\\readme.txt" || file.name == "app.exe") file.bytes = "version 2 of " + file.name;
    two.payload.push_back({"app2.txt", "new in version 2"});
    // Many new files before the late one, for the undo to take back.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "bulk\\file" + std::to_string(i) + ".dat";
        two.payload.push_back({name, Filler(1024, static_cast<unsigned>(i))});
        two.fileList.push_back("Installation Directory\tbulk\tC:\\" + name);
    }
    two.payload.push_back({"late.txt", "late"});
    two.fileList.push_back("Installation Directory,C:\\late.txt");
    InstallMedium second(two);
    const std::string locked = std::string(kFolder) + "late.txt";
    test::WriteFile(locked, "read-only, not ours");
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    const MachineSnapshot beforeTwo = SnapshotMachine();

    const std::string log = LogPath("two.log");
    std::map<std::string, HANDLE> held;  // each copy of version 1
    DWORD exitCode = 0;
    {
        // Held where its undo begins: every copy is there, and taken hold
        // of before the run goes on.
        SetEnvironmentVariableA("PELLMARK_HOLD_AT", "undoing");
        TargetProcess setup("\"" + second.Path("setup.exe") + "\" /S /LOG=\"" + log + "\"", second.Folder());
        SetEnvironmentVariableA("PELLMARK_HOLD_AT", nullptr);
        HANDLE undoing = WaitFor("setup.exe held where its undo begins", InstallRun::kPageTimeout, [&]() -> HANDLE {
            if (!setup.Running()) throw std::runtime_error("setup.exe ended before its undo");
            return OpenEventA(SYNCHRONIZE, FALSE, win32::HeldEventName("undoing").c_str());
        });
        WaitForSingleObject(undoing, INFINITE);
        CloseHandle(undoing);
        for (const std::string& run : RunFolders())
            for (const std::string& name : FolderEntries(run + "backups", "*")) {
                const std::string copy = run + "backups\\" + name;
                if (name == "." || name == "..") continue;
                HANDLE file = CreateFileA(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                if (file != INVALID_HANDLE_VALUE) held[copy] = file;
            }
        HANDLE go = OpenEventA(EVENT_MODIFY_STATE, FALSE, win32::GoEventName("undoing").c_str());
        ASSERT_NE(go, nullptr) << GetLastError();
        SetEvent(go);
        CloseHandle(go);
        exitCode = setup.WaitForExit(InstallRun::kPageTimeout);
    }
    for (const auto& [copy, file] : held) CloseHandle(file);
    EXPECT_EQ(exitCode, kExitFailed);
    ASSERT_FALSE(held.empty()) << "copies of version 1 were made";
    ASSERT_EQ(RunFolders().size(), 1u) << "the run folder is kept";
    const std::string kept = RunFolders().front();
    const std::string lines = test::ReadFile(log);
    EXPECT_TRUE(Contains(lines, "Could not undo " + app)) << lines;
    EXPECT_TRUE(Contains(lines, "Kept what is still to be undone in " + kept)) << lines;
    const std::string restore = test::ReadFile(kept + "restore.txt");
    EXPECT_TRUE(Contains(restore, "backups\\")) << restore;
    EXPECT_TRUE(Contains(restore, " -> " + app + "\r\n")) << restore;
    EXPECT_NE(test::ReadFile(app), appOne) << "version 2 is still there";

    // The next run, refused at once (another folder for the installed
    // title), still puts version 1 back first.
    const std::string next = LogPath("next.log");
    EXPECT_EQ(RunSilently(second, "/LOG=\"" + next + "\" /D=C:\\Elsewhere"), kExitFailed);
    const std::string nextLines = test::ReadFile(next);
    EXPECT_TRUE(Contains(nextLines, "Undid the earlier installation into " + std::string(kFolder))) << nextLines;
    EXPECT_LT(nextLines.find("Undid the earlier"), nextLines.find("is already installed in")) << nextLines;
    EXPECT_EQ(test::ReadFile(app), appOne);
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    ExpectSameMachine(beforeTwo, SnapshotMachine());
    EXPECT_FALSE(test::Exists(PellmarkData()));
}

}  // namespace
}  // namespace pellmark::e2e
