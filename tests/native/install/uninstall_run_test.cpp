#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "engine/core/paths.h"
#include "engine/install/install_run.h"
#include "engine/install/removal_copy.h"
#include "engine/install/rollback.h"
#include "engine/install/uninstall_run.h"
#include "tests/native/install/fake_uninstall_machine.h"

namespace pellmark::install {
namespace {

using setup::RegistryRoot;
using testing::FakeUninstallMachine;

constexpr const char* kWindows = "C:\\Windows";
constexpr const char* kWork = "C:\\Temp\\work\\";
constexpr const char* kFolder = "C:\\Program Files\\Acme\\";
constexpr const char* kTitle = "Acme App";
constexpr const char* kUninstallList = "Software\\Microsoft\\Windows\\currentversion\\uninstall";
// The list above exists before the install, while this key is the product's own. Its last part is
// the title, so this constant and kTitle have to change together.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Acme App";
constexpr const char* kPrograms = "C:\\Users\\u\\Start Menu\\Programs\\";
// Lies in the installation folder itself, so that folder can go only once the log has gone.
const std::string kLog = std::string(kFolder) + "uninstaller.cfg";
const std::string kAllRemoved = "All Files,Folders and Icons Removed";
const std::string kRunAgain =
    "\r\n\r\nThe uninstaller stays installed: run it again from the list of installed programs to remove them.";

// What the Uninstaller page would show; answers the system-file question
// from a script, then No (closing the box).
class RecordingObserver : public UninstallObserver {
public:
    // Without a script the answers run out at once: each question gets No and is still recorded in
    // asked.
    explicit RecordingObserver(std::deque<SystemFileAnswer> script = {}) : script_(std::move(script)) {}
    void StatusText(const std::string& text) override { statuses.push_back(text); }
    void StepStarted(int step) override { steps.push_back(step); }
    void Progress(size_t position, size_t maximum) override {
        // Checked on each call, so progress may stand still but not go back or pass its maximum.
        // lastPosition outlives a run, which is why a second run needs a new observer.
        EXPECT_GE(position, lastPosition);
        EXPECT_LE(position, maximum);
        lastPosition = position;
        lastMaximum = maximum;
    }
    SystemFileAnswer AskSystemFile(const std::string& path) override {
        asked.push_back(path);
        if (script_.empty()) return SystemFileAnswer::No;
        const SystemFileAnswer answer = script_.front();
        script_.pop_front();
        return answer;
    }
    bool Shown(const std::string& status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    std::vector<std::string> statuses, asked;
    std::vector<int> steps;
    size_t lastPosition = 0, lastMaximum = 0;

private:
    std::deque<SystemFileAnswer> script_;
};

// A fresh machine: the shell and Windows folders, an INI file and keys
// that other programs own, and the work folder with setup's files.
void PrepareMachine(FakeUninstallMachine& machine) {
    machine.AddFolder("C:\\Program Files");
    machine.AddFolder("C:\\Windows\\System");
    for (const char* shell : {"C:\\Users\\u\\Desktop", kPrograms}) machine.AddFolder(shell);
    machine.AddKey(RegistryRoot::LocalMachine, kUninstallList);
    machine.SetIni("C:\\Windows\\win.ini", "Desktop", "Wallpaper", "clouds.bmp");
    // HKEY_CURRENT_USER has Software\Acme before the install, HKEY_LOCAL_MACHINE has not. The
    // uninstaller must therefore leave the first with its Theme value and remove the second,
    // although both get an App key below them.
    machine.SetRegistry(RegistryRoot::CurrentUser, "Software\\Acme", "Theme", "dark");  // there before the install
    machine.SetRegistry(RegistryRoot::LocalMachine, "Software\\Other\\Tool", "Dir", "C:\\Other");
    for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"})
        machine.AddFile(std::string(kWork) + own, std::string("own ") + own);
    // The file list gives its sources as C:\build\..., and they are kept below the work folder:
    // C:\build\app.exe is C:\Temp\work\build\app.exe here.
    const std::string build = std::string(kWork) + "build\\";
    machine.AddFile(build + "app.exe", "app program");
    machine.AddFile(build + "acme.dll", "system library");
    machine.AddFile(build + "data\\info.txt", "info");
}

// A line names a destination and a source and may have a sub-folder between them. So app.exe goes
// to C:\Program Files\Acme\app.exe, acme.dll to C:\Windows\System\acme.dll and info.txt to
// C:\Program Files\Acme\data\info.txt.
const std::vector<std::string> kFileList = {
    "Installation Directory,C:\\build\\app.exe",
    "System,C:\\build\\acme.dll",
    "Installation Directory\tdata\tC:\\build\\data\\info.txt",
    "Installation Directory,logs,C:\\",
};
// A bare file name means the Windows folder: the first line writes Path under [Options] in
// C:\Windows\acme.ini. In a registry line the second field extends the key, so the third line sets
// the value Dir in HKEY_LOCAL_MACHINE\Software\Acme\App. The lower-case root in the last line
// counts like the usual spelling.
const std::vector<std::string> kIniRegEntries = {
    "acme.ini,Options,Path,C:\\Program Files\\Acme",
    "win.ini,Acme,Installed,1",
    "HKEY_LOCAL_MACHINE\\Software\\Acme,App,Dir,C:\\Program Files\\Acme",
    "hkey_current_user\\Software\\Acme,App,Lang,en",
};

// A product with files in its folder, a sub-folder and the System folder,
// shortcuts in a nested group, on the desktop and in a new Quick Launch
// folder, INI values in a new and an existing file and registry values.
InstallRequest RichRequest() {
    InstallRequest request;
    request.installFolder = kFolder;
    request.windowsDir = kWindows;
    request.workDir = kWork;
    request.title = kTitle;
    request.shell = {"C:\\Users\\u\\Desktop\\", kPrograms, "C:\\Users\\u\\Start Menu\\", QuickLaunchFolder(kWindows)};
    request.fileListLines = kFileList;
    // The shortcut becomes Acme App.lnk in the group Acme\Tools, so the installer has to make two
    // nested folders below Programs.
    request.desktop = {setup::ParseDesktopEntry("Acme App,<InstallDir>\\app.exe,X,X,X,C:\\build\\app.exe,Acme\\Tools,")};
    ShortcutChoice all;
    all.startMenu = all.desktop = all.quickLaunch = true;
    request.shortcutChoices = {all};
    request.iniRegEntries = kIniRegEntries;
    return request;
}

// A failed ASSERT leaves only this helper and the calling test goes on, so the caller's own checks
// have to notice an installation that did not happen.
void Install(FakeUninstallMachine& machine) {
    const InstallRequest request = RichRequest();
    InstallObserver quiet;
    // RunInstallation works from the start that PrepareInstallation returns, so a problem found
    // here has to end the helper before the run.
    const InstallStart start = PrepareInstallation(request, machine.Installer());
    ASSERT_EQ(start.problem, InstallStart::Problem::None) << start.message;
    const InstallResult result = RunInstallation(request, start, machine.Installer(), quiet);
    // The message is evaluated only when the check fails, that is when fatalError holds a value,
    // so the dereference is valid.
    ASSERT_FALSE(result.fatalError) << *result.fatalError;
    ASSERT_TRUE(result.failedFiles.empty());
}

// Repeats the folder, title and lists of RichRequest, because the uninstaller goes through these
// lists again to tell which files and values are the product's.
UninstallRequest Request() {
    UninstallRequest request;
    request.installFolder = kFolder;
    request.title = kTitle;
    request.iniRegEntries = kIniRegEntries;
    request.fileListLines = kFileList;
    // Folders that belong to the machine: a run must not remove them, even when they are empty and
    // the log names them, nor follow a mask into them. The order is the Windows folder, the
    // Program Files folders, then the shell folders.
    request.machineFolders = {kWindows,
                              {"C:\\Program Files"},
                              {"C:\\Users\\u\\Desktop\\", kPrograms, "C:\\Users\\u\\Start Menu\\",
                               std::string(kPrograms) + "Startup\\", QuickLaunchFolder(kWindows)}};
    return request;
}

// A hand-written log: "[Section]" then its keys, each "Key=".
std::string LogText(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections) {
    // Sections come out in the order given. Each name should be given once, since a second section
    // of the same name is not read.
    std::string text;
    for (const auto& [section, keys] : sections) {
        text += "[" + section + "]\r\n";
        for (const auto& key : keys) text += key + "=\r\n";
    }
    return text + "[Name]\r\nTitle=Acme App\r\n";
}

// Writes the entry by hand for tests that do not install. The program path in the string decides
// whose entry it is.
void RegisterEntry(FakeUninstallMachine& machine, const std::string& uninstallString) {
    machine.SetRegistry(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString", uninstallString);
}

TEST(UninstallRun, InstalledProductGoesWholeAndTheMachineIsAsBefore) {
    FakeUninstallMachine machine;
    PrepareMachine(machine);
    const auto before = machine.Snapshot(kWork);
    Install(machine);
    // Without this check an installer that did nothing would pass the snapshot comparison below.
    ASSERT_NE(machine.Snapshot(kWork), before);

    RecordingObserver observer({SystemFileAnswer::All});
    const UninstallResult result = RunUninstall(Request(), machine, observer);

    EXPECT_TRUE(result.Complete());
    EXPECT_TRUE(result.notRemoved.empty()) << UninstallSummary(result);
    EXPECT_TRUE(result.entryRemoved);
    EXPECT_TRUE(result.folderRemoved);
    EXPECT_EQ(UninstallSummary(result), kAllRemoved);
    EXPECT_EQ(machine.Snapshot(kWork), before);

    EXPECT_EQ(observer.asked, std::vector<std::string>{"C:\\Windows\\System\\acme.dll"});
    EXPECT_EQ(observer.steps, (std::vector<int>{1, 2, 3, 4}));
    // Rules out a position and maximum of 0, which would satisfy the next check without any
    // progress.
    EXPECT_GT(observer.lastMaximum, 0u);
    EXPECT_EQ(observer.lastPosition, observer.lastMaximum);
    // Status texts are compared letter by letter, so the spelling here has to match the program's.
    // A file is shown by its bare name, a folder by its full path.
    for (const char* status : {"Deleteing app.exe", "Deleteing Acme App.lnk", "Removing C:\\Program Files\\Acme\\"})
        EXPECT_TRUE(observer.Shown(status)) << status;
}

// Folders that held something until late in the run: the parents of the
// installation folder, and a folder made for an INI file.
TEST(UninstallRun, FoldersTheInstallationMadeGoEvenWhenTheyEmptyLate) {
    // In the first case Acme empties only once Tools has gone, and Tools only once the log inside
    // it has gone. In the second, Sub and then the Acme folder above it can go only after acme.ini
    // itself.
    const struct {
        const char* folder;
        const char* iniEntry;
    } cases[] = {
        {"C:\\Program Files\\Acme\\Tools\\", "acme.ini,Options,Path,x"},
        {kFolder, "Acme\\Sub\\acme.ini,Options,Path,x"},
    };
    for (const auto& c : cases) {
        FakeUninstallMachine machine;
        PrepareMachine(machine);
        const auto before = machine.Snapshot(kWork);
        InstallRequest request = RichRequest();
        request.installFolder = c.folder;
        request.iniRegEntries = {c.iniEntry};
        InstallObserver quiet;
        const InstallStart start = PrepareInstallation(request, machine.Installer());
        ASSERT_EQ(start.problem, InstallStart::Problem::None) << start.message;
        ASSERT_FALSE(RunInstallation(request, start, machine.Installer(), quiet).fatalError);

        UninstallRequest removal = Request();
        removal.installFolder = c.folder;
        // The removal has to be told the same folder and INI line as the installation. With the
        // defaults of Request() it would look for other values in another place.
        removal.iniRegEntries = request.iniRegEntries;
        RecordingObserver observer({SystemFileAnswer::All});
        const UninstallResult result = RunUninstall(removal, machine, observer);

        EXPECT_EQ(UninstallSummary(result), kAllRemoved) << c.folder;
        EXPECT_TRUE(result.folderRemoved) << c.folder;
        // Compares with the state before the installation, so a parent folder left behind fails
        // here even if the result reports success.
        EXPECT_EQ(machine.Snapshot(kWork), before) << c.iniEntry;
    }
}

// An installation folder whose parents did not exist: the parents go with
// it, whether the run may remove setup.exe itself (the page's run, started
// after the original ended) or must leave it to the end because the
// original still runs it (the quiet run); a parent holding a user's file
// stays with that file.
TEST(UninstallRun, FoldersMadeAboveTheInstallationFolderGoOnBothRoads) {
    const struct {
        const char* folder;
        std::optional<std::string> userFile;
    } cases[] = {
        {"C:\\P\\Dest\\", std::nullopt},
        {"C:\\P\\Q\\Dest\\", std::nullopt},
        {"C:\\P\\Dest\\", "C:\\P\\mine.txt"},
        {"C:\\P\\Q\\Dest\\", "C:\\P\\mine.txt"},
    };
    for (const auto& c : cases) {
        for (const bool originalRuns : {false, true}) {
            SCOPED_TRACE(std::string(c.folder) + (c.userFile ? " with " + *c.userFile : "") +
                         (originalRuns ? ", quiet" : ", page"));
            FakeUninstallMachine machine, expected;
            PrepareMachine(machine);
            PrepareMachine(expected);
            InstallRequest request = RichRequest();
            request.installFolder = c.folder;
            InstallObserver quiet;
            const InstallStart start = PrepareInstallation(request, machine.Installer());
            ASSERT_EQ(start.problem, InstallStart::Problem::None) << start.message;
            ASSERT_FALSE(RunInstallation(request, start, machine.Installer(), quiet).fatalError);
            if (c.userFile)
                for (auto* m : {&machine, &expected}) m->AddFile(*c.userFile, "mine");

            UninstallRequest removal = Request();
            removal.installFolder = c.folder;
            RecordingObserver observer({SystemFileAnswer::All});
            const std::string program = std::string(c.folder) + "setup.exe";
            UninstallResult result;
            if (originalRuns) {
                machine.failRemove.insert(program);  // in use until the original ends
                DeferredSelfRemoval deferred(machine, program, [&machine](const std::string& folder,
                                                                          const std::string& name) {
                    return machine.HoldsOnly(folder, name);
                });
                result = RunUninstall(removal, deferred, observer);
                machine.failRemove.clear();
                EXPECT_EQ(deferred.RemoveDeferred(), std::nullopt);
            } else {
                result = RunUninstall(removal, machine, observer);
            }

            EXPECT_EQ(UninstallSummary(result), kAllRemoved);
            EXPECT_TRUE(result.folderRemoved);
            EXPECT_EQ(machine.Snapshot(kWork), expected.Snapshot(kWork));
        }
    }
}

TEST(UninstallRun, WhatOthersPutBesideTheProductSurvives) {
    const std::vector<std::pair<std::string, std::string>> planted = {
        {"C:\\Program Files\\Acme\\notes.txt", "mine"},
        {"C:\\Program Files\\Acme\\data\\mine.txt", "mine too"},
        {"C:\\Program Files\\Acme\\logs\\today.log", "log"},
        {"C:\\notes.txt", "root notes"},
        {"C:\\Program Files\\readme.txt", "shared"},
        {std::string(kPrograms) + "Acme\\Tools\\Other Tool.lnk", "another product's shortcut"},
    };
    // The expected machine never sees the installation but gets the same extra files, so equal
    // snapshots mean that the product has gone and nothing else has.
    FakeUninstallMachine machine, expected;
    PrepareMachine(machine);
    PrepareMachine(expected);
    Install(machine);
    for (const auto& [path, content] : planted) {
        machine.AddFile(path, content);
        expected.AddFile(path, content);
    }
    // The INI file the installation created now holds a value of someone else.
    for (auto* m : {&machine, &expected}) m->SetIni("C:\\Windows\\acme.ini", "Mine", "Colour", "red");

    RecordingObserver observer({SystemFileAnswer::All});
    const UninstallResult result = RunUninstall(Request(), machine, observer);

    EXPECT_EQ(machine.Snapshot(kWork), expected.Snapshot(kWork));
    EXPECT_TRUE(result.Complete()) << UninstallSummary(result);
    // What others left is no failure: the run counts as complete and takes its log away, although
    // the folder has to stay for notes.txt.
    EXPECT_FALSE(machine.FileExists(kLog));
    EXPECT_FALSE(result.folderRemoved);
}

TEST(UninstallRun, LegacyMaskKeysRemoveOnlyTheProductsFilesAndNeverInTheMachinesFolders) {
    FakeUninstallMachine machine;
    PrepareMachine(machine);
    const std::vector<std::pair<std::string, bool>> files = {  // path, survives
        {"C:\\Program Files\\Acme\\app.exe", false},
        {"C:\\Program Files\\Acme\\setup.exe", false},
        {"C:\\Program Files\\Acme\\install.cfg", false},
        {"C:\\Program Files\\Acme\\finstall.cfg", false},
        {"C:\\Program Files\\Acme\\letter.doc", true},
        {"C:\\Program Files\\Acme\\data\\info.txt", false},
        {"C:\\Program Files\\Acme\\data\\user.doc", true},
        {"C:\\Program Files\\Acme\\data\\setup.exe", true},  // setup's files only in the installation folder
        {"C:\\Program Files\\Acme\\keep\\nested.txt", true},  // folder not logged
        {"C:\\root.txt", true},                           // mapped into a drive root
        {"C:\\autoexec.bat", true},
        {"C:\\Program Files\\Acme/../../autoexec.bat", true},  // the fake keeps the name as written
        {"C:\\Program Files\\Acme\\.. \\.. \\autoexec.bat", true},  // Windows reads ".. " as ".."
        {"C:\\Program Files\\Acme\\...\\autoexec.bat", true},
        {"C:\\Windows\\win.dat", true},                   // mapped into the Windows folder
        {"C:\\Program Files\\pf.txt", true},              // mapped into the Program Files root
        {"C:\\Users\\u\\Desktop\\photo.jpg", true},
    };
    for (const auto& [path, survives] : files) machine.AddFile(path, "x");
    machine.AddFile(kLog, LogText({{"Files",
                                    {"C:\\Program Files\\Acme\\*.*", "C:\\Program Files\\Acme\\data\\*.*",
                                     "C:\\*.*", "C:\\Windows\\*.*", "C:\\Program Files\\*.*",
                                     "C:\\Users\\u\\Desktop\\*.*", "C:\\Program Files\\Acme\\*.doc",
                                     "C:\\Program Files\\Acme\\keep\\?ested.txt",
                                     // a key that leads out of its folder is not followed
                                     "C:\\Program Files\\Acme\\..\\..\\autoexec.bat",
                                     "C:\\Program Files\\Acme/../../autoexec.bat",
                                     "C:\\Program Files\\Acme\\.. \\.. \\autoexec.bat",
                                     "C:\\Program Files\\Acme\\...\\autoexec.bat", "autoexec.bat"}}}));
    UninstallRequest request = Request();
    request.iniRegEntries.clear();
    request.fileListLines = {"Installation Directory,C:\\build\\app.exe",
                             "Installation Directory\tdata\tC:\\build\\data\\info.txt",
                             "Installation Directory\tkeep\tC:\\build\\other.txt",
                             "Root,C:\\build\\root.txt",
                             "Windows,C:\\build\\win.dat",
                             "Program Files,C:\\build\\pf.txt"};

    RecordingObserver observer({SystemFileAnswer::All});
    const UninstallResult result = RunUninstall(request, machine, observer);

    for (const auto& [path, survives] : files) EXPECT_EQ(machine.FileExists(path), survives) << path;
    EXPECT_TRUE(machine.FolderExists("C:\\Program Files\\Acme\\data\\"));
    EXPECT_TRUE(result.Complete()) << UninstallSummary(result);
    EXPECT_TRUE(observer.asked.empty());
}

// No keeps a system file, and the uninstall is complete all the same: the
// uninstaller, its configuration, the log and the entry go. Only a removal
// that failed keeps them, so that another run can finish the job.
TEST(UninstallRun, SystemFilesAreAskedAboutAndNoKeepsThem) {
    const std::vector<std::string> system = {"C:\\Windows\\System\\a.dll", "C:\\Windows\\b.dll",
                                             "C:\\Windows\\Fonts\\c.fon"};
    const std::string shortcut = "C:\\Windows\\Start Menu\\Acme.lnk";  // under Windows, but never asked about
    const std::string app = "C:\\Program Files\\Acme\\app.exe";
    struct Case {
        const char* name;
        std::deque<SystemFileAnswer> answers;
        size_t askedCount;
        std::vector<bool> kept;  // per system file
        bool appFails = false;
    };
    using A = SystemFileAnswer;
    const std::vector<Case> cases = {
        {"All stops asking", {A::All}, 1, {false, false, false}},
        {"No, Yes, No", {A::No, A::Yes, A::No}, 3, {true, false, true}},
        {"Yes then All", {A::Yes, A::All}, 2, {false, false, false}},
        {"closing the box is No", {}, 3, {true, true, true}},
        {"No, and a removal fails", {A::No, A::Yes, A::Yes}, 3, {true, false, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUninstallMachine machine;
        PrepareMachine(machine);
        std::vector<std::string> logged = {system[0], shortcut, system[1], system[2], app};
        for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"}) logged.push_back(std::string(kFolder) + own);
        for (const auto& path : logged) machine.AddFile(path, "x");
        machine.AddFile(kLog, LogText({{"Files", logged}}));
        RegisterEntry(machine, "\"C:\\Program Files\\Acme\\setup.exe\" Acme App");
        if (c.appFails) machine.failRemove.insert(app);

        RecordingObserver observer(c.answers);
        const UninstallResult result = RunUninstall(Request(), machine, observer);

        EXPECT_EQ(observer.asked, std::vector<std::string>(system.begin(), system.begin() + c.askedCount));
        std::vector<std::string> kept;
        std::string listed;
        for (size_t i = 0; i < system.size(); ++i) {
            EXPECT_EQ(machine.FileExists(system[i]), c.kept[i]) << system[i];
            if (c.kept[i]) {
                kept.push_back(system[i]);
                listed += "\r\n" + system[i] + " (kept)";
                EXPECT_TRUE(observer.Shown("Skipping " + FileNameOf(system[i])));
            }
        }
        EXPECT_EQ(result.kept, kept);
        EXPECT_FALSE(machine.FileExists(shortcut));
        EXPECT_EQ(machine.FileExists(app), c.appFails);
        EXPECT_EQ(result.Complete(), !c.appFails);
        // The way back: the log, setup's files and the entry of Windows' list.
        for (const std::string& file : {kLog, std::string(kFolder) + "setup.exe", std::string(kFolder) + "install.cfg",
                                        std::string(kFolder) + "finstall.cfg"})
            EXPECT_EQ(machine.FileExists(file), c.appFails) << file;
        EXPECT_EQ(machine.RegistryKeyExists(RegistryRoot::LocalMachine, kUninstallKey), c.appFails);
        EXPECT_EQ(result.entryRemoved, !c.appFails);
        EXPECT_EQ(result.folderRemoved, !c.appFails);
        const std::string summary =
            c.appFails      ? "Some items could not be removed:\r\n" + app + " (Access is denied.)" + listed + kRunAgain
            : kept.empty()  ? kAllRemoved
                            : kAllRemoved + ", except the system files you kept:" + listed;
        EXPECT_EQ(UninstallSummary(result), summary);
    }
}

TEST(UninstallRun, SystemFileQuestionPutsThePathOnItsOwnLine) {
    // The lines of the question are parted by a bare \r, while the summary uses \r\n.
    EXPECT_EQ(SystemFileQuestion("C:\\Windows\\System\\a.dll"),
              "File Possible used by Windows.\rC:\\Windows\\System\\a.dll\rDelete Anyway?");
}

TEST(UninstallRun, WithoutALogNothingIsRemoved) {
    // The last two logs exist but have no [Files] section, which counts as having no log. The
    // third names a folder and another program's registry key, and neither may be touched on its
    // word alone.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"no log", std::nullopt},
        {"title only", "[Name]\r\nTitle=Acme App\r\n"},
        {"no [Files]", LogText({{"Folder", {"C:\\Program Files\\Acme\\"}},
                                {"Registry", {"HKEY_LOCAL_MACHINE\\Software\\Other\\Tool"}},
                                {"Created", {"C:\\Program Files\\Acme\\"}}})},
    };
    for (const auto& [name, log] : cases) {
        SCOPED_TRACE(name);
        FakeUninstallMachine machine;
        PrepareMachine(machine);
        machine.AddFile("C:\\Program Files\\Acme\\app.exe", "x");
        // The path is in this very folder, so with a usable log the entry would go. That it stays
        // shows that the missing log holds back the registry work too.
        RegisterEntry(machine, "\"C:\\Program Files\\Acme\\setup.exe\" Acme App");
        if (log) machine.AddFile(kLog, *log);
        const auto before = machine.Snapshot();

        RecordingObserver observer;
        const UninstallResult result = RunUninstall(Request(), machine, observer);

        EXPECT_EQ(machine.Snapshot(), before);
        EXPECT_FALSE(result.logFound);
        EXPECT_FALSE(result.Complete());
        EXPECT_FALSE(result.entryRemoved);
        EXPECT_FALSE(result.folderRemoved);
        // The message is the only status, so the run ends before it reports any removal.
        EXPECT_EQ(observer.statuses, std::vector<std::string>{"Unable to Find uninstall.cfg!!"});
        EXPECT_EQ(UninstallSummary(result), "Unable to Find uninstall.cfg!!");
    }
}

// A log the run reads itself is in its own code page: an earlier version's
// without a mark in the system's. One this process cannot read removes
// nothing and says why.
TEST(UninstallRun, TheLogIsReadInItsCodePageOrNothingGoes) {
    const std::string cafe = "C:\\Program Files\\Acme\\caf\xC3\xA9.txt";  // as the machine names it
    const struct {
        const char* name;
        text::ProcessCodePages pages;
        std::string log;
        bool removed;
    } cases[] = {
        {"cp1252 without a mark", {text::kUtf8CodePage, 1252},
         "[Files]\r\nC:\\Program Files\\Acme\\caf\xE9.txt=\r\n[Name]\r\nTitle=Acme App\r\n", true},
        {"UTF-8 with its mark", {text::kUtf8CodePage, 1252},
         "[Files]\r\n" + cafe + "=\r\n[Name]\r\nTitle=Acme App\r\nCode Page=65001\r\n", true},
        {"UTF-8 that this cp1251 process cannot hold", {1251, 1251},
         "[Files]\r\n" + cafe + "=\r\n[Name]\r\nTitle=Acme App\r\nCode Page=65001\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUninstallMachine machine;
        PrepareMachine(machine);
        machine.AddFile(cafe, "x");
        RegisterEntry(machine, "\"C:\\Program Files\\Acme\\setup.exe\" Acme App");
        machine.AddFile(kLog, c.log);
        const auto before = machine.Snapshot();
        UninstallRequest request = Request();
        request.codePages = c.pages;
        RecordingObserver observer;
        const UninstallResult result = RunUninstall(request, machine, observer);

        EXPECT_EQ(machine.FileExists(cafe), !c.removed);
        if (c.removed) continue;
        EXPECT_EQ(machine.Snapshot(), before);
        ASSERT_EQ(result.notRemoved.size(), 1u);
        EXPECT_EQ(result.notRemoved[0].path, kLog);
        EXPECT_EQ(result.notRemoved[0].why,
                  "Cannot read " + std::string(kLog) +
                      ": its text is not valid in code page 65001, or holds a character that this program's code "
                      "page 1251 cannot hold.");
    }
}

// An older log has no [Created]: values go, a logged key only when it is
// left empty, and nothing the log does not name.
TEST(UninstallRun, OlderLogRemovesValuesAndOnlyEmptiedLoggedKeys) {
    FakeUninstallMachine machine;
    PrepareMachine(machine);
    const auto hklm = RegistryRoot::LocalMachine, hkcu = RegistryRoot::CurrentUser;
    machine.SetIni("C:\\Windows\\acme.ini", "Options", "Path", "C:\\Program Files\\Acme");
    machine.SetIni("C:\\Windows\\acme.ini", "Mine", "Colour", "red");
    machine.SetIni("C:\\Windows\\win.ini", "Acme", "Installed", "1");
    // Dir is the only value in this key, so the key empties and goes. Under HKEY_CURRENT_USER the
    // Font value keeps App alive after Lang is removed.
    machine.SetRegistry(hklm, "Software\\Acme\\App", "Dir", "C:\\Program Files\\Acme");
    machine.SetRegistry(hkcu, "Software\\Acme\\App", "Lang", "en");
    machine.SetRegistry(hkcu, "Software\\Acme\\App", "Font", "big");  // written by the program itself
    machine.AddKey(hkcu, "Acme");  // empty, but a first-level key
    machine.AddFolder(std::string(kPrograms) + "Acme\\Tools");
    machine.AddFile("C:\\Program Files\\Acme\\app.exe", "x");
    // Naming C:\Windows\acme.ini under [Files] is what lets the run remove the Path value there.
    // The Registry keys do the same for registry values.
    machine.AddFile(kLog, LogText({{"Files", {"C:\\Program Files\\Acme\\app.exe", "C:\\Windows\\acme.ini"}},
                                   // a group logged outermost first still goes whole
                                   {"Folder", {kPrograms, "C:\\Windows\\System", "C:\\", std::string(kPrograms) + "Acme",
                                               std::string(kPrograms) + "Acme\\Tools"}},
                                   {"Registry", {"HKEY_LOCAL_MACHINE\\Software\\Acme\\App",
                                                 "HKEY_CURRENT_USER\\Software\\Acme\\App", "HKEY_CURRENT_USER\\Acme"}}}));
    UninstallRequest request = Request();
    // The request names this value but [Registry] does not name its key, so the log has the last
    // word and Dir stays.
    request.iniRegEntries.push_back("HKEY_LOCAL_MACHINE\\Software\\Other,Tool,Dir,x");  // not in the log

    RecordingObserver observer;
    const UninstallResult result = RunUninstall(request, machine, observer);

    // Keys, folders and values that are left on purpose do not count against completeness.
    EXPECT_TRUE(result.Complete()) << UninstallSummary(result);
    EXPECT_FALSE(machine.RegistryKeyExists(hklm, "Software\\Acme\\App"));
    EXPECT_TRUE(machine.RegistryKeyExists(hklm, "Software\\Acme"));  // not logged
    EXPECT_TRUE(machine.RegistryKeyExists(hkcu, "Acme"));
    EXPECT_EQ(machine.ReadRegistryValue(hklm, "Software\\Other\\Tool", "Dir").text, "C:\\Other");
    // Empty, logged, but the machine's own.
    EXPECT_TRUE(machine.FolderExists(kPrograms));
    EXPECT_FALSE(machine.FolderExists(std::string(kPrograms) + "Acme"));
    EXPECT_TRUE(machine.FolderExists("C:\\Windows\\System\\"));
    // ValueMissing tells a removed value from a removed key: App itself must still be there for
    // Font.
    EXPECT_EQ(machine.ReadRegistryValue(hkcu, "Software\\Acme\\App", "Lang").kind,
              setup::RegistryValue::Kind::ValueMissing);
    EXPECT_EQ(machine.ReadRegistryValue(hkcu, "Software\\Acme\\App", "Font").text, "big");
    // acme.ini is no [Created] file: it stays with what others wrote; win.ini
    // is not in [Files], so its value was never written by this product.
    EXPECT_EQ(machine.Installer().ReadIniValue("C:\\Windows\\acme.ini", "Mine", "Colour"), "red");
    EXPECT_EQ(machine.Installer().ReadIniValue("C:\\Windows\\acme.ini", "Options", "Path"), std::nullopt);
    EXPECT_EQ(machine.Installer().ReadIniValue("C:\\Windows\\win.ini", "Acme", "Installed"), "1");
}

TEST(UninstallRun, OnlyTheEntryOfThisInstallationIsRemoved) {
    struct Case {
        const char* name;
        std::optional<std::string> uninstallString;
        bool removed;
    };
    // The path inside the quotes decides, without regard to case. The same title with
    // C:\Other\Acme\setup.exe belongs to another installation, even though both would use the same
    // key in the list.
    const std::vector<Case> cases = {
        {"this folder, other case", "\"c:\\program files\\acme\\setup.exe\" Acme App", true},
        {"another installation", "\"C:\\Other\\Acme\\setup.exe\" Acme App", false},
        {"no entry", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUninstallMachine machine;
        PrepareMachine(machine);
        machine.AddFile("C:\\Program Files\\Acme\\app.exe", "x");
        machine.AddFile(kLog, LogText({{"Files", {"C:\\Program Files\\Acme\\app.exe"}}}));
        if (c.uninstallString) RegisterEntry(machine, *c.uninstallString);

        RecordingObserver observer;
        const UninstallResult result = RunUninstall(Request(), machine, observer);

        EXPECT_EQ(result.entryRemoved, c.removed);
        // The key may be there afterwards only if the case registered one and the run was meant to
        // leave it. Without an entry both sides are false.
        EXPECT_EQ(machine.RegistryKeyExists(RegistryRoot::LocalMachine, kUninstallKey),
                  c.uninstallString && !c.removed);
        // An entry that is missing or left to its owner is no failure, so all three cases end
        // complete.
        EXPECT_TRUE(result.Complete());
        EXPECT_TRUE(result.folderRemoved);
    }
}

TEST(UninstallRun, FailedRemovalsAreListedAndTheLogStaysForASecondRun) {
    FakeUninstallMachine machine;
    PrepareMachine(machine);
    Install(machine);
    const std::string app = std::string(kFolder) + "app.exe";
    // Failures are set by full path for a file and by key for the registry. The summary then lists
    // the value Dir in that key, since the value is what could not be removed.
    machine.failRemove.insert(app);
    machine.failRemove.insert("HKEY_LOCAL_MACHINE\\Software\\Acme\\App");

    RecordingObserver observer({SystemFileAnswer::All});
    const UninstallResult first = RunUninstall(Request(), machine, observer);

    EXPECT_FALSE(first.Complete());
    // The whole text is compared, so it also proves that nothing else failed or was kept: the file
    // comes first, then the registry value, each with its reason in brackets.
    EXPECT_EQ(UninstallSummary(first), "Some items could not be removed:\r\n" + app +
                                           " (Access is denied.)\r\nHKEY_LOCAL_MACHINE\\Software\\Acme\\App Dir "
                                           "(Access is denied.)" + kRunAgain);
    EXPECT_TRUE(machine.FileExists(kLog));
    EXPECT_FALSE(first.folderRemoved);
    // Failed items count as handled, so the progress still reaches its end.
    EXPECT_EQ(observer.lastPosition, observer.lastMaximum);
    // The way back stays: the program, its configuration and the entry of
    // Windows' list, so the second run can be started as the first was.
    for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"})
        EXPECT_TRUE(machine.FileExists(std::string(kFolder) + own)) << own;
    EXPECT_FALSE(first.entryRemoved);

    // From here on nothing fails, and the second run works from the log that the first one left.
    machine.failRemove.clear();
    // No answers are needed, as acme.dll went in the first run. The new observer also starts again
    // with lastPosition at 0.
    RecordingObserver again;
    const UninstallResult second = RunUninstall(Request(), machine, again);
    EXPECT_TRUE(second.Complete()) << UninstallSummary(second);
    EXPECT_TRUE(second.entryRemoved);
    EXPECT_FALSE(machine.FolderExists(kFolder));
    // This key was not there before the installation, so it goes with the product. In the
    // older-log test it stays, because that log does not name it.
    EXPECT_FALSE(machine.RegistryKeyExists(RegistryRoot::LocalMachine, "Software\\Acme"));
}

}  // namespace
}  // namespace pellmark::install

namespace pellmark::install {
namespace {

// An entry without digests: the log may have been changed, so files below
// the installation folder and the shortcuts go, while the files it names
// elsewhere (the product's own system file too), the INI and registry
// values and the folders outside stay, each passed over with the reason.
TEST(UninstallRun, WithoutADigestOnlyTheFolderAndTheShortcutsGo) {
    class SkipRecorder : public RecordingObserver {
    public:
        void Skipped(const std::string& key, const std::string& why) override { skipped.push_back(key + ": " + why); }
        std::vector<std::string> skipped;
    };
    const std::string kernel = "C:\\Windows\\System32\\kernel32.dll";
    const std::string letter = "C:\\Users\\u\\Documents\\letter.doc";
    const std::string ini = "C:\\Windows\\win.ini";
    FakeUninstallMachine machine;
    PrepareMachine(machine);
    Install(machine);
    machine.AddFile(kernel, "system");
    machine.AddFile(letter, "mine");
    machine.AddFolder("C:\\Users\\u\\Music\\");
    // Lines added to the sections the log has (a second section of a name
    // would not be read).
    std::string forged = *machine.ReadTextFile(kLog);
    forged.insert(forged.find("[Files]\r\n") + 9, kernel + "=\r\n" + letter + "=\r\n" + ini + "=\r\n");
    forged.insert(forged.find("[Created]\r\n") + 11, "C:\\Users\\u\\Music\\=\r\n");
    machine.AddFile(kLog, forged);
    const auto installed = machine.Snapshot(kWork);

    SkipRecorder observer;
    UninstallRequest request = Request();
    request.onlyInsideFolder = true;
    const UninstallResult result = RunUninstall(request, machine, observer);

    EXPECT_TRUE(result.Complete()) << UninstallSummary(result);
    EXPECT_EQ(observer.asked, std::vector<std::string>{}) << "no system file is asked about";
    const std::string folder = kFolder;
    for (const std::string& gone : {folder + "app.exe", folder + "data\\info.txt", folder + "setup.exe",
                                    std::string(kPrograms) + "Acme\\Tools\\Acme App.lnk",
                                    std::string("C:\\Users\\u\\Desktop\\Acme App.lnk"), kLog})
        EXPECT_FALSE(machine.FileExists(gone)) << gone;
    EXPECT_FALSE(machine.FolderExists(std::string(kPrograms) + "Acme\\"));
    const std::string why = "kept, as the uninstall entry holds no digest of the log: only what lies in the "
                            "installation folder goes";
    for (const std::string& kept : {kernel, letter, std::string("C:\\Windows\\System\\acme.dll")}) {
        EXPECT_TRUE(machine.FileExists(kept)) << kept;
        const auto& skipped = observer.skipped;
        EXPECT_NE(std::find(skipped.begin(), skipped.end(), kept + ": " + why), skipped.end()) << kept;
    }
    EXPECT_TRUE(machine.FolderExists("C:\\Users\\u\\Music\\"));
    EXPECT_EQ(machine.Content(letter), "mine");
    // Every INI and registry value stays, and says so.
    const auto now = machine.Snapshot(kWork);
    for (const std::string& line : installed) {
        if (line.rfind("file ", 0) != 0 &&
            (line.find("[Options]") != std::string::npos || line.find("[Acme]") != std::string::npos ||
             line.find("Software\\Acme") != std::string::npos)) {
            EXPECT_NE(std::find(now.begin(), now.end(), line), now.end()) << line;
        }
    }
    for (const char* value : {"C:\\Windows\\win.ini [Acme] Installed", "HKEY_LOCAL_MACHINE\\Software\\Acme\\App Dir"})
        EXPECT_NE(std::find(observer.skipped.begin(), observer.skipped.end(), value + (": " + why)),
                  observer.skipped.end())
            << value;
}

// ---- What was there before the installation comes back ---------------------------------------

const std::string kAppExe = std::string(kFolder) + "app.exe";
const std::string kAcmeDll = "C:\\Windows\\System\\acme.dll";
const std::string kKeptApp = std::string(kFolder) + kKeptFolderName + "\\app.exe";
constexpr uint32_t kRegistryExpandString = 2;  // REG_EXPAND_SZ

RegistryData Dword(uint32_t number) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
    return {kRegistryDword, bytes};
}

// The user's own files at two payload paths and values the product's
// entries write over: an INI value, a REG_EXPAND_SZ where the product
// writes a string, a REG_DWORD where it writes a string, a REG_SZ. What
// win.ini [Acme] gets is the product's own.
void PrepareEarlierState(FakeUninstallMachine& machine) {
    PrepareMachine(machine);
    machine.AddFile(kAppExe, "my own app");
    machine.AddFile(kAcmeDll, "my own library");
    machine.SetIni("C:\\Windows\\acme.ini", "Options", "Path", "C:\\Old");
    machine.SetRegistryData(RegistryRoot::LocalMachine, "Software\\Acme\\App", "Dir",
                            {kRegistryExpandString, std::string("%ProgramFiles%\\Old\0", 19)});
    machine.SetRegistryData(RegistryRoot::CurrentUser, "Software\\Acme\\App", "Lang", Dword(7));
    machine.SetRegistry(RegistryRoot::CurrentUser, "Software\\Acme\\App", "Name", "Mine");
}

InstallRequest EarlierStateRequest() {
    InstallRequest request = RichRequest();
    request.iniRegEntries.push_back("HKEY_CURRENT_USER\\Software\\Acme,App,Name,Acme");
    return request;
}

UninstallRequest EarlierStateRemoval() {
    UninstallRequest removal = Request();
    removal.iniRegEntries = EarlierStateRequest().iniRegEntries;
    return removal;
}

void InstallOver(FakeUninstallMachine& machine, const InstallRequest& request) {
    InstallObserver quiet;
    const InstallStart start = PrepareInstallation(request, machine.Installer());
    ASSERT_EQ(start.problem, InstallStart::Problem::None) << start.message;
    const InstallResult result = RunInstallation(request, start, machine.Installer(), quiet);
    ASSERT_FALSE(result.fatalError) << *result.fatalError;
    ASSERT_TRUE(result.failedFiles.empty());
}

bool Lists(const std::vector<FailedItem>& items, const std::string& path) {
    return std::any_of(items.begin(), items.end(), [&](const FailedItem& item) { return item.path == path; });
}

// Installed once, or re-installed with another version of app.exe: the
// uninstall gives back the user's files and values whole, types and all,
// and the installation's own values go.
TEST(UninstallRun, WhatWasThereBeforeComesBackWhole) {
    for (const bool reinstalled : {false, true}) {
        SCOPED_TRACE(reinstalled ? "re-installed" : "installed once");
        FakeUninstallMachine machine;
        PrepareEarlierState(machine);
        const auto before = machine.Snapshot(kWork);
        InstallOver(machine, EarlierStateRequest());
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(machine.Content(kAppExe), "app program");
        EXPECT_EQ(machine.Content(kKeptApp), "my own app");
        if (reinstalled) {
            machine.AddFile(std::string(kWork) + "build\\app.exe", "app program, version 2");
            InstallOver(machine, EarlierStateRequest());
            if (::testing::Test::HasFatalFailure()) return;
            EXPECT_EQ(machine.Content(kAppExe), "app program, version 2");
        }

        RecordingObserver observer({SystemFileAnswer::All});
        const UninstallResult result = RunUninstall(EarlierStateRemoval(), machine, observer);

        EXPECT_TRUE(result.Complete()) << UninstallSummary(result);
        EXPECT_TRUE(result.leftInPlace.empty()) << UninstallSummary(result);
        EXPECT_EQ(UninstallSummary(result), kAllRemoved);
        EXPECT_EQ(machine.Snapshot(kWork), before);
        EXPECT_TRUE(observer.asked.empty()) << "putting back a file asks nothing";
    }
}

// Changed after the installation: the user's file and the kept copy both
// stay, and so does a value set anew; the summary says so. The rest goes
// back as usual, and the uninstaller still goes: nothing is left to do.
TEST(UninstallRun, WhatWasChangedSinceTheInstallationStaysWithTheKeptCopy) {
    FakeUninstallMachine machine;
    PrepareEarlierState(machine);
    InstallOver(machine, EarlierStateRequest());
    if (::testing::Test::HasFatalFailure()) return;
    machine.AddFile(kAppExe, "app program, edited by the user");
    machine.SetRegistry(RegistryRoot::LocalMachine, "Software\\Acme\\App", "Dir", "D:\\Moved");
    machine.SetIni("C:\\Windows\\acme.ini", "Options", "Path", "D:\\Elsewhere");

    RecordingObserver observer({SystemFileAnswer::All});
    const UninstallResult result = RunUninstall(EarlierStateRemoval(), machine, observer);

    EXPECT_TRUE(result.Complete()) << UninstallSummary(result);
    EXPECT_TRUE(result.entryRemoved);
    EXPECT_EQ(machine.Content(kAppExe), "app program, edited by the user");
    EXPECT_EQ(machine.Content(kKeptApp), "my own app");
    EXPECT_EQ(machine.ReadRegistryValue(RegistryRoot::LocalMachine, "Software\\Acme\\App", "Dir").text, "D:\\Moved");
    EXPECT_EQ(machine.ReadIniValue("C:\\Windows\\acme.ini", "Options", "Path"), "D:\\Elsewhere");
    EXPECT_EQ(machine.Content(kAcmeDll), "my own library");  // unchanged: back
    EXPECT_EQ(machine.ReadRegistryData(RegistryRoot::CurrentUser, "Software\\Acme\\App", "Lang"), Dword(7));
    for (const std::string& what : {kAppExe, std::string("HKEY_LOCAL_MACHINE\\Software\\Acme\\App Dir"),
                                    std::string("C:\\Windows\\acme.ini [Options] Path")})
        EXPECT_TRUE(Lists(result.leftInPlace, what)) << what;
    const std::string summary = UninstallSummary(result);
    EXPECT_EQ(summary.rfind("All Files,Folders and Icons Removed, except what was kept so that nothing is lost:", 0),
              0u)
        << summary;
    EXPECT_NE(summary.find(kAppExe + " (kept: changed since the installation; the earlier file is kept as " +
                           kKeptApp + ")"),
              std::string::npos)
        << summary;
}

// A kept copy that someone changed after the installation is never put
// back, and one that is gone cannot be: the installed file goes as any
// other, whatever is left of the copy stays, and the summary says so. The
// uninstall is complete all the same: a second run would find the same.
TEST(UninstallRun, AKeptCopyChangedByAnotherOrGoneIsNotPutBack) {
    for (const bool forged : {true, false}) {
        SCOPED_TRACE(forged ? "changed" : "gone");
        FakeUninstallMachine machine;
        PrepareEarlierState(machine);
        InstallOver(machine, EarlierStateRequest());
        if (::testing::Test::HasFatalFailure()) return;
        if (forged)
            machine.AddFile(kKeptApp, "forged");
        else
            machine.RemoveFile(kKeptApp);

        RecordingObserver observer({SystemFileAnswer::All});
        const UninstallResult result = RunUninstall(EarlierStateRemoval(), machine, observer);

        EXPECT_TRUE(result.Complete()) << UninstallSummary(result);
        EXPECT_TRUE(result.entryRemoved);
        EXPECT_FALSE(machine.FileExists(kAppExe));
        EXPECT_EQ(machine.Content(kKeptApp), forged ? std::optional<std::string>("forged") : std::nullopt);
        EXPECT_TRUE(Lists(result.leftInPlace, kKeptApp)) << UninstallSummary(result);
        EXPECT_EQ(machine.Content(kAcmeDll), "my own library");
    }
}

// A file or value the same product put there in an earlier installation is
// no earlier state: a re-install replaces it and keeps nothing, and the
// uninstall removes it as the product's.
TEST(UninstallRun, AReinstallKeepsNothingOfTheProductsOwn) {
    FakeUninstallMachine machine;
    PrepareMachine(machine);
    const auto before = machine.Snapshot(kWork);
    InstallOver(machine, RichRequest());
    if (::testing::Test::HasFatalFailure()) return;
    InstallOver(machine, RichRequest());
    if (::testing::Test::HasFatalFailure()) return;

    EXPECT_FALSE(machine.FolderExists(std::string(kFolder) + kKeptFolderName));
    const UninstallLog log = UninstallLog::Parse(machine.Content(kLog).value_or(""));
    EXPECT_TRUE(log.KeptFiles().empty());
    for (const WrittenValue& value : log.WrittenValues()) EXPECT_FALSE(value.before) << value.name;

    RecordingObserver observer({SystemFileAnswer::All});
    const UninstallResult result = RunUninstall(Request(), machine, observer);
    EXPECT_TRUE(result.Complete()) << UninstallSummary(result);
    EXPECT_EQ(machine.Snapshot(kWork), before);
}

}  // namespace
}  // namespace pellmark::install

namespace pellmark::install {
namespace {

// An entry without digests: the log may have been changed, so files below
// the installation folder and the shortcuts go, while the files it names
// elsewhere (the product's own system file too), the INI and registry
// values and the folders outside stay, each passed over with the reason.
}  // namespace
}  // namespace pellmark::install
