#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/install/backup_store.h"
#include "engine/install/free_space.h"
#include "engine/install/install_run.h"
#include "engine/install/rollback.h"
#include "tests/native/install/fake_machine.h"

namespace pellmark::install {
namespace {

using setup::RegistryRoot;
using testing::FakeMachine;
using Lines = std::vector<std::string>;

constexpr const char* kWindows = "C:\\Windows";
constexpr const char* kWork = "C:\\Temp\\work\\";
constexpr const char* kFolder = "C:\\Program Files\\Acme\\";
constexpr const char* kTitle = "Acme App";
// Ends in the same text as kTitle. The two must be changed together, or the checks would read a
// key the installation does not write.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Acme App";
const std::string kLog = std::string(kFolder) + "uninstaller.cfg";
const std::string kAppExe = std::string(kFolder) + "app.exe";
const std::string kLastTxt = std::string(kFolder) + "last.txt";

RegistryData Dword(uint32_t value) {
    // Lowest byte first, the way Windows stores a DWORD: 7 becomes the bytes 07 00 00 00, and
    // 0x1234 would become 34 12 00 00.
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return {kRegistryDword, bytes};
}

// Watches the run or the undo like the install page, and asks to stop when
// told: after so many files, or at the n-th time it is asked.
class PageObserver : public InstallObserver {
public:
    void PhaseText(const std::string& text) override { phases.push_back(text); }
    void FileText(const std::string& text) override {
        fileTexts.push_back(text);
        // Counts only the texts that begin with "Installing : ", so the "Undoing : " lines of a
        // rollback never trigger cancelAfterFiles.
        if (text.rfind("Installing : ", 0) == 0) ++filesStarted;
    }
    void Progress(size_t position, size_t maximum) override {
        // Checked at each call: the position may stand still but not go back, and it may not pass
        // the maximum. One observer therefore serves one phase only, which is why the tests make a
        // new one for the undo.
        EXPECT_GE(position, lastPosition);
        EXPECT_LE(position, maximum);
        lastPosition = position;
        lastMaximum = maximum;
    }
    void Recorded(const JournalEntry& entry) override {
        // Only remembers that the button was pressed. The run learns of it at its next
        // CancelRequested, after the change has been recorded and can be undone.
        if (!cancelAfterValue.empty() && entry.name == cancelAfterValue) cancelPressed = true;
    }
    bool CancelRequested() override {
        // Counted before the answer is worked out, so the first question is number 1 and
        // cancelAtAsk = 1 stops the run there.
        ++asked;
        return cancelPressed || (cancelAfterFiles && filesStarted >= cancelAfterFiles) ||
               (cancelAtAsk && asked == cancelAtAsk);
    }
    // Zero switches either trigger off.
    size_t cancelAfterFiles = 0, cancelAtAsk = 0;
    std::string cancelAfterValue;  // "&Cancel" pressed once this value is written
    bool cancelPressed = false;
    size_t filesStarted = 0, asked = 0;
    Lines phases, fileTexts;
    size_t lastPosition = 0, lastMaximum = 0;
};

// A machine with something of everything an installation replaces: a
// system file, a shortcut, INI and registry values of a string and a number,
// and optionally an earlier installation of the same product (its log, a
// file, its uninstall entry with a number value).
void PrepareMachine(FakeMachine& machine, bool earlierInstallation) {
    for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"})
        machine.AddFile(std::string(kWork) + own, std::string("own ") + own);
    const std::string build = std::string(kWork) + "build\\";
    for (const char* name : {"app.exe", "tool.dll", "data\\info.txt", "readme.txt", "last.txt"})
        machine.AddFile(build + name, std::string("new ") + name);
    machine.AddFolder("C:\\Program Files");
    machine.AddFolder("C:\\Users\\u\\Start Menu\\Programs");
    machine.AddFile("C:\\Windows\\System\\tool.dll", "old tool");
    machine.AddFile("C:\\Users\\u\\Desktop\\Acme App.lnk", "a link the user made");
    machine.SetIni("C:\\Windows\\win.ini", "Desktop", "Wallpaper", "clouds.bmp");
    machine.SetIni("C:\\Windows\\win.ini", "Acme", "Installed", "0");
    machine.SetRegistry(RegistryRoot::LocalMachine, "Software\\Acme\\App", "Dir", "C:\\Old");
    machine.SetRegistryData(RegistryRoot::CurrentUser, "Software\\Tool", "Level", Dword(7));
    machine.SetRegistry(RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\currentversion\\uninstall", "",
                        "");
    if (!earlierInstallation) return;
    machine.AddFile(kLog, "[Files]\r\nC:\\Program Files\\Acme\\app.exe=\r\n[Name]\r\nTitle=Acme App\r\n");
    machine.AddFile(kAppExe, "old app");
    machine.SetRegistry(RegistryRoot::LocalMachine, kUninstallKey, "DisplayName", kTitle);
    // The older, unquoted form of the command: the run replaces it, the undo puts it back.
    machine.SetRegistry(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString",
                        "C:\\Program Files\\Acme\\setup.exe Acme App");
    machine.SetRegistryData(RegistryRoot::LocalMachine, kUninstallKey, "EstimatedSize", Dword(3));
}

InstallRequest Request() {
    InstallRequest request;
    // Given without the trailing backslash, while kFolder has one and the journal paths in the
    // tests below end in one.
    request.installFolder = "C:\\Program Files\\Acme";
    request.windowsDir = kWindows;
    request.workDir = kWork;
    request.title = kTitle;
    request.shell = {"C:\\Users\\u\\Desktop\\", "C:\\Users\\u\\Start Menu\\Programs\\", "C:\\Users\\u\\Start Menu\\",
                     QuickLaunchFolder(kWindows)};
    // The lines name the files under C:\build, while PrepareMachine puts their contents below the
    // work folder. tool.dll goes to the Windows system folder, the others to the installation
    // folder, and the line with logs adds a folder without a file. last.txt must stay last,
    // because one undo case uses it as the last file to fail.
    request.fileListLines = {
        "Installation Directory,C:\\build\\app.exe",
        "System,C:\\build\\tool.dll",
        "Installation Directory,data,C:\\build\\data\\info.txt",
        "Installation Directory,logs,C:\\",
        "Installation Directory,C:\\build\\readme.txt",
        "Installation Directory,C:\\build\\last.txt",
    };
    request.desktop = {setup::ParseDesktopEntry(
        "Acme App,<InstallDir>\\app.exe,X,X,,C:\\build\\app.exe,Acme\\Tools,C:\\build\\app.ico")};
    ShortcutChoice choice;
    choice.startMenu = choice.desktop = true;
    request.shortcutChoices = {choice};
    // Covers a new INI file, an INI value and two registry values that are overwritten, and a key
    // that has to be created. Nothing of HKEY_CURRENT_USER\Software\Acme exists before, so the
    // last line creates three nested keys. Its value Lang must stay last for the cases that fail
    // or cancel there.
    request.iniRegEntries = {
        "acme.ini,Options,Path,C:\\Program Files\\Acme",
        "win.ini,Acme,Installed,1",
        "HKEY_LOCAL_MACHINE\\Software\\Acme,App,Dir,C:\\Program Files\\Acme",
        "HKEY_CURRENT_USER\\Software,Tool,Level,high",
        "HKEY_CURRENT_USER\\Software\\Acme\\Fresh,App,Lang,en",
    };
    request.payloadBytes = 1000;
    return request;
}

// Lines only one of the snapshots has: "- " before, "+ " after. A snapshot
// is sorted within each kind of thing only, so each is sorted whole here.
Lines Differences(Lines before, Lines after) {
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    Lines differences;
    for (const auto& line : before)
        if (!std::binary_search(after.begin(), after.end(), line)) differences.push_back("- " + line);
    for (const auto& line : after)
        if (!std::binary_search(before.begin(), before.end(), line)) differences.push_back("+ " + line);
    return differences;
}

Lines NotUndone(const RollbackResult& result) {
    // Turns each item into "path (reason)", so a failing comparison prints what was left and why.
    Lines items;
    for (const auto& item : result.notUndone) items.push_back(item.path + " (" + item.why + ")");
    return items;
}

// An installation that went wrong late or was stopped, undone: the machine
// is as before it, the work folder aside (setup deletes it with the copies).
struct UndoCase {
    const char* name;
    std::function<void(FakeMachine&, PageObserver&)> arrange;  // after "&Install"
    // What the run itself must report before anything is undone. registered tells whether the
    // uninstall entry was written: it is false only for the cancelled cases, since a run that ends
    // with an error still registers the product.
    bool fatal, cancelled, failedFiles, registered;
};

// A file that cannot be written is listed and the run goes on, while a registry value or a
// shortcut that cannot be written ends it with a fatal error. The last case has no error at all
// and is undone only because the user wants it.
const UndoCase kUndoCases[] = {
    {"the last payload file cannot be written",
     [](FakeMachine& m, PageObserver&) { m.failCopyTo.insert(kLastTxt); }, false, false, true, true},
    {"the last registry value cannot be written",
     [](FakeMachine& m, PageObserver&) { m.failRegistry.insert("HKEY_CURRENT_USER\\Software\\Acme\\Fresh\\App"); },
     true, false, false, true},
    {"the shortcut cannot be saved",
     [](FakeMachine& m, PageObserver&) { m.failShortcuts.insert("C:\\Users\\u\\Desktop\\Acme App.lnk"); }, true,
     false, false, true},
    {"cancelled after half the files", [](FakeMachine&, PageObserver& o) { o.cancelAfterFiles = 4; }, false, true,
     false, false},
    {"cancelled while the last value is written",
     [](FakeMachine&, PageObserver& o) { o.cancelAfterValue = "Lang"; }, false, true, false, false},
    {"a file in use, then undone by choice", [](FakeMachine& m, PageObserver&) { m.inUse.insert(
                                                  "C:\\Windows\\System\\tool.dll"); },
     false, false, false, true},
};

TEST(Rollback, AnInstallationUndoneLeavesTheMachineAsBefore) {
    // Each case runs twice, fresh and over an earlier installation, which makes twelve runs, each
    // on a machine of its own.
    for (const bool earlier : {false, true}) {
        for (const UndoCase& c : kUndoCases) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? ", over an earlier installation" : ", fresh"));
            FakeMachine machine;
            PrepareMachine(machine, earlier);
            // Taken before PrepareInstallation, so whatever that call may change on the machine
            // has to be undone too.
            const Lines before = machine.Snapshot(kWork);
            const InstallRequest request = Request();
            const InstallStart start = PrepareInstallation(request, machine);
            ASSERT_EQ(start.problem, InstallStart::Problem::None) << start.message;
            PageObserver page;
            // Comes after PrepareInstallation has succeeded, so the arranged failure or cancel
            // meets the run and not the checks before it.
            c.arrange(machine, page);
            const InstallResult result = RunInstallation(request, start, machine, page);

            EXPECT_EQ(result.fatalError.has_value(), c.fatal);
            EXPECT_EQ(result.cancelled, c.cancelled);
            EXPECT_EQ(!result.failedFiles.empty(), c.failedFiles);
            // InstallLocation is asked for because the earlier installation has an uninstall entry
            // without that value. If it is there, this run wrote it.
            EXPECT_EQ(machine.ReadRegistryValue(RegistryRoot::LocalMachine, kUninstallKey, "InstallLocation").kind ==
                          setup::RegistryValue::Kind::String,
                      c.registered);
            if (c.cancelled) {
                EXPECT_TRUE(std::find(page.phases.begin(), page.phases.end(), "Finished") == page.phases.end());
            }
            // Without this check a run that did nothing, followed by an undo that did nothing,
            // would pass.
            ASSERT_NE(Differences(before, machine.Snapshot(kWork)), Lines{}) << "the run changed nothing";

            // Restoring writes to the same places that were made to fail, so the failures are
            // lifted first. inUse stays set: the undo has to manage while the file is still held.
            machine.failCopyTo.clear();
            machine.failRegistry.clear();
            machine.failShortcuts.clear();
            PageObserver undo;
            const RollbackResult undone = RollBackInstallation(result.journal, machine, undo);
            EXPECT_EQ(NotUndone(undone), Lines{});
            EXPECT_TRUE(undone.Complete());
            EXPECT_EQ(Differences(before, machine.Snapshot(kWork)), Lines{});
            // One step and one line of text for each journal entry, with the bar at its end when
            // the undo is done.
            EXPECT_EQ(undo.lastMaximum, result.journal.size());
            EXPECT_EQ(undo.lastPosition, undo.lastMaximum);
            EXPECT_EQ(undo.phases, Lines{"Undoing the installation"});
            EXPECT_EQ(undo.fileTexts.size(), result.journal.size());
        }
    }
}

// Whenever "&Cancel" is answered, the run stops there with no uninstall
// entry, and the undo leaves the machine as before.
TEST(Rollback, ACancelAtAnyQuestionIsUndoneWhole) {
    const InstallRequest request = Request();
    size_t questions = 0;
    {
        // A run without a cancel, made only to learn how often the page is asked. The loop below
        // then stops a new run at each of these questions in turn.
        FakeMachine machine;
        PrepareMachine(machine, true);
        PageObserver page;
        RunInstallation(request, PrepareInstallation(request, machine), machine, page);
        questions = page.asked;
    }
    // Guards the loop: with no questions it would not run once, and the test would pass without
    // having checked anything.
    ASSERT_GT(questions, 10u);
    for (size_t at = 1; at <= questions; ++at) {
        SCOPED_TRACE("cancelled at question " + std::to_string(at));
        FakeMachine machine;
        PrepareMachine(machine, true);
        const Lines before = machine.Snapshot(kWork);
        PageObserver page;
        page.cancelAtAsk = at;
        const InstallResult result = RunInstallation(request, PrepareInstallation(request, machine), machine, page);
        EXPECT_TRUE(result.cancelled);
        // After a yes the run must not ask again. A higher count would mean that it went on
        // working past the cancel.
        EXPECT_EQ(page.asked, at) << "asked again after the cancel";
        // The key itself is there from the earlier installation, so it is the value that must be
        // missing.
        EXPECT_EQ(machine.ReadRegistryValue(RegistryRoot::LocalMachine, kUninstallKey, "InstallLocation").kind,
                  setup::RegistryValue::Kind::ValueMissing);
        PageObserver undo;
        EXPECT_TRUE(RollBackInstallation(result.journal, machine, undo).Complete());
        EXPECT_EQ(Differences(before, machine.Snapshot(kWork)), Lines{});
    }
}

// "&Cancel" pressed while a long file is being copied: the copy stops there,
// leaves nothing of that file, the run is cancelled (not failed), and the
// undo leaves the machine as before. Fresh and over an earlier version.
TEST(Rollback, ACancelDuringALongCopyStopsItThere) {
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier installation" : "fresh");
        FakeMachine machine;
        PrepareMachine(machine, earlier);
        const Lines before = machine.Snapshot(kWork);
        const InstallRequest request = Request();
        const InstallStart start = PrepareInstallation(request, machine);
        ASSERT_EQ(start.problem, InstallStart::Problem::None) << start.message;
        PageObserver page;
        machine.longCopies.insert(kAppExe);
        machine.duringLongCopy = [&page] { page.cancelPressed = true; };
        const InstallResult result = RunInstallation(request, start, machine, page);

        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.fatalError.has_value());
        EXPECT_TRUE(result.failedFiles.empty());
        EXPECT_EQ(machine.Content(kAppExe), earlier ? std::optional<std::string>("old app") : std::nullopt);
        for (const JournalEntry& entry : result.journal) EXPECT_NE(entry.path, kAppExe) << "the copy was recorded";
        EXPECT_EQ(page.fileTexts, Lines{"Installing : app.exe"});  // nothing after it

        PageObserver undo;
        EXPECT_TRUE(RollBackInstallation(result.journal, machine, undo).Complete());
        EXPECT_EQ(Differences(before, machine.Snapshot(kWork)), Lines{});
    }
}

// A file there before the installation is kept for the uninstall beside the
// log: the undo of a cancelled or a whole run takes that copy and its folder
// away with the run's other changes, and the file is as it was.
TEST(Rollback, TheCopyKeptForTheUninstallGoesWithTheUndo) {
    const std::string kept = std::string(kFolder) + kKeptFolderName + "\\tool.dll";
    for (const size_t cancelAfterFiles : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(cancelAfterFiles ? "cancelled" : "whole run");
        FakeMachine machine;
        PrepareMachine(machine, false);
        const Lines before = machine.Snapshot(kWork);
        const InstallRequest request = Request();
        const InstallStart start = PrepareInstallation(request, machine);
        PageObserver page;
        page.cancelAfterFiles = cancelAfterFiles;
        const InstallResult result = RunInstallation(request, start, machine, page);
        ASSERT_EQ(result.cancelled, cancelAfterFiles != 0);
        ASSERT_EQ(machine.Content(kept), "old tool");

        PageObserver undo;
        EXPECT_TRUE(RollBackInstallation(result.journal, machine, undo).Complete());
        EXPECT_EQ(Differences(before, machine.Snapshot(kWork)), Lines{});
        EXPECT_EQ(machine.Content("C:\\Windows\\System\\tool.dll"), "old tool");
    }
}

TEST(Rollback, UndoSaysWhatItTakesBackNewestFirst) {
    FakeMachine machine;
    PrepareMachine(machine, false);
    const InstallRequest request = Request();
    const InstallStart start = PrepareInstallation(request, machine);
    PageObserver page;
    page.cancelAfterFiles = 2;  // the question after app.exe and tool.dll stops the run
    const InstallResult result = RunInstallation(request, start, machine, page);
    ASSERT_TRUE(result.cancelled);
    PageObserver undo;
    RollBackInstallation(result.journal, machine, undo);
    // tool.dll was there before: its copy kept for the uninstall goes too, and its folder.
    EXPECT_EQ(undo.fileTexts, (Lines{"Undoing : tool.dll", "Undoing : tool.dll", "Undoing : uninstaller.kept",
                                     "Undoing : app.exe", "Undoing : uninstaller.cfg", "Undoing : Acme"}));
}

TEST(Rollback, AStepThatFailsIsListedAndTheOthersAreStillDone) {
    FakeMachine machine;
    PrepareMachine(machine, false);
    const Lines before = machine.Snapshot(kWork);
    const InstallRequest request = Request();
    const InstallStart start = PrepareInstallation(request, machine);
    PageObserver page;
    const InstallResult result = RunInstallation(request, start, machine, page);
    // The message is streamed only when the assertion fails, and fatalError then holds a value, so
    // dereferencing it is valid.
    ASSERT_FALSE(result.fatalError) << *result.fatalError;

    // The program is held by something, and a value of the product's key is protected.
    machine.failRemovals = {kAppExe, "HKEY_CURRENT_USER\\Software\\Acme\\Fresh\\App"};
    PageObserver undo;
    const RollbackResult undone = RollBackInstallation(result.journal, machine, undo);
    // Two blocked removals lead to six entries, because a key or folder that still holds something
    // cannot go either. The value Lang keeps its key App, that keeps Fresh, and Fresh keeps Acme;
    // app.exe keeps the installation folder. The order is newest first, registry before files.
    EXPECT_EQ(NotUndone(undone),
              (Lines{"HKEY_CURRENT_USER\\Software\\Acme\\Fresh\\App Lang (Access is denied.)",
                     "HKEY_CURRENT_USER\\Software\\Acme\\Fresh\\App (Access is denied.)",
                     "HKEY_CURRENT_USER\\Software\\Acme\\Fresh (The directory is not empty.)",
                     "HKEY_CURRENT_USER\\Software\\Acme (The directory is not empty.)",
                     "C:\\Program Files\\Acme\\app.exe (Access is denied.)",
                     "C:\\Program Files\\Acme\\ (The directory is not empty.)"}));
    EXPECT_FALSE(undone.Complete());
    // Exactly what could not go is left; everything else is as before.
    EXPECT_EQ(Differences(before, machine.Snapshot(kWork)),
              (Lines{"+ file C:\\Program Files\\Acme\\app.exe = new app.exe", "+ folder C:\\Program Files\\Acme\\",
                     "+ key HKEY_CURRENT_USER\\Software\\Acme",
                     "+ key HKEY_CURRENT_USER\\Software\\Acme\\Fresh",
                     "+ key HKEY_CURRENT_USER\\Software\\Acme\\Fresh\\App",
                     "+ value HKEY_CURRENT_USER\\Software\\Acme\\Fresh\\App|Lang = 1:656e00"}));
    // Steps that fail count as well, so the bar still reaches its end.
    EXPECT_EQ(undo.lastPosition, result.journal.size());
}

// The journal alone decides: what it does not name stays, and a change
// whose earlier state was not kept is left as it is rather than guessed.
TEST(Rollback, NothingTheJournalDoesNotNameIsRemoved) {
    FakeMachine machine;
    machine.AddFile("C:\\App\\mine.txt", "the user's");
    machine.AddFile("C:\\App\\kept.txt", "overwritten, no copy");
    machine.SetRegistry(RegistryRoot::CurrentUser, "Software\\App", "Name", "overwritten");
    // Not named in the journal, so it has to stay, although it is empty and lies in a folder the
    // journal calls created.
    machine.AddFolder("C:\\App\\Empty");
    using Kind = JournalEntry::Kind;
    // Written by hand instead of by a run, so that entries can disagree with the machine. Fields
    // that are not set below keep their defaults.
    Journal journal(4);
    journal[0].kind = Kind::FolderCreated;
    journal[0].path = "C:\\App\\";
    journal[1].kind = Kind::FileWritten;
    journal[1].path = "C:\\App\\kept.txt";
    // Says that there was an earlier file but names no copy of it. Deleting the new file would
    // lose the only content left, so the undo has to leave it and report it.
    journal[1].existedBefore = true;
    journal[2].kind = Kind::RegistryValueWritten;
    journal[2].path = "Software\\App";
    journal[2].name = "Name";
    journal[2].existedBefore = true;
    // Claims that a file was removed which is in fact there. The undo must not touch its content
    // and, as the list below shows, does not report it either.
    journal[3].kind = Kind::FileRemoved;
    journal[3].path = "C:\\App\\mine.txt";
    const Lines before = machine.Snapshot();
    PageObserver undo;
    const RollbackResult undone = RollBackInstallation(journal, machine, undo);
    EXPECT_EQ(NotUndone(undone), (Lines{"HKEY_CURRENT_USER\\Software\\App Name (its earlier value was not kept)",
                                        "C:\\App\\kept.txt (no copy of the earlier file was kept)",
                                        "C:\\App\\ (The directory is not empty.)"}));
    // Compares the whole snapshot, with no folder left out, because the undo may change nothing at
    // all here.
    EXPECT_EQ(machine.Snapshot(), before);
}

// Another program holds the system file open: sharing it for reading (its
// earlier bytes are kept as for any file) or not at all (nothing can read
// it, and nothing needs to: it stays untouched until the restart).
struct HeldFileCase {
    const char* name;
    testing::NameSet FakeMachine::*hold;
};

const HeldFileCase kHeldFileCases[] = {
    {"shared for reading", &FakeMachine::inUse},
    {"shared with nobody", &FakeMachine::heldExclusively},
};

TEST(Rollback, AFileInUseIsReplacedAtRestartAndLoggedAsTheFileItBecomes) {
    for (const auto& c : kHeldFileCases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        PrepareMachine(machine, false);
        const std::string dll = "C:\\Windows\\System\\tool.dll";
        machine.AddFile(dll + ".pellmark-restart", "someone else's");  // the first name beside it is taken
        (machine.*c.hold).insert(dll);
        const Lines before = machine.Snapshot(kWork);
        const InstallRequest request = Request();
        const InstallStart start = PrepareInstallation(request, machine);
        PageObserver page;
        const InstallResult result = RunInstallation(request, start, machine, page);

        EXPECT_TRUE(result.failedFiles.empty()) << result.failedFiles[0].path << ": " << result.failedFiles[0].why;
        EXPECT_FALSE(result.fatalError);
        EXPECT_TRUE(result.restartNeeded);
        const std::string staged = dll + ".pellmark-restart1";
        using Rename = std::pair<std::string, std::string>;
        EXPECT_EQ(machine.PendingRenames(), (std::vector<Rename>{{staged, dll}}));
        EXPECT_EQ(machine.Content(staged), "new tool.dll");
        EXPECT_EQ(machine.Content(dll), "old tool");
        EXPECT_EQ(machine.Content(kAppExe), "new app.exe") << "the other files are installed";
        EXPECT_TRUE(result.log.Contains(LogSection::Files, dll));
        EXPECT_TRUE(result.log.Contains(LogSection::Files, staged)) << "an uninstall before the restart removes it";
        const auto entry = std::find_if(result.journal.begin(), result.journal.end(), [&](const JournalEntry& e) {
            return e.kind == JournalEntry::Kind::FileReplacedAtRestart;
        });
        ASSERT_NE(entry, result.journal.end());
        EXPECT_EQ(entry->path, dll);
        EXPECT_EQ(entry->staged, staged);
        EXPECT_TRUE(entry->existedBefore);
        EXPECT_EQ(entry->backup, "") << "the file is not replaced now: nothing to put back";
        // The size that counts is the new file's.
        size_t bytes = 0;
        for (const char* content : {"new app.exe", "new tool.dll", "new data\\info.txt", "new readme.txt",
                                    "new last.txt", "own setup.exe", "own install.cfg", "own finstall.cfg"})
            bytes += std::string(content).size();
        EXPECT_EQ(result.installedBytes, bytes);

        // Undone: the move at restart is called off and the new file goes;
        // the held original is never touched.
        PageObserver undo;
        const RollbackResult undone = RollBackInstallation(result.journal, machine, undo);
        EXPECT_EQ(NotUndone(undone), Lines{});
        EXPECT_TRUE(machine.PendingRenames().empty());
        EXPECT_FALSE(machine.FileExists(staged));
        EXPECT_EQ(machine.Content(dll), "old tool");
        EXPECT_EQ(machine.Content(dll + ".pellmark-restart"), "someone else's");
        EXPECT_EQ(Differences(before, machine.Snapshot(kWork)), Lines{});
    }
}

// Never reported installed when the replacement could not even be arranged:
// the file is listed, nothing of it is left beside the held one.
TEST(Rollback, AHeldFileWhoseReplacementCannotBeArrangedIsAFailure) {
    for (const auto& c : kHeldFileCases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        PrepareMachine(machine, false);
        const std::string dll = "C:\\Windows\\System\\tool.dll";
        (machine.*c.hold).insert(dll);
        machine.failRestartMoves.insert(dll);
        const InstallRequest request = Request();
        const InstallStart start = PrepareInstallation(request, machine);
        PageObserver page;
        const InstallResult result = RunInstallation(request, start, machine, page);
        EXPECT_FALSE(result.restartNeeded);
        ASSERT_EQ(result.failedFiles.size(), 1u);
        EXPECT_EQ(result.failedFiles[0].path, dll);
        EXPECT_TRUE(machine.PendingRenames().empty());
        EXPECT_FALSE(machine.FileExists(dll + ".pellmark-restart"));
        EXPECT_EQ(machine.Content(dll), "old tool");
        EXPECT_FALSE(result.log.Contains(LogSection::Files, dll));
    }
}

// A move at restart that cannot be called off is reported; the new file
// still goes, so the move finds nothing to put over the original.
TEST(Rollback, AMoveAtRestartThatCannotBeCalledOffIsListed) {
    FakeMachine machine;
    PrepareMachine(machine, false);
    const std::string dll = "C:\\Windows\\System\\tool.dll";
    machine.heldExclusively.insert(dll);
    machine.failRestartCancels.insert(dll + ".pellmark-restart");
    const InstallRequest request = Request();
    const InstallStart start = PrepareInstallation(request, machine);
    PageObserver page;
    const InstallResult result = RunInstallation(request, start, machine, page);
    ASSERT_TRUE(result.restartNeeded);
    PageObserver undo;
    const RollbackResult undone = RollBackInstallation(result.journal, machine, undo);
    EXPECT_EQ(NotUndone(undone), Lines{dll + ".pellmark-restart (Access is denied.)"});
    EXPECT_FALSE(machine.FileExists(dll + ".pellmark-restart"));
    EXPECT_EQ(machine.Content(dll), "old tool");
}

TEST(Rollback, ACopyThatFailsForAnyOtherReasonIsAFailureNotARestart) {
    FakeMachine machine;
    PrepareMachine(machine, false);
    // The same file as in the restart test, but refused through failCopyTo instead of inUse. Only
    // a file in use may be put off until the restart; otherwise a real failure would be hidden
    // behind a restart that does not cure it.
    machine.failCopyTo.insert("C:\\Windows\\System\\tool.dll");
    const InstallRequest request = Request();
    const InstallStart start = PrepareInstallation(request, machine);
    PageObserver page;
    const InstallResult result = RunInstallation(request, start, machine, page);
    EXPECT_FALSE(result.restartNeeded);
    EXPECT_TRUE(machine.PendingRenames().empty());
    ASSERT_EQ(result.failedFiles.size(), 1u);
    EXPECT_EQ(result.failedFiles[0].path, "C:\\Windows\\System\\tool.dll");
}

// Nothing is replaced without a way back: when the earlier file cannot be
// kept, the new one is not copied and the file is listed.
TEST(Rollback, AFileWhoseCopyCannotBeKeptIsNotReplaced) {
    FakeMachine machine;
    PrepareMachine(machine, false);
    // Makes the backup folder impossible to create, so no earlier file can be kept during this
    // run.
    machine.failFolders.insert(std::string(kWork) + kBackupFolderName);
    const InstallRequest request = Request();
    const InstallStart start = PrepareInstallation(request, machine);
    PageObserver page;
    const InstallResult result = RunInstallation(request, start, machine, page);
    EXPECT_EQ(machine.Content("C:\\Windows\\System\\tool.dll"), "old tool");
    ASSERT_FALSE(result.failedFiles.empty());
    // tool.dll comes first although app.exe is copied before it: on a fresh machine app.exe
    // replaces nothing and needs no backup.
    EXPECT_EQ(result.failedFiles[0].path, "C:\\Windows\\System\\tool.dll");
    EXPECT_NE(result.failedFiles[0].why.find("could not be kept"), std::string::npos) << result.failedFiles[0].why;
}

}  // namespace
}  // namespace pellmark::install
