// An installation that does not finish leaves the machine as it found it:
// cancelled on the install page, failed late in a silent run, refused for
// want of space. And one that meets a file in use (even one nobody may
// read) replaces it at the next restart instead of failing; undone, it
// calls that off. Each is checked from outside against a
// snapshot of the machine taken before the run.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kFolder = "C:\\Program Files\\Acme Suite\\";
constexpr DWORD kExitFailed = 1, kExitCancelled = 2, kExitRestartNeeded = 3010;
constexpr const char* kSessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingRenames = "PendingFileRenameOperations";

// setup.exe started from the medium with switches, waited for like a
// deployment tool waits for it.
DWORD RunSilently(const InstallMedium& medium, const std::string& switches) {
    TargetProcess setup("\"" + medium.Path("setup.exe") + "\" " + switches, medium.Folder());
    return setup.WaitForExit(InstallRun::kPageTimeout);
}

void RemovePendingRenames() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, kPendingRenames);
    RegCloseKey(key);
}

// The pending renames as "from|to" pairs of the multi-string value.
std::vector<std::string> PendingRenames() {
    std::vector<std::string> pairs;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return pairs;
    DWORD type = 0, size = 0;
    std::string data;
    if (RegQueryValueExA(key, kPendingRenames, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size) {
        data.resize(size);
        RegQueryValueExA(key, kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        data.resize(size);
    }
    RegCloseKey(key);
    std::vector<std::string> strings;
    for (size_t start = 0; start < data.size();) {
        const size_t end = data.find('\0', start);
        strings.push_back(data.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
        if (!strings[i].empty()) pairs.push_back(strings[i] + "|" + strings[i + 1]);
    return pairs;
}

// The rich product over an earlier state the installation overwrites: a
// file of the same name in the installation folder, the INI value and the
// HKLM value it writes.
class OverwritingInstall : public testing::Test {
protected:
    void SetUp() override {
        windows_ = WindowsDir();
        shell_ = CurrentShellFolders();
        restorer_.Path(kFolder);
        restorer_.Path(windows_ + "\\" + kAcmeIni);
        restorer_.Path(windows_ + "\\system");
        for (const std::string& folder : {shell_.desktop, shell_.programs, shell_.startMenu})
            restorer_.Path(folder + "Acme");
        for (const std::string& link : {shell_.desktop + "Acme App.lnk", shell_.startMenu + "Acme App.lnk",
                                        shell_.startMenu + "Acme Readme.lnk"})
            restorer_.Path(link);
        restorer_.Path(windows_ + "\\Application Data");
        restorer_.Key(HKEY_LOCAL_MACHINE, kAcmeKey);
        restorer_.Key(HKEY_CURRENT_USER, kAcmeKey);
        restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "Acme Suite");
        RemovePendingRenames();

        test::MakeDir(kFolder);
        test::WriteFile(std::string(kFolder) + "app.exe", "the app of an earlier version");
        test::WriteFile(windows_ + "\\" + kAcmeIni, "[Options]\r\nPath=C:\\Old\r\nOther=kept\r\n");
        WriteRegistryString(HKEY_LOCAL_MACHINE, kAcmeSuiteKey, "Dir", "C:\\Old");
    }
    void TearDown() override { RemovePendingRenames(); }

    // The rich product with many more files, so the copying takes a while.
    static Product ManyFiles(Product product, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "bulk\\file" + std::to_string(i) + ".dat";
            product.payload.push_back({name, Filler(2048, static_cast<unsigned>(i))});
            product.fileList.push_back("Installation Directory\tbulk\tC:\\" + name);
        }
        return product;
    }

    std::string windows_;
    ShellFolders shell_;
    MachineRestorer restorer_;
};

TEST_F(OverwritingInstall, CancelOnTheInstallPageUndoesEverything) {
    const Product product = ManyFiles(RichProduct(), 400);
    InstallMedium medium(product);
    const MachineSnapshot before = SnapshotMachine();

    InstallRun run(medium);
    WizardChoices choices;
    choices.folderOnStartMenu = true;
    run.WalkToInstall(choices);
    run.WaitForPage("install");
    HWND bar = WaitForControlOfClass(run.Target(), run.Form(), "msctls_progress32");
    WaitUntil("half of the files", InstallRun::kPageTimeout, [&] {
        const LRESULT maximum = SendToWindow(bar, PBM_GETRANGE, FALSE, 0);
        return maximum > 0 && SendToWindow(bar, PBM_GETPOS, 0, 0) * 2 >= maximum;
    });
    PressButton(run.Target(), run.Form(), "&Cancel");
    const MessageBoxInfo question = WaitForMessageBox(run.Target());
    EXPECT_NE(question.text.find("cancel the installation"), std::string::npos) << question.text;
    AnswerMessageBox(question, IDYES);
    const MessageBoxInfo said = WaitForMessageBox(run.Target(), InstallRun::kPageTimeout);
    EXPECT_NE(said.text.find("Setup has undone everything it changed."), std::string::npos) << said.text;
    Screenshot::OfSettledScreen().SaveArtefact("install-cancelled-undone");
    AnswerMessageBox(said, IDOK);
    EXPECT_EQ(run.Target().WaitForExit(InstallRun::kPageTimeout), kExitCancelled);

    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_EQ(test::ReadFile(std::string(kFolder) + "app.exe"), "the app of an earlier version");
}

TEST_F(OverwritingInstall, ASilentRunThatFailsLateUndoesEverything) {
    // The last payload file cannot be written (a read-only file of that
    // name), after the rest of the payload has overwritten an earlier
    // version; the run fails there and takes everything back.
    Product product = RichProduct();
    product.payload.push_back({"late.txt", "late"});
    product.fileList.push_back("Installation Directory,C:\\late.txt");
    InstallMedium medium(product);
    const std::string locked = std::string(kFolder) + "late.txt";
    test::WriteFile(locked, "read-only, not ours");
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    const MachineSnapshot before = SnapshotMachine();

    EXPECT_EQ(RunSilently(medium, "/S"), kExitFailed);

    ExpectSameMachine(before, SnapshotMachine());
    EXPECT_EQ(test::ReadFile(std::string(kFolder) + "app.exe"), "the app of an earlier version");
    EXPECT_EQ(ReadIniValue(windows_ + "\\" + kAcmeIni, "Options", "Path"), "C:\\Old");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kAcmeSuiteKey, "Dir"), "C:\\Old");
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Whether a rename from `from` onto `to` waits for the restart.
bool RenamePending(const std::string& from, const std::string& to) {
    const std::string wanted = "\\??\\" + from + "|!\\??\\" + to;
    for (const std::string& pair : PendingRenames())
        if (lstrcmpiA(pair.c_str(), wanted.c_str()) == 0) return true;
    return false;
}

// Whether any rename waiting for the restart names the file.
bool AnyRenameNames(const std::string& path) {
    for (const std::string& pair : PendingRenames())
        if (Upper(pair).find(Upper(path)) != std::string::npos) return true;
    return false;
}

// Another program holds the old app.exe open: sharing it for reading, or
// with nobody, so that not even a copy of it can be made.
struct Hold {
    const char* name;
    DWORD share;
};
const Hold kHolds[] = {{"shared for reading", FILE_SHARE_READ}, {"shared with nobody", 0}};

TEST_F(OverwritingInstall, AFileInUseIsReplacedAtTheNextRestart) {
    const Product product = RichProduct();
    InstallMedium medium(product);
    const std::string app = std::string(kFolder) + "app.exe", staged = app + ".pellmark-restart";
    const std::string newApp = HelperProgram("followup_witness.exe");
    for (const Hold& hold : kHolds) {
        SCOPED_TRACE(hold.name);
        RemovePendingRenames();
        test::MakeDir(kFolder);
        test::WriteFile(app, "the app of an earlier version");
        HANDLE held = CreateFileA(app.c_str(), GENERIC_READ, hold.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        test::ScratchDir scratch;
        const std::string record = scratch / "session.log";
        TargetProcess witness("\"" + test::ProgramDir() + "\\end_session_witness.exe\" \"" + record + "\"");
        WaitUntil("the witness to be ready", kDefaultTimeout,
                  [&] { return test::Exists(record) && test::ReadFile(record).find("ready") != std::string::npos; });

        const DWORD exitCode = RunSilently(medium, std::string("/S /NORESTART /D=") + kFolder);
        CloseHandle(held);

        EXPECT_EQ(exitCode, kExitRestartNeeded);
        EXPECT_EQ(test::ReadFile(app), "the app of an earlier version") << "replaced only at the restart";
        EXPECT_EQ(test::ReadFile(staged), newApp) << "the new version waits beside it";
        EXPECT_TRUE(RenamePending(staged, app)) << "a rename of " << staged << " onto " << app;
        EXPECT_EQ(test::ReadFile(std::string(kFolder) + "docs\\readme.txt"), "Read me first.\r\n");
        EXPECT_EQ(test::ReadFile(std::string(kFolder) + "data\\table.bin"), Filler(150 * 1024, 7));
        EXPECT_EQ(test::ReadFile(windows_ + "\\system\\acmesys.dll"), Filler(5000, 8));
        EXPECT_EQ(test::ReadFile(record).find("queryendsession"), std::string::npos) << "/NORESTART ends no session";

        // Uninstalled before the restart: the new version beside the file goes,
        // so the rename finds nothing to move in afterwards. The file was there
        // before the installation (no earlier log names it): shared for
        // reading, its copy was kept, and as it is still that file it stays;
        // held with nobody, no copy could be made and it goes as the product's.
        TargetProcess uninstall("\"" + std::string(kFolder) + "setup.exe\" /S Acme Suite", kFolder);
        EXPECT_EQ(uninstall.WaitForExit(InstallRun::kPageTimeout), 0u);
        WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });
        EXPECT_EQ(test::Exists(app), hold.share != 0);
        if (hold.share != 0) {
            EXPECT_EQ(test::ReadFile(app), "the app of an earlier version");
        }
        EXPECT_FALSE(test::Exists(staged));
        EXPECT_FALSE(test::Exists(std::string(kFolder) + "uninstaller.kept"));
    }
}

// Undone after a later failure: the rename waiting for the restart is
// called off and the new version beside the held file goes; the held file
// itself is never touched.
TEST_F(OverwritingInstall, AnUndoneRunCallsOffTheReplacementOfAHeldFile) {
    Product product = RichProduct();
    product.payload.push_back({"late.txt", "late"});
    product.fileList.push_back("Installation Directory,C:\\late.txt");
    InstallMedium medium(product);
    const std::string app = std::string(kFolder) + "app.exe", staged = app + ".pellmark-restart";
    const std::string locked = std::string(kFolder) + "late.txt";
    test::WriteFile(locked, "read-only, not ours");
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    for (const Hold& hold : kHolds) {
        SCOPED_TRACE(hold.name);
        RemovePendingRenames();
        const MachineSnapshot before = SnapshotMachine();
        HANDLE held = CreateFileA(app.c_str(), GENERIC_READ, hold.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        const DWORD exitCode = RunSilently(medium, std::string("/S /NORESTART /D=") + kFolder);
        CloseHandle(held);

        EXPECT_EQ(exitCode, kExitFailed);
        EXPECT_EQ(test::ReadFile(app), "the app of an earlier version");
        EXPECT_FALSE(test::Exists(staged));
        EXPECT_FALSE(AnyRenameNames(app)) << "no rename waits for the restart";
        ExpectSameMachine(before, SnapshotMachine());
    }
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(InstallSpace, TooLittleFreeSpaceIsRefusedBeforeCopying) {
    const char* drive = std::getenv("PELLMARK_SMALL_DRIVE");
    if (!drive || !*drive || GetDriveTypeA((std::string(drive) + "\\").c_str()) == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no small drive S: (see scripts/wine-env.sh)";
    const std::string folder = std::string(drive) + "\\Big App";
    Product product = SmallProduct("Acme Big");
    product.desktop.clear();
    product.payload.push_back({"big.dat", Filler(640 * 1024, 5)});
    product.fileList.push_back("Installation Directory,C:\\big.dat");
    InstallMedium medium(product);
    MachineRestorer restorer;
    restorer.Path(folder);
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + product.title);
    const FileTree before = ReadFileTree(std::string(drive) + "\\");

    EXPECT_EQ(RunSilently(medium, "/S /D=" + folder), kExitFailed);
    EXPECT_EQ(ReadFileTree(std::string(drive) + "\\"), before) << "nothing written to the drive";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + product.title));

    // The wizard says why and stays on the destination page.
    InstallRun run(medium);
    WizardChoices choices;
    choices.installFolder = folder;
    run.WalkToInstall(choices);
    const MessageBoxInfo box = WaitForMessageBox(run.Target(), InstallRun::kPageTimeout);
    EXPECT_NE(box.text.find("free space"), std::string::npos) << box.text;
    Screenshot::OfSettledScreen().SaveArtefact("install-not-enough-space");
    AnswerMessageBox(box, IDOK);
    run.WaitForPage("Page3");
    EXPECT_EQ(ReadFileTree(std::string(drive) + "\\"), before);
}

}  // namespace
}  // namespace pellmark::e2e
