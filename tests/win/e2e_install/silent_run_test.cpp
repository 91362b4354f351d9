// Unattended runs (/S) of setup.exe, started directly as a deployment tool
// starts them and waited for: the silent install against an interactive one
// of the same product, the quiet uninstall against the machine before the
// install, two runs reading one medium at once, the runs that must fail
// without writing anything, and never a window on the screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>

#include "engine/setup/run_switches.h"
#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"
#include "tests/win/support/ended_runs.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Acme Suite";
// With blanks: /D= takes the rest of the line whole.
constexpr const char* kFolder = "C:\\Program Files\\Acme Suite Two\\";

constexpr DWORD kDone = setup::kExitDone;
constexpr DWORD kFailed = setup::kExitFailed;

struct WindowSearch {
    DWORD processId;
    std::vector<std::string> classes;
};

BOOL CALLBACK CollectVisibleWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && IsWindowVisible(window)) search.classes.push_back(ClassNameOf(window));
    return TRUE;
}

// Visible top-level windows of a process, by class name.
std::vector<std::string> VisibleWindowsOf(DWORD processId) {
    WindowSearch search{processId, {}};
    EnumWindows(CollectVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.classes;
}

// setup.exe started with a command line and waited for, watching all the
// while that no window of any setup.exe process shows (the silent
// uninstall's Temp copy included). Returns the exit code.
struct SilentRun {
    DWORD exitCode = 0;
    std::vector<std::string> windows;  // "class" of each window seen
};
SilentRun RunSilently(const std::string& commandLine, const std::string& currentDir = "") {
    TargetProcess target(commandLine, currentDir);
    SilentRun run;
    const auto look = [&] {
        for (DWORD id : ProcessesNamed("setup.exe"))
            for (const std::string& name : VisibleWindowsOf(id))
                if (std::ranges::find(run.windows, name) == run.windows.end()) run.windows.push_back(name);
    };
    WaitUntil("the end of " + commandLine, InstallRun::kPageTimeout, [&] {
        look();
        return !target.Running();
    });
    look();
    run.exitCode = target.WaitForExit();
    return run;
}

std::string SetupCommand(const InstallMedium& medium, const std::string& switches) {
    return "\"" + medium.Path("setup.exe") + "\" " + switches;
}

// What the rich product adds to the machine, named so that it goes again
// at the end of the restorer's scope.
void NameProductTraces(MachineRestorer& restorer) {
    const std::string windows = WindowsDir();
    const ShellFolders shell = CurrentShellFolders();
    restorer.Path(kFolder);
    restorer.Path(windows + "\\" + kAcmeIni);
    restorer.Path(windows + "\\system");
    restorer.Path(windows + "\\system\\acmesys.dll");
    restorer.Path(windows + "\\Application Data");
    restorer.Path(shell.quickLaunch + "Acme App.lnk");
    for (const std::string& folder : {shell.desktop, shell.programs, shell.startMenu}) restorer.Path(folder + "Acme");
    for (const std::string& link :
         {shell.desktop + "Acme App.lnk", shell.startMenu + "Acme App.lnk", shell.startMenu + "Acme Readme.lnk"})
        restorer.Path(link);
    restorer.Key(HKEY_LOCAL_MACHINE, kAcmeKey);
    restorer.Key(HKEY_CURRENT_USER, kAcmeKey);
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle);
}

// What an installation added: every new or changed file (shortcuts by what
// they point at, since a link file holds the times of its target) and
// registry entry.
struct InstallTraces {
    std::map<std::string, std::string> files;
    RegistryTree registry;
};
InstallTraces TracesSince(const MachineSnapshot& before) {
    const MachineSnapshot now = SnapshotMachine();
    InstallTraces traces;
    for (const auto& [path, entry] : now.files) {
        const auto old = before.files.find(path);
        if (old != before.files.end() && old->second == entry) continue;
        if (Upper(path).ends_with(".LNK")) {
            const ShortcutInfo link = ReadShortcut(path);
            traces.files[Upper(path)] = "link " + Upper(link.target) + "|" + Upper(link.workingFolder) + "|" +
                                        Upper(link.iconFile) + "|" + std::to_string(link.iconIndex);
        } else {
            traces.files[Upper(path)] = entry;
        }
    }
    for (const auto& [key, value] : now.registry) {
        const auto old = before.registry.find(key);
        if (old == before.registry.end() || old->second != value) traces.registry[key] = value;
    }
    for (const auto& [key, value] : before.registry)
        if (!now.registry.count(key)) traces.registry[key] = "(gone)";
    return traces;
}

class SilentRunTest : public testing::Test {
protected:
    void SetUp() override {
        witnessLog_ = scratch_ / "witness.log";
        SetEnvironmentVariableA("PELLMARK_WITNESS_LOG", witnessLog_.c_str());
    }
    void TearDown() override {
        // A process left running would hold the files the restorers remove.
        EndProcessesNamed("setup.exe");
        SetEnvironmentVariableA("PELLMARK_WITNESS_LOG", nullptr);
    }

    std::vector<std::string> WorkFolders() const { return FolderEntries(WindowsDir() + "\\Temp", "*"); }

    std::string Witnessed() const { return test::Exists(witnessLog_) ? test::ReadFile(witnessLog_) : ""; }

    // The witness's lines with each run's own work folder name left out:
    // which programs ran, in which order, from where.
    std::string WitnessedRuns() const {
        std::string text = Witnessed();
        for (size_t at; (at = Upper(text).find("\\TEMP\\P2000_")) != std::string::npos;) {
            const size_t start = at + 12, end = text.find_first_of("|\r\\", start);
            text.replace(at, end - at, "\\<work folder>");
        }
        return text;
    }

    test::ScratchDir scratch_;
    std::string witnessLog_;
};

TEST_F(SilentRunTest, InstallsWhatAnInteractiveRunInstallsAndTheQuietUninstallTakesItAllBack) {
    const Product product = RichProduct();
    InstallMedium medium(product);
    const MachineSnapshot before = SnapshotMachine();
    const std::vector<std::string> workFoldersBefore = test::WithoutEndedRuns(WindowsDir() + "\\Temp", WorkFolders());

    // The interactive run with every default, into the same folder.
    InstallTraces interactive;
    std::string interactiveWitness;
    {
        MachineRestorer restorer;
        NameProductTraces(restorer);
        InstallRun run(medium);
        WizardChoices choices;
        choices.installFolder = kFolder;
        run.WalkToInstall(choices);
        run.WaitForFinishedPage();
        ASSERT_EQ(run.Finish("Return to Windows "), kDone);
        interactive = TracesSince(before);
        interactiveWitness = WitnessedRuns();
        DeleteFileA(witnessLog_.c_str());
    }
    ExpectSameMachine(before, SnapshotMachine());

    MachineRestorer restorer;
    NameProductTraces(restorer);
    const SilentRun install = RunSilently(SetupCommand(medium, std::string("/S /D=") + kFolder));
    EXPECT_EQ(install.exitCode, kDone);
    EXPECT_EQ(install.windows, std::vector<std::string>{}) << "no window in a silent run";
    const InstallTraces silent = TracesSince(before);
    EXPECT_EQ(silent.files, interactive.files);
    EXPECT_EQ(silent.registry, interactive.registry);
    EXPECT_FALSE(silent.files.empty());
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle, "UninstallString"),
              "\"" + std::string(kFolder) + "setup.exe\" " + kTitle);
    // The follow-up programs ran as from the Finished page; nothing was launched.
    EXPECT_EQ(WitnessedRuns(), interactiveWitness);
    EXPECT_NE(interactiveWitness.find("followup2.exe"), std::string::npos) << interactiveWitness;
    EXPECT_EQ(WorkFolders(), workFoldersBefore) << "the work folder is gone";

    // The quiet uninstall, started directly and waited for.
    const SilentRun uninstall = RunSilently("\"" + std::string(kFolder) + "setup.exe\" /S " + kTitle);
    EXPECT_EQ(uninstall.exitCode, kDone);
    EXPECT_EQ(uninstall.windows, std::vector<std::string>{}) << "no window in a silent run";
    // The Temp copy removes the original's setup.exe and folder once the
    // original has ended, then ends itself.
    WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });
    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_FALSE(test::Exists(kFolder));
}

// Two setups started from one folder or network share: while another
// setup reads the medium (every file of it held open with read sharing), a
// silent setup still installs from it; and two silent runs started together
// both expand it whole, one to install, the other to be refused its folder
// afterwards (one title has one installation, so only one of them installs).
TEST_F(SilentRunTest, TwoSetupsReadOneMediumAtOnce) {
    Product product = SmallProduct("Reader Kit");
    product.desktop.clear();  // the two runs would save the same shortcut at once
    product.payload = {{"tool.exe", Filler(400 * 1024, 3)}};
    product.segmentSize = 32 * 1024;
    InstallMedium medium(product);
    ASSERT_GT(medium.Segments(), 2);
    const std::string folders[] = {"C:\\Program Files\\Reader Kit A\\", "C:\\Program Files\\Reader Kit B\\"};
    MachineRestorer restorer;
    for (const std::string& folder : folders) restorer.Path(folder);
    restorer.Path("C:\\Program Files\\Reader Kit");
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + product.title);
    const auto installed = [&](const std::string& folder) {
        return test::Exists(folder + "tool.exe") && test::ReadFile(folder + "tool.exe") == product.Member("tool.exe").bytes;
    };

    {
        std::vector<std::unique_ptr<test::HeldFile>> otherSetup;
        for (const char* pattern : {"disk.*", "*.cfg", "setup.exe"})
            for (const std::string& name : FolderEntries(medium.Folder(), pattern)) {
                otherSetup.push_back(std::make_unique<test::HeldFile>(medium.Path(name), GENERIC_READ, FILE_SHARE_READ));
                ASSERT_TRUE(otherSetup.back()->Opened()) << name << ": " << otherSetup.back()->Error();
            }
        ASSERT_GE(otherSetup.size(), 3u + medium.Segments());
        const SilentRun run = RunSilently(SetupCommand(medium, "/S /D=" + folders[0]));
        EXPECT_EQ(run.exitCode, kDone);
        EXPECT_TRUE(installed(folders[0]));
    }
    RemovePath(folders[0]);

    const std::string refusedLog = scratch_ / "refused.log";
    TargetProcess installing(SetupCommand(medium, "/S /D=" + folders[0]));
    TargetProcess refused(SetupCommand(medium, "/S /LOG=\"" + refusedLog + "\" /D=C:\\windows"));
    EXPECT_EQ(installing.WaitForExit(InstallRun::kPageTimeout), kDone);
    EXPECT_TRUE(installed(folders[0]));
    EXPECT_EQ(refused.WaitForExit(InstallRun::kPageTimeout), kFailed);
    const std::string log = test::Exists(refusedLog) ? test::ReadFile(refusedLog) : "";
    EXPECT_NE(log.find("Expanded 1 files, "), std::string::npos) << log;
    EXPECT_NE(log.find("Error: C:\\windows"), std::string::npos) << log;
}

TEST_F(SilentRunTest, ARunThatCannotGoOnFailsAndWritesNothing) {
    const struct {
        const char* name;
        const char* switches;
        const char* deletedSegment;  // "" keeps the medium whole
    } cases[] = {
        {"a disk is missing", "/S", "disk.002"},
        {"the Windows folder as /D=", "/S /D=C:\\windows", ""},
        {"a relative /D=", "/S /D=Acme Suite Two", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Product product = RichProduct();
        product.segmentSize = 32 * 1024;
        InstallMedium medium(product);
        if (*c.deletedSegment) {
            ASSERT_TRUE(DeleteFileA(medium.Path(c.deletedSegment).c_str()));
        }
        MachineRestorer restorer;
        NameProductTraces(restorer);
        restorer.Path("C:\\Program Files\\Acme Suite");
        const MachineSnapshot before = SnapshotMachine();
        const std::vector<std::string> workFoldersBefore = test::WithoutEndedRuns(WindowsDir() + "\\Temp", WorkFolders());

        const SilentRun run = RunSilently(SetupCommand(medium, c.switches));
        EXPECT_EQ(run.exitCode, kFailed);
        EXPECT_EQ(run.windows, std::vector<std::string>{}) << "no window, no message box";
        ExpectSameMachine(before, SnapshotMachine());
        EXPECT_EQ(WorkFolders(), workFoldersBefore);
        EXPECT_EQ(Witnessed(), "") << "no follow-up program ran";
    }
}

// A medium damaged in one bit or one byte never installs: in the headers of
// segments, set, scan records, archive and members, in the name list and in
// the coded data (fixed places, then places of a fixed seed), setup ends
// with 1, shows no window and leaves the machine as it was; the same medium
// whole installs.
TEST_F(SilentRunTest, ADamagedMediumNeverInstalls) {
    const std::string title = "Acme Damaged";
    Product product = SmallProduct(title);
    product.desktop.clear();
    product.method = coLZH5;
    product.segmentSize = 10 * 1024;
    std::string readme;
    for (int i = 0; readme.size() < 40000; ++i) readme += "Line " + std::to_string(i) + " of the readme.\r\n";
    product.payload = {{"tool.exe", Filler(30000, 3)}, {"readme.txt", readme}, {"empty.txt", ""}};
    product.fileList = {"Installation Directory,C:\\tool.exe", "Installation Directory,C:\\readme.txt",
                        "Installation Directory,C:\\empty.txt"};
    InstallMedium medium(product);
    ASSERT_GE(medium.Segments(), 4);
    const std::string folder = "C:\\Program Files\\" + title;
    MachineRestorer restorer;
    restorer.Path(folder);
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title);
    const MachineSnapshot before = SnapshotMachine();
    const std::vector<std::string> workFoldersBefore = WorkFolders();

    struct Damage {
        std::string segment;
        size_t offset;
        int change;  // a bit flip (1 << bit) or, from 256, a byte change by change - 255
    };
    // Segment header, set header, the scan record's fields, the name list,
    // the archive record and header, the first member's header and data.
    std::vector<Damage> damages = {
        {"disk.001", 4, 1},   {"disk.001", 14, 2},   {"disk.001", 18, 256}, {"disk.001", 38, 4},
        {"disk.001", 50, 300}, {"disk.001", 90, 16},  {"disk.002", 5, 64},   {"disk.002", 9000, 400},
    };
    const std::string last = "disk.00" + std::to_string(medium.Segments());
    damages.push_back({last, test::ReadFile(medium.Path(last)).size() - 1, 128});
    unsigned dice = 20270101;
    for (int i = 0; i < 7; ++i) {
        dice = dice * 1103515245u + 12345u;
        const std::string segment = "disk.00" + std::to_string(1 + (dice >> 8) % static_cast<unsigned>(medium.Segments()));
        dice = dice * 1103515245u + 12345u;
        const size_t size = test::ReadFile(medium.Path(segment)).size();
        damages.push_back({segment, (dice >> 4) % size, i % 2 ? static_cast<int>(256 + (dice >> 20) % 255) : 1 << (dice % 8)});
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.segment + " offset " + std::to_string(d.offset) + " change " + std::to_string(d.change));
        const std::string whole = test::ReadFile(medium.Path(d.segment));
        std::string damaged = whole;
        damaged[d.offset] = static_cast<char>(d.change < 256 ? damaged[d.offset] ^ d.change : damaged[d.offset] + (d.change - 255));
        test::WriteFile(medium.Path(d.segment), damaged);
        const SilentRun run = RunSilently(SetupCommand(medium, "/S"));
        EXPECT_EQ(run.exitCode, kFailed);
        EXPECT_EQ(run.windows, std::vector<std::string>{}) << "no window, no message box";
        EXPECT_FALSE(test::Exists(folder)) << "nothing installed";
        test::WriteFile(medium.Path(d.segment), whole);
    }
    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_EQ(WorkFolders(), workFoldersBefore);

    EXPECT_EQ(RunSilently(SetupCommand(medium, "/S")).exitCode, kDone);
    for (const PayloadFile& file : product.payload) EXPECT_EQ(test::ReadFile(folder + "\\" + file.name), file.bytes) << file.name;
}

// A title installed in one folder keeps its uninstall entry: a silent run
// into another folder ends with 1 before anything is made, the reason in its
// log; a run into the same folder installs it there again.
TEST_F(SilentRunTest, ASecondFolderOfAnInstalledTitleIsRefusedAndItsOwnFolderTakenAgain) {
    const std::string title = "Acme Twice";
    const std::string first = "C:\\Acme Twice A\\", second = "C:\\Acme Twice B\\";
    const std::string entry = std::string(kUninstallKey) + title;
    const std::string command = "\"" + first + "setup.exe\" " + title;
    const Product product = SmallProduct(title);
    InstallMedium medium(product);
    MachineRestorer restorer;
    for (const std::string& folder : {first, second, "C:\\Program Files\\" + title + "\\"}) restorer.Path(folder);
    restorer.Path(CurrentShellFolders().programs + "Kit");
    restorer.Path(WindowsDir() + "\\Application Data");
    restorer.Key(HKEY_LOCAL_MACHINE, entry);
    const std::string logPath = scratch_ / "second.log";

    ASSERT_EQ(RunSilently(SetupCommand(medium, "/S /D=" + first)).exitCode, kDone);
    ASSERT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, "UninstallString"), command);

    const SilentRun refused = RunSilently(SetupCommand(medium, "/S /LOG=\"" + logPath + "\" /D=" + second));
    EXPECT_EQ(refused.exitCode, kFailed);
    EXPECT_EQ(refused.windows, std::vector<std::string>{}) << "no window, no message box";
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, "UninstallString"), command);
    EXPECT_FALSE(test::Exists(second));
    const std::string log = test::Exists(logPath) ? test::ReadFile(logPath) : "";
    EXPECT_NE(log.find(title + " is already installed in " + first + ". Install it there again, or remove it first."),
              std::string::npos)
        << log;

    EXPECT_EQ(RunSilently(SetupCommand(medium, "/S /D=" + first)).exitCode, kDone);
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, "UninstallString"), command);
    EXPECT_FALSE(test::Exists(second));
}

// /D= names a folder whose parent did not exist: the installation makes
// both, and the quiet uninstall removes both again (the parent after the
// Temp copy has removed the held-back setup.exe and its folder), unless a
// user's own file lies in the parent: then it stays with that file.
TEST_F(SilentRunTest, TheQuietUninstallRemovesTheParentFolderTheInstallationMade) {
    constexpr const char* kParent = "C:\\Program Files\\Acme Corp\\";
    const std::string folderArgument = std::string(kParent) + "Tools";
    const std::string folder = folderArgument + "\\";
    const std::string title = "Acme Corp Tools";
    const std::string userFile = std::string(kParent) + "mine.txt";
    const Product product = SmallProduct(title);
    InstallMedium medium(product);
    for (const bool withUserFile : {false, true}) {
        SCOPED_TRACE(withUserFile ? "a user's file in the parent" : "nothing else in the parent");
        MachineRestorer restorer;
        restorer.Path(kParent);
        restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title);
        ASSERT_FALSE(test::Exists(kParent));
        const MachineSnapshot before = SnapshotMachine();

        const SilentRun install = RunSilently(SetupCommand(medium, "/S /D=" + folderArgument));
        ASSERT_EQ(install.exitCode, kDone);
        ASSERT_TRUE(test::Exists(folder + "uninstaller.cfg"));
        EXPECT_NE(test::ReadFile(folder + "uninstaller.cfg").find(std::string(kParent) + "="), std::string::npos)
            << "the log names the parent as made";
        if (withUserFile) test::WriteFile(userFile, "mine");

        const SilentRun uninstall = RunSilently("\"" + folder + "setup.exe\" /S " + title);
        EXPECT_EQ(uninstall.exitCode, kDone);
        WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });

        EXPECT_FALSE(test::Exists(folder));
        EXPECT_EQ(test::Exists(kParent), withUserFile);
        const MachineSnapshot now = SnapshotMachine();
        const std::set<std::string> left =
            withUserFile ? std::set<std::string>{Upper(kParent), Upper(userFile)} : std::set<std::string>{};
        EXPECT_EQ(AddedPaths(before.files, now.files), left);
        if (withUserFile) {
            EXPECT_EQ(test::ReadFile(userFile), "mine");
        }
        EXPECT_EQ(RemovedOrChanged(before.files, now.files), std::vector<std::string>{});
        EXPECT_EQ(RemovedOrChanged(before.registry, now.registry), std::vector<std::string>{});
        EXPECT_EQ(RemovedOrChanged(now.registry, before.registry), std::vector<std::string>{});
    }
}

// A user's own file at a payload path, an INI value and registry values of
// three types that were there before a silent installation: the quiet
// uninstall puts each back as it was, type and data, and removes what the
// installation made (a value it created, its kept copies).
TEST_F(SilentRunTest, TheQuietUninstallPutsBackWhatWasThereBefore) {
    const std::string title = "Acme Before";
    const std::string folder = "C:\\Acme Before\\";
    const std::string ini = WindowsDir() + "\\acmebefore.ini";
    const std::string key = "Software\\AcmeBefore\\App";
    Product product = SmallProduct(title);
    product.desktop.clear();
    product.payload = {{"tool.exe", "the product's tool"}, {"notes.txt", "the product's notes"}};
    product.fileList = {"Installation Directory,C:\\tool.exe", "Installation Directory,C:\\notes.txt"};
    product.iniRegistry = {
        "acmebefore.ini,Options,Path,C:\\App",
        "HKEY_LOCAL_MACHINE\\Software\\AcmeBefore,App,Dir,C:\\App",
        "HKEY_CURRENT_USER\\Software\\AcmeBefore,App,Level,high",
        "HKEY_CURRENT_USER\\Software\\AcmeBefore,App,Path,C:\\App",
        "HKEY_CURRENT_USER\\Software\\AcmeBefore,App,Created,yes",
    };
    InstallMedium medium(product);
    MachineRestorer restorer;
    restorer.Path(folder);
    restorer.Path(ini);
    restorer.Key(HKEY_LOCAL_MACHINE, "Software\\AcmeBefore");
    restorer.Key(HKEY_CURRENT_USER, "Software\\AcmeBefore");
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title);

    test::MakeDir(folder);
    test::WriteFile(folder + "notes.txt", "my own notes");
    ASSERT_TRUE(WritePrivateProfileStringA("Options", "Path", "C:\\Mine", ini.c_str()));
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    WriteRegistryValue(HKEY_LOCAL_MACHINE, key, "Dir", REG_SZ, std::string("C:\\Mine\0", 8));
    WriteRegistryValue(HKEY_CURRENT_USER, key, "Level", REG_DWORD, std::string("\x07\0\0\0", 4));
    WriteRegistryValue(HKEY_CURRENT_USER, key, "Path", REG_EXPAND_SZ, std::string("%SystemRoot%\\Mine\0", 18));
    const RegistryTree machineBefore = ReadRegistryTree(HKEY_LOCAL_MACHINE, "Software\\AcmeBefore", "HKLM");
    const RegistryTree userBefore = ReadRegistryTree(HKEY_CURRENT_USER, "Software\\AcmeBefore", "HKCU");
    ASSERT_EQ(userBefore.size(), 4u) << testing::PrintToString(userBefore);  // two keys, two values

    const SilentRun install = RunSilently(SetupCommand(medium, "/S /D=" + folder.substr(0, folder.size() - 1)));
    ASSERT_EQ(install.exitCode, kDone);
    EXPECT_EQ(test::ReadFile(folder + "notes.txt"), "the product's notes");
    EXPECT_EQ(test::ReadFile(folder + "uninstaller.kept\\notes.txt"), "my own notes");
    EXPECT_EQ(ReadIniValue(ini, "Options", "Path"), "C:\\App");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "Level"), "high");

    const SilentRun uninstall = RunSilently("\"" + folder + "setup.exe\" /S " + title);
    EXPECT_EQ(uninstall.exitCode, kDone);
    WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });

    EXPECT_EQ(test::ReadFile(folder + "notes.txt"), "my own notes");
    EXPECT_EQ(ReadFileTree(folder), (FileTree{{"notes.txt", FileTreeEntry("my own notes")}}))
        << "the product's files and the kept copies went";
    EXPECT_EQ(ReadIniValue(ini, "Options", "Path"), "C:\\Mine");
    EXPECT_EQ(ReadRegistryTree(HKEY_LOCAL_MACHINE, "Software\\AcmeBefore", "HKLM"), machineBefore);
    EXPECT_EQ(ReadRegistryTree(HKEY_CURRENT_USER, "Software\\AcmeBefore", "HKCU"), userBefore);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title));
}

// Lines added to the log of a silent installation name a system file, a
// Windows INI file and a user's document, and a line added to its
// install.cfg a machine-wide registry value of someone else: the quiet
// uninstall refuses the changed log, removes
// nothing (the installation and its entry stay) and says why in its /LOG.
TEST_F(SilentRunTest, TheQuietUninstallRefusesALogChangedAfterTheInstallation) {
    const std::string title = "Acme Forged";
    const std::string folder = "C:\\Games\\App\\";
    const std::string document = "C:\\users\\Public\\Documents\\letter.txt";
    const std::string windows = WindowsDir();
    const std::vector<std::string> notOurs = {windows + "\\system32\\kernel32.dll", windows + "\\win.ini", document};
    const Product product = SmallProduct(title);
    InstallMedium medium(product);
    MachineRestorer restorer;
    restorer.Path("C:\\Games\\");
    restorer.Path(document);
    // The installation stays, and with it its shortcut's group folder.
    restorer.Path(CurrentShellFolders().programs + "Kit");
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title);
    const std::string othersKey = "Software\\Other Vendor\\Settings";
    restorer.Key(HKEY_LOCAL_MACHINE, "Software\\Other Vendor");
    WriteRegistryString(HKEY_LOCAL_MACHINE, othersKey, "Licence", "theirs");
    test::WriteFile(document, "mine");

    const SilentRun install = RunSilently(SetupCommand(medium, "/S /D=" + folder.substr(0, folder.size() - 1)));
    ASSERT_EQ(install.exitCode, kDone);
    const std::string logFile = folder + "uninstaller.cfg";
    // Into the log's own [Files] section: a second one would not be read.
    std::string forged = test::ReadFile(logFile);
    const size_t files = forged.find("[Files]\r\n");
    ASSERT_NE(files, std::string::npos) << forged;
    for (const std::string& file : notOurs) forged.insert(files + 9, file + "=\r\n");
    forged.insert(0, "[Registry]\r\nHKEY_LOCAL_MACHINE\\" + othersKey + "=\r\n");
    test::WriteFile(logFile, forged);
    // And into the install.cfg beside it, which names the values the
    // uninstall deletes: first in its section, so it is the one read.
    const std::string configFile = folder + "install.cfg";
    std::string config = test::ReadFile(configFile);
    const std::string entries = "[INI\\Registry]\r\n";
    const size_t section = config.find(entries);
    const std::string othersEntry = "Count=1\r\nINIREG 0=HKEY_LOCAL_MACHINE\\Software\\Other Vendor,Settings,Licence,x\r\n";
    if (section == std::string::npos) config += entries + othersEntry;
    else config.insert(section + entries.size(), othersEntry);
    test::WriteFile(configFile, config);
    const MachineSnapshot installed = SnapshotMachine();

    const std::string actionLog = scratch_ / "uninstall.log";
    const SilentRun uninstall = RunSilently("\"" + folder + "setup.exe\" /S /LOG=\"" + actionLog + "\" " + title);
    EXPECT_EQ(uninstall.exitCode, kFailed);
    EXPECT_EQ(uninstall.windows, std::vector<std::string>{}) << "no window in a silent run";
    WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });

    for (const std::string& file : notOurs) EXPECT_TRUE(test::Exists(file)) << file;
    if (test::Exists(document)) {
        EXPECT_EQ(test::ReadFile(document), "mine");
    }
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, othersKey, "Licence"), "theirs");
    ExpectSameMachine(installed, SnapshotMachine());
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + title));
    const std::string logged = test::Exists(actionLog) ? test::ReadFile(actionLog) : "";
    EXPECT_NE(logged.find(logFile + " was changed after the installation"), std::string::npos) << logged;
}

}  // namespace
}  // namespace pellmark::e2e
