// What ended runs leave behind, from outside setup.exe: a setup killed while
// expanding leaves a work folder that the next start removes (while the
// folder of a run still going and a folder only named like ours stay); an
// uninstall killed midway is finished by the next start of the uninstaller
// (while it still ran, a second removal was refused);
// and quiet uninstalls leave at most the last one's copy of setup.exe in the
// Temp folder, registered for removal at restart. Each run is held at its
// named point (PELLMARK_HOLD_AT) and killed there.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>

#include "engine/setup/run_switches.h"
#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"
#include "win32/os/test_hold.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Leftover Kit";
constexpr const char* kFolder = "C:\\Leftover Kit\\";
constexpr const char* kCopyPrefix = "PELLMARK_UNINSTALL_";
constexpr DWORD kDone = setup::kExitDone;
constexpr DWORD kFailed = setup::kExitFailed;

std::string WindowsTemp() { return WindowsDir() + "\\Temp"; }

std::string UserTemp() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = temp;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// The names in a folder, upper-cased.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const std::string& name : FolderEntries(folder, "*"))
        if (name != "." && name != "..") names.insert(Upper(name));
    return names;
}

std::set<std::string> Added(const std::set<std::string>& before, const std::set<std::string>& now) {
    std::set<std::string> added;
    for (const std::string& name : now)
        if (!before.count(name)) added.insert(name);
    return added;
}

std::set<std::string> CopyFolders() {
    std::set<std::string> copies;
    for (const std::string& name : Listing(UserTemp()))
        if (name.rfind(kCopyPrefix, 0) == 0) copies.insert(name);
    return copies;
}

// The paths Windows deletes at its next start (PendingFileRenameOperations:
// pairs of source and target, an empty target deleting the source), upper-cased.
std::set<std::string> RemovedAtRestart() {
    std::set<std::string> paths;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key))
        return paths;
    DWORD size = 0, type = 0;
    std::string data;
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size);
        data.resize(size);
    }
    RegCloseKey(key);
    std::vector<std::string> strings;
    for (size_t at = 0; at < data.size();) {
        const size_t end = data.find('\0', at);
        strings.push_back(data.substr(at, (end == std::string::npos ? data.size() : end) - at));
        at = end == std::string::npos ? data.size() : end + 1;
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        std::string source = strings[i];
        if (source.rfind("\\??\\", 0) == 0) source.erase(0, 4);
        if (!source.empty() && strings[i + 1].empty()) paths.insert(Upper(source));
    }
    return paths;
}

bool IsHeldAt(const std::string& point) {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, win32::HeldEventName(point).c_str());
    if (!event) return false;
    const bool held = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(event);
    return held;
}

// setup.exe started with PELLMARK_HOLD_AT=point, waited for until a run
// (it, or the Temp copy it starts) holds there. The event of a run held
// there already is reset first: it has said so before.
std::unique_ptr<TargetProcess> StartHeld(const std::string& commandLine, const std::string& point) {
    if (HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, win32::HeldEventName(point).c_str())) {
        ResetEvent(event);
        CloseHandle(event);
    }
    SetEnvironmentVariableA("PELLMARK_HOLD_AT", point.c_str());
    auto target = std::make_unique<TargetProcess>(commandLine);
    SetEnvironmentVariableA("PELLMARK_HOLD_AT", nullptr);
    WaitUntil("setup.exe held at " + point, InstallRun::kPageTimeout, [&] { return IsHeldAt(point); });
    return target;
}

DWORD RunToTheEnd(const std::string& commandLine) {
    TargetProcess target(commandLine);
    const DWORD exitCode = target.WaitForExit(InstallRun::kPageTimeout);
    // The quiet uninstall's Temp copy ends after the original.
    WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });
    return exitCode;
}

std::string LogOf(const std::string& path) { return test::Exists(path) ? Upper(test::ReadFile(path)) : ""; }

Product LeftoverKit() {
    Product product = SmallProduct(kTitle);
    // A group of its own: what earlier scenarios left in the small products' group stays theirs.
    product.desktop = {"Leftover Tool,<InstallDir>\\tool.exe,,,,C:\\tool.exe,Leftover Kit\\Tools,"};
    product.iniRegistry = {"HKEY_CURRENT_USER\\Software\\Leftover Kit,Suite,User,Tester"};
    product.fileList = {"Installation Directory,C:\\tool.exe", "Installation Directory,C:\\readme.txt",
                        "Installation Directory\tdata\tC:\\data\\table.bin"};
    product.payload = {{"tool.exe", Filler(3000, 3)}, {"readme.txt", "Read me.\r\n"},
                       {"data\\table.bin", Filler(200 * 1024, 5)}};
    return product;
}

class LeftoversTest : public testing::Test {
protected:
    void SetUp() override {
        medium_ = std::make_unique<InstallMedium>(LeftoverKit());
        lone_ = scratch_ / "lone";
        test::MakeDir(lone_);
        ASSERT_TRUE(CopyFileA(medium_->Path("setup.exe").c_str(), (lone_ + "\\setup.exe").c_str(), FALSE));
        restorer_.Path(kFolder);
        restorer_.Path(CurrentShellFolders().programs + "Leftover Kit");
        restorer_.Path(WindowsDir() + "\\Application Data");
        restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle);
        restorer_.Key(HKEY_CURRENT_USER, "Software\\Leftover Kit");
        // What earlier scenarios left (the last quiet uninstall's copy) goes
        // with a start of setup.exe, so the listings start clean.
        StartAlone();
    }
    void TearDown() override {
        EndProcessesNamed("setup.exe");
        StartAlone();
    }

    // setup.exe started silently without a medium: it clears away what
    // ended runs left, finds nothing to expand and ends with 1.
    void StartAlone() { EXPECT_EQ(RunToTheEnd("\"" + lone_ + "\\setup.exe\" /S"), kFailed); }

    std::string Install(const std::string& switches = "") const {
        return "\"" + medium_->Path("setup.exe") + "\" /S " + switches + (switches.empty() ? "" : " ") + "/D=" + kFolder;
    }
    static std::string Uninstall(const std::string& switches = "") {
        return "\"" + std::string(kFolder) + "setup.exe\" /S " + switches + (switches.empty() ? "" : " ") + kTitle;
    }

    test::ScratchDir scratch_;
    std::unique_ptr<InstallMedium> medium_;
    std::string lone_;
    MachineRestorer restorer_;
};

TEST_F(LeftoversTest, AKilledExpansionsFolderGoesAtTheNextStartAndTheRunsAfterItLeaveTheMachineAsBefore) {
    const MachineSnapshot before = SnapshotMachine();
    const std::set<std::string> windowsTempBefore = Listing(WindowsTemp()), userTempBefore = Listing(UserTemp());

    // A run still going, held while it expands, and a folder named like
    // ours that no run marked.
    const std::unique_ptr<TargetProcess> live = StartHeld(Install(), "expanding");
    std::set<std::string> added = Added(windowsTempBefore, Listing(WindowsTemp()));
    ASSERT_EQ(added.size(), 1u);
    const std::string liveFolder = WindowsTemp() + "\\" + *added.begin();
    const std::string lookAlike = WindowsTemp() + "\\p2000_000000_999";
    restorer_.Path(lookAlike);
    test::MakeDir(lookAlike);
    test::WriteFile(lookAlike + "\\mine.txt", "not a run's");

    // A run killed at the same point: its work folder stays, marked.
    std::string killedFolder;
    {
        const std::set<std::string> listed = Listing(WindowsTemp());
        const std::unique_ptr<TargetProcess> killed = StartHeld(Install(), "expanding");
        added = Added(listed, Listing(WindowsTemp()));
        ASSERT_EQ(added.size(), 1u);
        killedFolder = WindowsTemp() + "\\" + *added.begin();
        killed->Kill();
    }
    ASSERT_TRUE(test::Exists(killedFolder + "\\pellmark-run.ini"));
    ASSERT_TRUE(test::Exists(killedFolder + "\\setup.exe"));

    // The next start removes only the ended run's folder, and says so.
    const std::string log = scratch_ / "next.log";
    ASSERT_EQ(TargetProcess(Install("/LOG=\"" + log + "\"")).WaitForExit(InstallRun::kPageTimeout), kDone);
    EXPECT_FALSE(test::Exists(killedFolder));
    EXPECT_TRUE(test::Exists(liveFolder + "\\pellmark-run.ini")) << "a live run's folder is never touched";
    EXPECT_EQ(test::ReadFile(lookAlike + "\\mine.txt"), "not a run's");
    EXPECT_NE(LogOf(log).find(Upper("Removed the work folder of an ended run: " + killedFolder + "\\")),
              std::string::npos)
        << LogOf(log);
    ASSERT_TRUE(test::Exists(std::string(kFolder) + "tool.exe"));

    // The held run ends too; the quiet uninstall's start clears its folder,
    // and the machine is as it was, Temp included, but for the look-alike and
    // the uninstaller's last copy, which goes when Windows restarts.
    live->Kill();
    EXPECT_EQ(RunToTheEnd(Uninstall()), kDone);
    ExpectSameMachine(before, SnapshotMachine());
    std::set<std::string> windowsTemp = Listing(WindowsTemp());
    windowsTemp.erase(Upper("p2000_000000_999"));
    std::set<std::string> userTemp = Listing(UserTemp());
    const std::set<std::string> copies = CopyFolders();
    EXPECT_LE(copies.size(), 1u);
    for (const std::string& copy : copies) {
        EXPECT_TRUE(RemovedAtRestart().count(Upper(UserTemp() + "\\" + copy))) << copy;
        userTemp.erase(copy);
        windowsTemp.erase(copy);
    }
    EXPECT_EQ(windowsTemp, windowsTempBefore);
    EXPECT_EQ(userTemp, userTempBefore);
}

TEST_F(LeftoversTest, AnUninstallKilledMidwayIsFinishedByTheNextStartOfTheUninstaller) {
    const MachineSnapshot before = SnapshotMachine();
    ASSERT_EQ(RunToTheEnd(Install()), kDone);
    const std::string entry = std::string(kUninstallKey) + kTitle;
    ASSERT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Leftover Kit\\Suite", "User"), "Tester");

    // The quiet uninstall's Temp copy is held after its first removed file
    // and killed there; the original, waiting for its result, fails.
    std::string killedCopy;
    {
        const std::unique_ptr<TargetProcess> original = StartHeld(Uninstall(), "removing");
        TargetProcess copy(WaitForSetupRunningFrom("\\pellmark_uninstall_"));
        killedCopy = ProcessImage(copy.Id());
        // While it still runs, a second removal of the title refuses.
        const std::string refusedLog = scratch_ / "refused.log";
        EXPECT_EQ(TargetProcess(Uninstall("/LOG=\"" + refusedLog + "\"")).WaitForExit(InstallRun::kPageTimeout), kFailed);
        EXPECT_NE(LogOf(refusedLog).find(Upper("Error: Leftover Kit is being removed by another run.")),
                  std::string::npos)
            << LogOf(refusedLog);
        copy.Kill();
        EXPECT_EQ(original->WaitForExit(InstallRun::kPageTimeout), kFailed);
    }
    WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });
    int gone = 0;
    for (const char* file : {"tool.exe", "readme.txt", "data\\table.bin"})
        gone += test::Exists(std::string(kFolder) + file) ? 0 : 1;
    EXPECT_GE(gone, 1) << "the removal had begun";
    EXPECT_LT(gone, 3) << "and was killed midway";
    EXPECT_TRUE(test::Exists(std::string(kFolder) + "uninstaller.cfg"));
    EXPECT_TRUE(ReadRegistryString(HKEY_LOCAL_MACHINE, entry, "PellmarkUninstallRun").has_value());

    // The next start says so and finishes: files, shortcut, values, entry gone.
    const std::string log = scratch_ / "finish.log";
    EXPECT_EQ(RunToTheEnd(Uninstall("/LOG=\"" + log + "\"")), kDone);
    EXPECT_NE(LogOf(log).find(Upper("The last removal of Leftover Kit did not finish; Setup finishes it now.")),
              std::string::npos)
        << LogOf(log);
    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_FALSE(test::Exists(kFolder));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, entry));
    ASSERT_FALSE(killedCopy.empty());
    EXPECT_FALSE(test::Exists(killedCopy.substr(0, killedCopy.find_last_of('\\')))) << "the killed copy's folder went";
}

TEST_F(LeftoversTest, QuietUninstallsLeaveAtMostTheLastCopyWhichGoesAtRestartOrTheNextStart) {
    std::set<std::string> copies;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        ASSERT_EQ(RunToTheEnd(Install()), kDone);
        ASSERT_EQ(RunToTheEnd(Uninstall()), kDone);
        copies = CopyFolders();
        ASSERT_EQ(copies.size(), 1u) << "the last copy only";
    }
    const std::string last = UserTemp() + "\\" + *copies.begin();
    const std::set<std::string> atRestart = RemovedAtRestart();
    for (const std::string& path : {last + "\\SETUP.EXE", last + "\\PELLMARK-RUN.INI", last})
        EXPECT_TRUE(atRestart.count(Upper(path))) << path;
    StartAlone();
    EXPECT_FALSE(test::Exists(last));
    EXPECT_EQ(CopyFolders(), std::set<std::string>{});
}

}  // namespace
}  // namespace pellmark::e2e
