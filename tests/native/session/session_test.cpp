/*
 * Runs whole setup and uninstall sessions on machines held in memory and checks the phases passed,
 * the exit code, the log, what the view was told and what the machine holds afterwards. For a
 * setup, a real medium is built in a scratch folder and expanded there, while the installation
 * itself changes only the in-memory machine; for a removal, the product is first installed on the
 * uninstall machine and then taken off again. A scripted view gives the answers, and the host
 * outlives a session, so a later run can find what a killed one left behind. Where nothing may
 * change, the order is: arrange the host, take a snapshot, run, compare.
 */
#include "engine/session/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/bootstrap/run_folders.h"
#include "engine/fs/file_system.h"
#include "engine/install/install_machine.h"
#include "engine/install/install_run.h"
#include "engine/install/journal_file.h"
#include "engine/install/log_digest.h"
#include "engine/install/uninstall_run.h"
#include "engine/segment/set_writer.h"
#include "engine/session/unattended_view.h"
#include "engine/setup/file_list.h"
#include "engine/setup/memory_ini.h"
#include "engine/setup/product_title.h"
#include "tests/native/session/session_fixture.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"

namespace pellmark::session::testing {
namespace {

using pellmark::testing::Bytes;
using pellmark::testing::RandomBytes;
using pellmark::testing::ScratchDir;
using pellmark::testing::TextBytes;
namespace stdfs = std::filesystem;

// The media and work folders end in a backslash so that a file name can be appended directly.
// Dropping it would turn kWork + "setup.exe" into a file beside the work folder instead of one in
// it.
constexpr const char* kMedia = "C:\\media\\";
constexpr const char* kWork = "C:\\Temp\\p2000_120000\\";
constexpr const char* kProgram = "C:\\bin\\PLMSETUP.EXE";
// No trailing backslash here: this is the form a script hands in as the chosen folder and the form
// the result's installFolder is compared with. The first question, the refusals and the log lines
// use kInstalled, the same folder with the backslash, so the two cannot be exchanged in an
// expectation.
constexpr const char* kFolder = "C:\\Program Files\\Acme";
constexpr const char* kOtherFolder = "C:\\Program Files\\Acme Two";
const std::string kInstalled = std::string(kFolder) + "\\";
// The file the failure cases turn on: its copy or removal is made to fail, it is put in use, or an
// earlier copy is placed here so that the installation has something to replace and back up.
const std::string kApp = kInstalled + "app.exe";

// The medium's install.cfg. Main Directory=Acme with Under Program Files=1 leads to the proposed
// folder C:\Program Files\Acme\, and <InstallDir>\app.exe becomes the program offered on the
// Finished page. The follow-up entry names C:\Payload\readme.txt but is run from the work folder,
// as C:\Temp\p2000_120000\Payload\readme.txt. Entries count from 0, so Count=1 goes with INIREG 0.
// One removal test searches for the exact text "Count=1" with its line end to insert lines before
// it, so keep that line as it is.
const std::string kInstallConfig =
    "[Setup Screen]\r\n"
    "Text Line 1=Acme App\r\n"
    "Main Directory=Acme\r\n"
    "Under Program Files=1\r\n"
    "ReBoot Option=1\r\n"
    "Launch Application=<InstallDir>\\app.exe\r\n"
    "[INI\\Registry]\r\n"
    "Count=1\r\n"
    "INIREG 0=HKEY_CURRENT_USER,Software\\Acme,Version,1.0\r\n"
    "[Desktop]\r\n"
    "App,<InstallDir>\\app.exe,X,X,,C:\\Payload\\app.exe,Acme,\r\n"
    "[Launch Applications]\r\n"
    "C:\\Payload\\readme.txt=\r\n";
const std::string kFileList =
    "Installation Directory,C:\\Payload\\app.exe\r\n"
    "Installation Directory,C:\\Payload\\readme.txt\r\n"
    "Installation Directory,data,C:\\Payload\\data.bin\r\n";

// Each expected line in order among the lines; one ending in "*" stands for
// any line it begins.
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                   const char* what) {
    // The search resumes where the last match ended, so one line can satisfy one expectation only
    // and other lines may stand in between. Lines {a, b, c} satisfy {a, c}, but neither {c, a} nor
    // {a, a}.
    auto at = lines.begin();
    for (const std::string& want : expected) {
        // The length is tested first because back() on an empty string is undefined. An empty
        // expectation is therefore an exact one and matches an empty line only.
        const bool prefix = !want.empty() && want.back() == '*';
        const std::string text = prefix ? want.substr(0, want.size() - 1) : want;
        // rfind with position 0 looks at the start of the line and nowhere else, which makes it a
        // plain "begins with" test that does not scan the whole line.
        at = std::find_if(at, lines.end(),
                          [&](const std::string& line) { return prefix ? line.rfind(text, 0) == 0 : line == text; });
        // The failure prints all the lines, since the one wanted may be there but earlier than
        // allowed. Returning here is needed as well: the iterator stands at the end, and stepping
        // it further would be undefined.
        if (at == lines.end()) {
            std::string all;
            for (const std::string& line : lines) all += "\n  " + line;
            ADD_FAILURE() << what << " lack \"" << want << "\" (in this order); they are:" << all;
            return;
        }
        // Step past the matched line, otherwise two equal expectations would both be met by the
        // same line.
        ++at;
    }
}

// Anything but a match at position 0 passes, so a forbidden text in the middle of a line is not
// reported. An empty prefix would match each line and fail them all, while an empty list of
// prefixes checks nothing.
void ExpectNoLineStarting(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes)
        for (const std::string& line : lines) EXPECT_NE(line.rfind(prefix, 0), 0u) << line;
}

// A setup medium on drive C: (mapped into a scratch folder): the program,
// install.cfg and finstall.cfg beside a payload of three files cut into a
// few segments, and the run's fresh work folder; the machine in memory
// before any installation.
struct SetupWorld {
    // The order of these members matters. The mapped file system needs the scratch folder's path
    // and the scoped one is built on the mapped one; destruction runs backwards, so the scope ends
    // before the file system it refers to goes, and the scratch folder goes last.
    ScratchDir dir;
    DriveCFileSystem fs{NativeFileSystem(), dir.Path().string()};
    ScopedFileSystem scoped{fs};
    FakeHost host;
    std::vector<std::string> segments;  // engine paths

    // Packs the payload into one archive, cuts that into segments on the medium, lays the two
    // configuration files and the program beside it and prepares the machine. Nothing is expanded
    // or installed yet: that is left to the session under test.
    SetupWorld() {
        const std::string src = dir.Sub("src");
        // The generated bytes depend only on the two arguments: the first case below calls
        // RandomBytes(30000, 1) again to know what the installed app.exe must hold. Change size or
        // second argument here and there together.
        const std::vector<std::pair<std::string, Bytes>> payload = {
            {"app.exe", RandomBytes(30000, 1)}, {"readme.txt", TextBytes("read me\r\n")}, {"data.bin", RandomBytes(40000, 2)}};
        std::vector<SetMemberInput> members;
        std::vector<std::string> names;
        for (const auto& [name, data] : payload) {
            pellmark::testing::WriteFile(src + "/" + name, data);
            members.push_back({src + "/" + name, name});
            names.push_back(name);
        }
        // The archive and the src folder are host paths directly in the scratch folder, not engine
        // paths on drive C:, so the session does not come across them among the medium's files.
        const std::string archive = dir.At("payload.arc");
        BuildArchive(members, archive, coLZH5, 0);
        // These go through HostPath because create_directories knows nothing of the mapping. They
        // must exist before the segments, the configuration files and the program are written into
        // them.
        for (const char* folder : {kMedia, kWork, "C:\\bin\\"}) stdfs::create_directories(fs.HostPath(folder));
        SegmentSetWriter writer(kMedia);
        // Random data hardly compresses, so app.exe and data.bin keep about 70000 bytes between
        // them. With a segment size of 20000 that makes several segments, and the cases that hide
        // disk 2 depend on there being a second one.
        writer.SetSegSize(20000);
        segments = writer.Write({{"C:\\Payload\\*.*", names, archive}});
        pellmark::testing::WriteFile(fs.HostPath(std::string(kMedia) + "install.cfg"), TextBytes(kInstallConfig));
        pellmark::testing::WriteFile(fs.HostPath(std::string(kMedia) + "finstall.cfg"), TextBytes(kFileList));
        pellmark::testing::WriteFile(fs.HostPath(kProgram), RandomBytes(5000, 3));
        // Tells the host which folder to mirror into the install machine. The expansion writes
        // real files, whereas the installation reads from the machine in memory, which would
        // otherwise lack its sources.
        host.workDir = kWork;
        PrepareMachine(host.machine);
    }

    // Each request of one world names the same medium, work folder and program, so calling this
    // twice on a world stands for setup being started a second time on the same computer.
    SetupSessionRequest Request(bool unattended) const {
        return {{kMedia, kWork, kProgram, true}, unattended};
    }
    // Disks count from 1 and the vector from 0: HideDisk(2) moves segments.at(1) away. at() throws
    // for a number outside the set, 0 included. The file is moved out of the media folder under a
    // single name, so hide one disk per world.
    void HideDisk(int number) {
        stdfs::rename(fs.HostPath(segments.at(number - 1)), dir.At("away"));
    }
};

using enum Phase;
// The two roads part after Installing: an undone run passes RolledBack instead of Installed and
// never enters Finishing, so it starts no follow-up program and does not have its work folder
// removed by the session.
const std::vector<Phase> kWholeSetup = {Expanding, Configured, Choosing, Prepared, Installing, Installed, Finishing, Done};
const std::vector<Phase> kUndone = {Expanding, Configured, Choosing, Prepared, Installing, RolledBack, Done};

// One row of the setup table. Phases and exit code are compared exactly, but the logged and shown
// lists allow other lines in between, so something that must not happen has to be named in
// notLogged or caught by machineAsBefore. Both arrange and check may be null.
struct SetupCase {
    const char* name;
    bool unattended;
    Script script;
    std::function<void(SetupWorld&)> arrange;
    std::vector<Phase> phases;
    int exitCode;
    std::vector<std::string> logged;     // in this order ("*": a prefix)
    std::vector<std::string> shown;      // what the view was told and asked, in this order
    std::vector<std::string> notLogged;  // no line begins with these
    bool machineAsBefore = false;        // nothing of the installation stays (the work folder aside)
    std::function<void(const SetupWorld&, const SessionResult&)> check;  // what else the case shows
};

// Gives the braced list a definite element type, so that a plain string, a constant and
// std::nullopt can stand side by side as the answers to successive folder questions.
std::deque<std::optional<std::string>> Folders(std::initializer_list<std::optional<std::string>> folders) {
    return folders;
}

// The same product installed earlier in another folder, its uninstall entry
// naming that folder.
const std::string kOldFolder = "C:\\Old Acme\\";
// The path is quoted because it holds a space. The unattended case that is refused expects exactly
// this text still in the registry afterwards, which shows that the entry was not rewritten.
const std::string kOldCommand = "\"" + kOldFolder + "setup.exe\" Acme App";
const std::string kAcmeKey = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Acme App";
// The bare reason. The log puts "Installation not started: " or "Error: " before it and the view's
// record "refused ", so the cases build their expected lines from this one text.
const std::string kInstalledElsewhere =
    "Acme App is already installed in " + kOldFolder + ". Install it there again, or remove it first.";

// Sets up the folder and the two values of the uninstall entry, with no installed files: the entry
// alone has to make the session refuse a different destination.
void InstallOldAcme(SetupWorld& w) {
    w.host.machine.AddFolder(kOldFolder);
    w.host.machine.SetRegistry(setup::RegistryRoot::LocalMachine, kAcmeKey, "DisplayName", "Acme App");
    w.host.machine.SetRegistry(setup::RegistryRoot::LocalMachine, kAcmeKey, "UninstallString", kOldCommand);
}

// Reads the host's own machine, which receives the state of the run only when the session lets go
// of its install machine. Call it after the session has returned.
std::string AcmeUninstallString(const SetupWorld& w) {
    return w.host.machine.ReadRegistryValue(setup::RegistryRoot::LocalMachine, kAcmeKey, "UninstallString").text;
}

// The road of a setup from the expansion to the end, for each way it can
// go: the phases passed, the exit code, the log and what the view saw.
TEST(SetupSession, EachWayARunCanGoPassesItsPhasesToDoneWithItsExitCodeAndLogLines) {
    // Closes the message of a run whose undo went through completely; the reason for the undo
    // stands before it.
    const std::string undoneAll = "\r\n\r\nSetup has undone everything it changed.";
    // The rows come in pairs that differ in one thing. A disk prompt answered with Cancel ends
    // with the cancelled code, but a disk nobody can insert is a failure; a file that fails can be
    // undone or kept, and both count as failed; unattended, the same failure ends the run without
    // a question. Fields left out at the end of a row mean no forbidden lines, no comparison with
    // the machine before, and no further check.
    const SetupCase cases[] = {
        {"a whole installation, the program launched at the end", false,
         {.folders = Folders({kFolder}), .finish = {.launch = true}}, nullptr, kWholeSetup, setup::kExitDone,
         {"Expanded *", "Expanded 3 files, *", "Installation finished",
          "Ran follow-up program " + std::string(kWork) + "Payload\\readme.txt, exit code 0", "Launched " + kApp},
         {"configured Acme App", "choose " + kInstalled, "finish Acme App | " + kApp,
          "heading Launching External Applications", "heading Removing Up Tempoary Files", "heading Install Completed"},
         {"Undoing*", "Error*"}, false,
         [](const SetupWorld& w, const SessionResult& r) {
             EXPECT_TRUE(r.installed);
             EXPECT_EQ(r.installFolder, kFolder);
             // Generated anew with the payload's own arguments, so equal content proves that
             // packing, cutting, expanding and copying left the file unaltered.
             const Bytes app = RandomBytes(30000, 1);  // as the medium holds it
             EXPECT_EQ(w.host.machine.Content(kApp), std::string(app.begin(), app.end()));
             EXPECT_TRUE(w.host.machine.Content(kInstalled + "data\\data.bin"));
             // This file is not on the medium: the installation writes it for the later removal,
             // so its presence shows that the run got as far as making itself removable.
             EXPECT_TRUE(w.host.machine.Content(kInstalled + "uninstaller.cfg"));
             EXPECT_EQ(w.host.launched, std::vector<std::string>{kApp});
             // ReBoot Option=1 stands in install.cfg, yet it does not restart Windows by itself:
             // this run asked for a launch only and the counter stays at 0.
             EXPECT_EQ(w.host.restarts, 0);
         }},
        {"the disk prompt answered Cancel", false, {.mount = MountReply::Cancel},
         [](SetupWorld& w) { w.HideDisk(2); }, {Expanding, Done}, setup::kExitCancelled,
         {"Expansion cancelled: *"}, {"mount *", "message Error Expanding Files!!"}, {}, true},
        {"nobody there to insert the disk", true, {}, [](SetupWorld& w) { w.HideDisk(2); }, {Expanding, Done},
         setup::kExitFailed, {"Expansion failed: Segment 2 is missing: *"}, {"mount *"}, {"Expansion cancelled*"},
         true},
        {"the choices cancelled", false, {.folders = Folders({std::nullopt})}, nullptr,
         {Expanding, Configured, Choosing, Done}, setup::kExitCancelled, {"Expanded 3 files, *"},
         {"choose " + kInstalled}, {"Installation*"}, true},
        {"the install page's Cancel, midway", false, {.folders = Folders({kFolder}), .cancelAtPoll = 3}, nullptr,
         kUndone, setup::kExitCancelled, {"Installation cancelled*", "Undoing the installation: The installation was cancelled."},
         {"run ended", "message The installation was cancelled." + undoneAll}, {}, true},
        {"a file that cannot be installed, the installation undone", false,
         {.folders = Folders({kFolder}), .keepOrUndo = KeepOrUndo::Undo},
         [](SetupWorld& w) { w.host.machine.failCopyTo.insert(kApp); }, kUndone, setup::kExitFailed,
         {"Could not install " + kApp + "*", "Undoing the installation: The installation was undone at your request."},
         {"run ended", "keep or undo Setup could not install some files:*",
          "message The installation was undone at your request." + undoneAll},
         {}, true},
        {"a file that cannot be installed, the rest kept", false,
         {.folders = Folders({kFolder}), .keepOrUndo = KeepOrUndo::Keep},
         [](SetupWorld& w) { w.host.machine.failCopyTo.insert(kApp); }, kWholeSetup, setup::kExitFailed,
         {"Could not install " + kApp + "*", "Installation finished; 1*"}, {"keep or undo *", "finish *"},
         {"Undoing*"}},
        {"a registry value that cannot be written ends the run", false, {.folders = Folders({kFolder})},
         [](SetupWorld& w) { w.host.machine.failRegistry.insert("HKEY_CURRENT_USER\\Software\\Acme"); }, kUndone,
         setup::kExitFailed, {"Installation failed", "Undoing the installation: Setup could not write the registry value*"},
         {"run ended",
          "message Setup could not write the registry value HKEY_CURRENT_USER\\Software\\Acme Version: Access is denied." +
          undoneAll},
         {},
         true},
        {"unattended, the first file that cannot be installed ends the run", true, {.folders = Folders({kFolder})},
         [](SetupWorld& w) { w.host.machine.failCopyTo.insert(kApp); }, kUndone, setup::kExitFailed,
         {"Could not install " + kApp + "*", "Installation failed", "Undoing the installation"}, {},
         {"Undoing the installation:*"}, true},
        {"the Windows folder by its short name refused, then a folder accepted", false,
         {.folders = Folders({"C:\\WINDOW~1", kFolder})},
         [](SetupWorld& w) { w.host.longForms = {{"C:\\WINDOW~1", "C:\\Windows"}}; },
         {Expanding, Configured, Choosing, Choosing, Prepared, Installing, Installed, Finishing, Done},
         setup::kExitDone, {"Installation finished"},
         {"choose " + kInstalled, "refused *", "choose again C:\\WINDOW~1", "finish *"}, {"Error*"}},
        {"unattended, a refused destination ends the run", true,
         {.folders = Folders({"C:\\WINDOW~1"}), .askAgainAfterRefusal = false},
         [](SetupWorld& w) { w.host.longForms = {{"C:\\WINDOW~1", "C:\\Windows"}}; },
         {Expanding, Configured, Choosing, Done}, setup::kExitFailed, {"Error: C:\\WINDOW~1: *"}, {"refused *"},
         {"Installation*"}, true},
        {"another product's folder refused before anything is made, then another folder", false,
         {.folders = Folders({kOtherFolder, kFolder})},
         [](SetupWorld& w) {
             // A log with another product's title in the folder is what gets it refused. The
             // refusal comes before Prepared is entered, so the phases show Choosing twice, and
             // the log says "Installation not started" although the second folder is then
             // accepted.
             w.host.machine.AddFile(std::string(kOtherFolder) + "\\uninstaller.cfg", "[Name]\r\nTitle=Other App\r\n");
         },
         {Expanding, Configured, Choosing, Choosing, Prepared, Installing, Installed, Finishing, Done},
         setup::kExitDone, {"Installation not started: *", "Installation finished"},
         {"refused *", "choose again " + std::string(kOtherFolder), "finish *"}},
        {"a file in use, Windows restarted from the Finished page", false,
         {.folders = Folders({kFolder}), .finish = {.restart = true}},
         [](SetupWorld& w) {
             // The earlier file has to exist for its being in use to matter: the busy file cannot
             // simply be replaced, and that is what makes a restart necessary.
             w.host.machine.AddFile(kApp, "old app");
             w.host.machine.inUse.insert(kApp);
         },
         kWholeSetup, setup::kExitDone, {"Restarting Windows"}, {"finish *"}, {"Launched*"}, false,
         [](const SetupWorld& w, const SessionResult& r) {
             // Attended, the person chose the restart on the Finished page, so the exit code is
             // the plain success one; need and request are told apart in the result and both must
             // be set.
             EXPECT_EQ(w.host.restarts, 1);
             EXPECT_TRUE(r.restartNeeded && r.restartRequested);
         }},
        {"unattended, a file in use: the restart asked for, the exit code still says so", true,
         {.folders = Folders({kFolder}), .finish = {.restart = true}},
         [](SetupWorld& w) {
             // The same situation as the row before, unattended. The host is asked to restart here
             // too, but the exit code must still say that a restart is needed, since the caller
             // has no page to read it from, and the log line "Restarting Windows" is not written.
             w.host.machine.AddFile(kApp, "old app");
             w.host.machine.inUse.insert(kApp);
         },
         kWholeSetup, setup::kExitRestartNeeded, {"Installation finished*"}, {"finish *"}, {"Restarting Windows"}, false,
         [](const SetupWorld& w, const SessionResult&) { EXPECT_EQ(w.host.restarts, 1); }},
        {"the product installed in another folder: asked again with that folder, installed there again", false,
         {.folders = Folders({kFolder, kOldFolder})}, InstallOldAcme,
         {Expanding, Configured, Choosing, Choosing, Prepared, Installing, Installed, Finishing, Done}, setup::kExitDone,
         {"Installation not started: " + kInstalledElsewhere, "Installation finished"},
         {"choose " + kInstalled, "refused " + kInstalledElsewhere, "choose again " + kOldFolder, "finish *"}, {"Error*"},
         false,
         [](const SetupWorld& w, const SessionResult&) {
             // The first answer, kFolder, was refused before anything was made, so not even an
             // empty folder may be left there.
             EXPECT_FALSE(w.host.machine.FolderExists(kFolder));
             EXPECT_TRUE(w.host.machine.Content(kOldFolder + "app.exe"));
             // The entry now carries the command in the form the installation writes, for the same
             // old folder: the product was installed over itself rather than registered a second
             // time.
             EXPECT_EQ(AcmeUninstallString(w), install::UninstallCommand(kOldFolder, "Acme App"));
         }},
        {"unattended, the product installed in another folder: refused with the reason, nothing made", true,
         {.folders = Folders({kFolder}), .askAgainAfterRefusal = false}, InstallOldAcme,
         {Expanding, Configured, Choosing, Done}, setup::kExitFailed, {"Error: " + kInstalledElsewhere},
         {"refused " + kInstalledElsewhere}, {"Installation*"}, true,
         [](const SetupWorld& w, const SessionResult& r) {
             // The result holds the bare reason; the "Error: " in front of it is added by the log.
             EXPECT_EQ(r.refusal, kInstalledElsewhere);
             EXPECT_FALSE(w.host.machine.FolderExists(kFolder));
             EXPECT_EQ(AcmeUninstallString(w), kOldCommand);
         }},
        {"the window closed on the Finished page", false,
         {.folders = Folders({kFolder}), .finish = {.finish = false, .launch = true}}, nullptr,
         {Expanding, Configured, Choosing, Prepared, Installing, Installed, Done}, setup::kExitDone,
         {"Installation finished"}, {"finish *"}, {"Launched*", "Ran follow-up*"}},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row, as the runs change both the scratch folder and the machine,
        // and a hidden disk or a file made to fail must not carry over into the next row.
        SetupWorld world;
        if (c.arrange) c.arrange(world);
        // The argument names what is left out. The expanded files are mirrored into the machine
        // below C:\Temp\, and counting them would make a perfectly undone run look like a changed
        // machine. Taken after arrange, so the arranged state is what has to come back.
        const std::vector<std::string> before = world.host.machine.Snapshot("C:\\Temp\\");
        ScriptedView view(c.script);
        MemoryLog log;
        const SessionResult result = RunSetupSession(world.Request(c.unattended), world.host, view, log);

        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.phases, c.phases);
        // The view must hear of the same phases, in the same order, as the result reports.
        EXPECT_EQ(view.phases, c.phases);
        ExpectInOrder(log.lines, c.logged, "the log's lines");
        ExpectInOrder(view.shown, c.shown, "the view's events");
        ExpectNoLineStarting(log.lines, c.notLogged);
        // At most one, not exactly one: a run that ends during the expansion has no use for an
        // install machine.
        EXPECT_LE(world.host.installMachinesMade, 1) << "one machine for the run";
        // In an undone run RolledBack is the last phase but one: for kUndone that is index 5 of 7.
        // The size test keeps size() - 2 from wrapping round for a list shorter than two;
        // {Expanding, Done} gives index 0, Expanding, hence false.
        EXPECT_EQ(result.rolledBack, c.phases.size() > 1 && c.phases[c.phases.size() - 2] == RolledBack);
        if (c.machineAsBefore) {
            EXPECT_EQ(world.host.machine.Snapshot("C:\\Temp\\"), before);
        }
        // Follow-up programs and the removal of the work folder belong to Finishing. Closing the
        // window on the Finished page goes from Installed straight to Done, so that row expects
        // neither although its installation succeeded.
        const bool finished = std::find(c.phases.begin(), c.phases.end(), Finishing) != c.phases.end();
        EXPECT_EQ(world.host.removedWorkFolders, finished ? std::vector<std::string>{kWork} : std::vector<std::string>{});
        EXPECT_EQ(world.host.programsRun, finished ? std::vector<std::string>{std::string(kWork) + "Payload\\readme.txt"}
                                                   : std::vector<std::string>{});
        if (c.check) c.check(world, result);
    }
}

// The silent run's view on the same road: /D= and /LAUNCH decide, and the
// launch is logged with its outcome once tried.
TEST(SetupSession, ASilentRunInstallsIntoItsSwitchesFolderAndLogsTheLaunchWithItsOutcome) {
    SetupWorld world;
    // The installation is complete by the time the launch is tried, so a launch that fails is
    // logged with its reason but leaves the exit code at success. The host notes the attempt
    // before it answers, which is why the program still appears in its launched list.
    world.host.launchFailure = "The system cannot find the file specified.";
    // The folder holds spaces and is not quoted, so the /D= switch has to come last and take the
    // rest of the line. That app.exe is found below "Acme Two" confirms that the folder was not
    // cut at a space.
    UnattendedView view(setup::TakeRunSwitches(std::string("/S /LAUNCH /D=") + kOtherFolder));
    MemoryLog log;
    const SessionResult result = RunSetupSession(world.Request(true), world.host, view, log);
    EXPECT_EQ(result.exitCode, setup::kExitDone);
    EXPECT_EQ(result.phases, kWholeSetup);
    const std::string app = std::string(kOtherFolder) + "\\app.exe";
    EXPECT_TRUE(world.host.machine.Content(app));
    EXPECT_EQ(world.host.launched, std::vector<std::string>{app});
    ExpectInOrder(log.lines, {"Installation finished", "Could not launch " + app + ": *"}, "the log's lines");
    ExpectNoLineStarting(log.lines, {"Launched", "Restarting"});
}

// An installation of the medium's product made on the uninstall machine in
// memory (its work folder as the expansion leaves it), and the machine as
// it was before.
struct UninstallWorld {
    FakeHost host;
    std::vector<std::string> before;
    const std::string log = kInstalled + "uninstaller.cfg";

    // Installs by calling the install functions directly instead of running a setup session, so
    // these tests need no medium, no expansion and no real files. The work folder is filled by
    // hand with what an expansion would have left there.
    UninstallWorld() {
        install::testing::FakeUninstallMachine& machine = host.uninstaller;
        // The parent folders and keys are made before the snapshot, so they count as the machine's
        // own. A removal that took one of them away would show up as a difference.
        machine.AddFolder("C:\\Program Files");
        machine.AddFolder("C:\\Windows\\System");
        for (const char* shell : {"C:\\Users\\u\\Desktop", "C:\\Users\\u\\Start Menu\\Programs"}) machine.AddFolder(shell);
        machine.AddKey(setup::RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\currentversion\\uninstall");
        machine.AddKey(setup::RegistryRoot::CurrentUser, "Software");
        machine.AddFile(std::string(kWork) + "setup.exe", "setup program");
        machine.AddFile(std::string(kWork) + "install.cfg", kInstallConfig);
        machine.AddFile(std::string(kWork) + "finstall.cfg", kFileList);
        // Each payload file simply holds its own name, which is enough here: these tests ask
        // whether a file is there, not whether its bytes came through.
        for (const char* file : {"app.exe", "readme.txt", "data.bin"})
            machine.AddFile(std::string(kWork) + "Payload\\" + file, file);
        // Taken after the machine's own things and before the installation, without the work
        // folder. A whole removal has to bring back exactly this.
        before = machine.Snapshot(kWork);

        const setup::SetupConfig config = setup::ReadSetupConfig(setup::MemoryIni(kInstallConfig), false);
        const install::InstallRequest request =
            BuildInstallRequest(config, setup::SplitTextLines(kFileList), kFolder, kWork, false,
                                DefaultShortcutSelection(config), {host.WindowsDir(), host.ShellFolders()});
        // Preparation and run work on the same machine that the session later removes from, and
        // the run needs the start that the preparation returned, so the two calls cannot change
        // places.
        const install::InstallStart start = install::PrepareInstallation(request, machine.Installer());
        install::InstallObserver quiet;
        const install::InstallResult installed = install::RunInstallation(request, start, machine.Installer(), quiet);
        // A failed installation is reported here, where it happened, rather than as odd results of
        // the removal. EXPECT is used because GoogleTest's ASSERT macros return from the function
        // and cannot stand in a constructor.
        EXPECT_FALSE(installed.fatalError);
        EXPECT_TRUE(installed.failedFiles.empty());
        EXPECT_TRUE(machine.FileExists(kInstalled + "setup.exe"));
        // Lets the host note, whenever an exit code is reported, whether this folder's setup.exe
        // is still there.
        host.installFolder = kInstalled;
    }
};

// Passing all of these phases does not mean that everything went: the rows where a file stays pass
// them too, and only the log, the summary and, unattended, the exit code tell the difference.
const std::vector<Phase> kWholeRemoval = {Reading, Confirming, Removing, Removed, Done};
const std::string kAllRemoved = "All Files,Folders and Icons Removed";

// One row of the removal table. registeredTitle is the title the uninstaller was started with:
// when the log is gone, an empty one ends the run after Confirming, while "Acme App" lets the
// removal go on. An attended run must report nothing, so its reported list stays empty.
struct UninstallCase {
    const char* name;
    bool unattended;
    Script script;
    std::function<void(UninstallWorld&)> arrange;
    std::string registeredTitle;
    std::vector<Phase> phases;
    int exitCode;
    std::vector<std::string> logged;  // in this order ("*": a prefix)
    std::vector<std::string> shown;
    std::vector<int> reported;        // exit codes reported to the waiting original
    bool machineAsBefore = false;     // the installation has gone without a trace
    std::vector<std::string> notLogged;  // no line begins with these
};

// The uninstall's road for each way it can go. Attended, the page has shown
// the outcome and the run ends with 0; unattended, the exit code says it and
// goes to the original that waits, before the original's setup.exe goes.
TEST(UninstallSession, EachWayARemovalCanGoPassesItsPhasesToDoneWithItsExitCodeAndLogLines) {
    // The assertion leaves only this lambda when it fails, not the test; the row then goes on with
    // the log still in place and fails on its phases.
    const auto removeLog = [](UninstallWorld& w) { ASSERT_FALSE(install::FailureOf([&] { w.host.uninstaller.RemoveFile(w.log); })); };
    const auto keepApp = [](UninstallWorld& w) { w.host.uninstaller.failRemove.insert(kApp); };
    // A count this large makes the whole file unusable. The changed file would not match its
    // stored digest either, but the expected message speaks of the count, so the session has to
    // stop at that first.
    const auto spoilConfig = [](UninstallWorld& w) {
        w.host.uninstaller.AddFile(kInstalled + "install.cfg", "[INI\\Registry]\r\nCount=999999999\r\n");
    };
    const std::string unusable = "Too many INI and registry entries in install.cfg: Count=999999999";
    // The exit code goes out before the uninstaller's own setup.exe is removed. That is why the
    // row where setup.exe itself stays expects the success code, with the failure in the log only,
    // whereas an app.exe that stays is known in time and gives the failed code.
    const UninstallCase cases[] = {
        {"an install.cfg beside the log that cannot be used", false, {}, spoilConfig, "", {Reading, Done},
         setup::kExitDone, {}, {"message " + unusable}, {}, false, {"Error*"}},
        {"unattended, an install.cfg beside the log that cannot be used", true, {}, spoilConfig, "", {Reading, Done},
         setup::kExitFailed, {"Error: " + unusable}, {}, {setup::kExitFailed}},
        {"a whole removal", false, {}, nullptr, "", kWholeRemoval, setup::kExitDone,
         {"Removed file " + kApp, "Uninstallation finished: everything the log names was removed"},
         {"configured Acme App", "confirm Acme App | ", "removed " + kAllRemoved}, {}, true},
        {"unattended, the removal copy's own setup.exe going once the original has the result", true, {}, nullptr, "",
         kWholeRemoval, setup::kExitDone, {"Uninstallation finished: everything the log names was removed"},
         {"confirm Acme App | ", "removed " + kAllRemoved}, {setup::kExitDone}, true},
        {"unattended, the removal copy's own setup.exe staying after the result is said so", true, {},
         [](UninstallWorld& w) { w.host.uninstaller.failRemove.insert(kInstalled + "setup.exe"); }, "", kWholeRemoval,
         setup::kExitDone, {"Uninstallation finished*", "Could not remove " + kInstalled + "setup.exe*"}, {},
         {setup::kExitDone}},
        {"Cancel on the Uninstaller page", false, {.confirmRemoval = false}, nullptr, "",
         {Reading, Confirming, Done}, setup::kExitDone, {}, {"confirm Acme App | "}},
        {"no log to go by", false, {.confirmRemoval = false}, removeLog, "", {Reading, Confirming, Done},
         setup::kExitDone, {}, {"confirm  | "}},
        {"unattended, no log to go by", true, {}, removeLog, "", {Reading, Confirming, Done}, setup::kExitFailed, {},
         {"confirm  | "}, {setup::kExitFailed}},
        {"started from Windows' list with the log gone", false, {}, removeLog, "Acme App", kWholeRemoval,
         setup::kExitDone, {"Uninstallation*"},
         {"confirm Acme App | Unable to Find uninstall.cfg!!", "removed Unable to Find uninstall.cfg!!",
          "message Unable to Find uninstall.cfg!!"}},
        {"a file that stays", false, {}, keepApp, "", kWholeRemoval, setup::kExitDone,
         {"Could not remove*"}, {"removed *", "message *"}},
        {"unattended, a file that stays", true, {}, keepApp, "", kWholeRemoval, setup::kExitFailed,
         {"Could not remove*"}, {"removed *"}, {setup::kExitFailed}},
    };
    for (const UninstallCase& c : cases) {
        SCOPED_TRACE(c.name);
        UninstallWorld world;
        if (c.arrange) c.arrange(world);
        // Taken after arrange, so a row that ends without removing is compared with the spoiled or
        // log-less installation it started from, not with the intact one.
        const std::vector<std::string> installed = world.host.uninstaller.Snapshot(kWork);
        ScriptedView view(c.script);
        MemoryLog log;
        const SessionResult result =
            RunUninstallSession({kInstalled, c.registeredTitle, c.unattended}, world.host, view, log);

        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.phases, c.phases);
        EXPECT_EQ(view.phases, c.phases);
        ExpectInOrder(log.lines, c.logged, "the log's lines");
        ExpectInOrder(view.shown, c.shown, "the view's events");
        ExpectNoLineStarting(log.lines, c.notLogged);
        EXPECT_EQ(world.host.reported, c.reported);
        // The original's program is never removed before it has the result.
        for (bool present : world.host.programPresentAtReport) EXPECT_TRUE(present);
        // The uninstall machine may be made only for a run that really removes something. Runs
        // that stop at Reading or Confirming must do without one and leave the files exactly as
        // they were.
        const bool removing = std::find(c.phases.begin(), c.phases.end(), Removing) != c.phases.end();
        EXPECT_EQ(world.host.uninstallMachinesMade, removing ? 1 : 0);
        if (!removing) {
            EXPECT_EQ(world.host.uninstaller.Snapshot(kWork), installed) << "nothing removed";
        }
        if (c.machineAsBefore) {
            EXPECT_EQ(world.host.uninstaller.Snapshot(kWork), world.before);
        }
    }
}

}  // namespace
}  // namespace pellmark::session::testing

namespace pellmark::session::testing {
namespace {

// A log or configuration changed after the installation: nothing is asked
// or removed, the entry stays, the run says why (exit 1 unattended).
TEST(UninstallSession, ALogOrConfigurationChangedAfterTheInstallationIsRefusedAndNothingRemoved) {
    const std::string kernel = "C:\\Windows\\System32\\kernel32.dll";
    const std::string winIni = "C:\\Windows\\win.ini";
    const std::string letter = "C:\\Users\\u\\Documents\\letter.doc";
    // Returns a function that appends text to the installed log. The text is captured by value
    // because the function is kept in the table and called long after the argument has gone.
    const auto appendToLog = [](const std::string& lines) {
        return [lines](UninstallWorld& w) {
            const std::string log = *w.host.uninstaller.ReadTextFile(w.log);
            w.host.uninstaller.AddFile(w.log, log + lines);
        };
    };
    const struct {
        const char* name;
        std::function<void(UninstallWorld&)> forge;
        const char* changed;  // the file named as changed
    } cases[] = {
        {"a system file and a document added to [Files]",
         appendToLog("[Files]\r\n" + kernel + "=\r\n" + winIni + "=\r\n" + letter + "=\r\n"), "uninstaller.cfg"},
        {"a registry key added to [Registry]",
         appendToLog("[Registry]\r\nHKEY_LOCAL_MACHINE\\Software\\Other=\r\n"), "uninstaller.cfg"},
        {"an INI value added to install.cfg",
         [](UninstallWorld& w) {
             // The added section raises the count to 2 because entries are numbered from 0: INIREG
             // 1 is the second one.
             w.host.uninstaller.AddFile(kInstalled + "install.cfg",
                                        *w.host.uninstaller.ReadTextFile(kInstalled + "install.cfg") +
                                            "[INI\\Registry]\r\nCount=2\r\n"
                                            "INIREG 1=C:\\Windows\\win.ini,windows,load,x\r\n");
         },
         "install.cfg"},
        {"a folder's *.* added to finstall.cfg",
         [](UninstallWorld& w) {
             w.host.uninstaller.AddFile(kInstalled + "finstall.cfg", std::string(kFileList) +
                                                                         "Installation Directory,C:\\Windows\\*.*\r\n");
         },
         "finstall.cfg"},
        {"finstall.cfg emptied",
         [](UninstallWorld& w) { w.host.uninstaller.AddFile(kInstalled + "finstall.cfg", ""); }, "finstall.cfg"},
    };
    for (const auto& c : cases)
        for (const bool unattended : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (unattended ? ", unattended" : ""));
            UninstallWorld world;
            install::testing::FakeUninstallMachine& machine = world.host.uninstaller;
            // The files named by the added lines really exist, so a removal that went by them
            // would show. They are placed before the snapshot, which therefore covers them.
            for (const std::string& file : {kernel, winIni, letter}) machine.AddFile(file, "not the product's");
            c.forge(world);
            // Taken after the change: the run must leave the changed file itself as it found it,
            // too.
            const std::vector<std::string> forged = machine.Snapshot(kWork);
            ScriptedView view({});
            MemoryLog log;
            const SessionResult result = RunUninstallSession({kInstalled, "", unattended}, world.host, view, log);

            const std::string why = "Setup will not uninstall Acme App: " + kInstalled + c.changed +
                                    " was changed after the installation (it does not match the digest in the "
                                    "uninstall entry). Nothing was removed.";
            // Attended, the view has shown the reason and the run ends with the success code;
            // unattended, the exit code is the only way to say that nothing was removed, and it is
            // also reported to the waiting process.
            EXPECT_EQ(result.exitCode, unattended ? setup::kExitFailed : setup::kExitDone);
            EXPECT_EQ(result.phases, (std::vector<Phase>{Reading, Done}));
            EXPECT_EQ(result.refusal, why);
            // The refusal falls before an uninstall machine is made, so at that point there is
            // nothing yet that could remove anything.
            EXPECT_EQ(world.host.uninstallMachinesMade, 0);
            EXPECT_EQ(machine.Snapshot(kWork), forged) << "nothing removed";
            ExpectInOrder(log.lines, {"Error: " + why}, "the log's lines");
            ExpectInOrder(view.shown, {"message " + why}, "the view's events");
            EXPECT_EQ(world.host.reported, unattended ? std::vector<int>{setup::kExitFailed} : std::vector<int>{});
        }
}

// Another process swaps the log or install.cfg between two reads of the
// uninstaller: changed after the first k reads, or changed until then.
// Whichever bytes the uninstaller sees, what it checked is what it goes by:
// it refuses, or removes the product by the genuine files; the document and
// the value the changed ones add are never removed.
TEST(UninstallSession, AFileSwappedBetweenTheCheckAndItsUseIsNeverGoneBy) {
    const std::string letter = "C:\\Users\\u\\Documents\\letter.doc";
    for (const char* name : {"uninstaller.cfg", "install.cfg"})
        for (const bool forgedFirst : {false, true})
            for (int k = 1; k <= 3; ++k) {
                SCOPED_TRACE(std::string(name) + (forgedFirst ? ", changed for the first " : ", changed after ") +
                             std::to_string(k) + " reads");
                UninstallWorld world;
                install::testing::FakeUninstallMachine& machine = world.host.uninstaller;
                machine.AddFile(letter, "mine");
                machine.SetRegistry(setup::RegistryRoot::CurrentUser, "Software\\Acme", "Owner", "theirs");
                const std::string path = kInstalled + name;
                const std::string genuine = *machine.ReadTextFile(path);
                std::string forged = genuine;
                // "[Files]" and its line end are 9 characters, so the new line becomes the first
                // of the section. In install.cfg the added lines go before the genuine Count=1 and
                // so ahead of the genuine INIREG 0.
                if (std::string(name) == "uninstaller.cfg")
                    forged.insert(forged.find("[Files]\r\n") + 9, letter + "=\r\n");
                else
                    forged.insert(forged.find("Count=1\r\n"), "Count=1\r\nINIREG 0=HKEY_CURRENT_USER,Software\\Acme,Owner,x\r\n");
                if (forgedFirst) machine.AddFile(path, forged);
                int reads = 0;
                // Counts the reads of this one file and swaps it after the k-th has been served:
                // with k = 1 the first read gets the old bytes and the second the new ones. If the
                // uninstaller reads the file fewer than k times, the swap never comes and it sees
                // the same bytes throughout.
                world.host.afterRead = [&](const std::string& read) {
                    if (read == path && ++reads == k) machine.AddFile(path, forgedFirst ? genuine : forged);
                };
                ScriptedView view({});
                MemoryLog log;
                const SessionResult result = RunUninstallSession({kInstalled, "", true}, world.host, view, log);

                // Checked by content rather than presence, so replacing the document would be
                // caught as well as removing it.
                EXPECT_EQ(machine.Content(letter), "mine");
                EXPECT_EQ(machine.ReadRegistryValue(setup::RegistryRoot::CurrentUser, "Software\\Acme", "Owner").text,
                          "theirs");
                // Refused with everything there, or removed by the genuine files.
                EXPECT_EQ(machine.FileExists(kApp), !result.refusal.empty()) << result.refusal;
            }
}

// An entry written before the digests were stored: the run goes by the log
// only inside the installation folder and for its shortcuts; a document the
// log names elsewhere stays and the log says why.
TEST(UninstallSession, AnEntryWithoutDigestsRemovesOnlyWhatLiesInTheFolder) {
    const std::string letter = "C:\\Users\\u\\Documents\\letter.doc";
    UninstallWorld world;
    install::testing::FakeUninstallMachine& machine = world.host.uninstaller;
    const std::string entry = std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName("Acme App");
    // Deletes the stored digest of each digested file, which leaves the entry as one that never
    // had them. The test stops if a value cannot be deleted, as the run would then take the other
    // road.
    for (const install::DigestedFile& file : install::kDigestedFiles)
        ASSERT_FALSE(install::FailureOf(
            [&] { machine.DeleteRegistryValue(setup::RegistryRoot::LocalMachine, entry, file.valueName); }));
    machine.AddFile(letter, "mine");
    std::string log = *machine.ReadTextFile(world.log);
    // The document goes in as the first line of [Files]; 9 is the length of that header with its
    // line end.
    log.insert(log.find("[Files]\r\n") + 9, letter + "=\r\n");
    machine.AddFile(world.log, log);
    ScriptedView view({});
    MemoryLog lines;
    const SessionResult result = RunUninstallSession({kInstalled, "", true}, world.host, view, lines);

    // Passing over a log entry on purpose is not a failure: the exit code is the success one,
    // unlike that of an unattended run where a file could not be removed.
    EXPECT_EQ(result.exitCode, setup::kExitDone);
    EXPECT_EQ(result.phases, kWholeRemoval);
    EXPECT_EQ(machine.Content(letter), "mine");
    EXPECT_FALSE(machine.FileExists(kApp));
    ExpectInOrder(lines.lines,
                  {"Passed over log entry " + letter +
                   ": kept, as the uninstall entry holds no digest of the log: only what lies in the installation "
                   "folder goes*"},
                  "the log's lines");
}

// The log and its copies of install.cfg and finstall.cfg are in the code
// page their installation wrote them in: the "Code Page" of the log, or the
// system's for an earlier version's log without one. The removal goes by
// their names in the process code page; a log this process cannot read is
// refused before anything goes.
TEST(UninstallSession, TheLogIsReadInItsOwnCodePageOrRefused) {
    // The last letter is the two bytes C3 A9 in UTF-8 but the single byte E9 in cp1252 and in
    // cp1250. The rows write the folder into the log in one form or the other, and the removal has
    // to arrive at this name from both.
    const std::string cafe = "C:\\Program Files\\Caf\xC3\xA9";  // as the machine names it
    const std::string refusal = "Cannot read " + kInstalled + "uninstaller.cfg: its text is not valid in code page ";
    const struct {
        const char* name;
        // The process's code page first, then the system's: a log without a mark is read in the
        // second, and the names are then needed in the first.
        text::ProcessCodePages pages;
        const char* codePageLine;  // the log's mark, "" for none
        std::string folderInLog;   // the folder's name in the log's bytes
        bool removed;
    } cases[] = {
        {"an earlier version's log in cp1252", {text::kUtf8CodePage, 1252}, "", "C:\\Program Files\\Caf\xE9", true},
        {"a UTF-8 log", {text::kUtf8CodePage, 1252}, "Code Page=65001\r\n", cafe, true},
        {"a cp1250 log on a cp1252 system", {text::kUtf8CodePage, 1252}, "Code Page=1250\r\n",
         "C:\\Program Files\\Caf\xE9", true},
        {"a UTF-8 log holding what this process's cp1252 lacks", {1252, 1252}, "Code Page=65001\r\n",
         cafe + "\xD0\x96", false},
        {"broken UTF-8 under a UTF-8 mark", {text::kUtf8CodePage, 1252}, "Code Page=65001\r\n",
         "C:\\Program Files\\Caf\xE9", false},
    };
    // The refused rows fail for different reasons. D0 96 is valid UTF-8 for a Cyrillic letter that
    // cp1252 cannot hold, so the name cannot be brought into the process's code page; a lone E9
    // before a backslash is not valid UTF-8 at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UninstallWorld world;
        world.host.codePages = c.pages;
        install::testing::FakeUninstallMachine& machine = world.host.uninstaller;
        const std::string notes = cafe + "\\notes.txt";
        machine.AddFile(notes, "notes");
        std::string log = *machine.ReadTextFile(world.log);
        // Takes out the mark the installation wrote, 17 characters with its line end, so that the
        // row's own mark or none is the only one. If the installation stopped writing exactly this
        // line, find would give npos and erase would throw.
        log.erase(log.find("Code Page=65001\r\n"), 17);
        // Names go in as raw bytes right behind the section headers, 9 characters for [Files] and
        // 10 for [Folder], each with its line end. The folder needs its own entry or it would stay
        // behind after its file has gone.
        log.insert(log.find("[Files]\r\n") + 9, c.folderInLog + "\\notes.txt=\r\n");
        log.insert(log.find("[Folder]\r\n") + 10, c.folderInLog + "=\r\n");
        log += c.codePageLine;
        machine.AddFile(world.log, log);
        const std::string entry = std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName("Acme App");
        // The digest is stored anew for the edited log, so that the code page alone decides the
        // outcome. Otherwise each row would be refused as changed after the installation.
        machine.SetRegistry(setup::RegistryRoot::LocalMachine, entry, install::kDigestedFiles[0].valueName,
                            install::FileDigest(log));
        const std::vector<std::string> installed = machine.Snapshot(kWork);
        ScriptedView view({});
        MemoryLog lines;
        const SessionResult result = RunUninstallSession({kInstalled, "", true}, world.host, view, lines);

        if (c.removed) {
            EXPECT_EQ(result.exitCode, setup::kExitDone);
            EXPECT_FALSE(machine.FileExists(notes));
            EXPECT_FALSE(machine.FolderExists(cafe));
            EXPECT_FALSE(machine.FileExists(kApp));
        } else {
            // The refusal comes while reading, before anything is asked or removed. The expected
            // text ends in a prefix mark because the number of the code page follows it.
            EXPECT_EQ(result.exitCode, setup::kExitFailed);
            EXPECT_EQ(result.phases, (std::vector<Phase>{Reading, Done}));
            ExpectInOrder(lines.lines, {"Error: " + refusal + "*"}, "the log's lines");
            ExpectInOrder(view.shown, {"message " + refusal + "*"}, "the view's events");
            EXPECT_EQ(machine.Snapshot(kWork), installed) << "nothing removed";
        }
    }
}

// Unattended, nobody answers the system-file question: a file the
// installation made in a system folder goes, one that was there before it
// (and that the log names all the same) stays.
TEST(UninstallSession, UnattendedOnlyTheSystemFilesTheInstallationMadeGo) {
    const std::string made = "C:\\Windows\\System\\made.dll";
    const std::string shared = "C:\\Windows\\System\\shared.dll";
    UninstallWorld world;
    install::testing::FakeUninstallMachine& machine = world.host.uninstaller;
    for (const std::string& file : {made, shared}) machine.AddFile(file, "library");
    std::string log = *machine.ReadTextFile(world.log);
    // Both files are listed as installed, but only made.dll also goes under [Created], whose
    // header takes 11 characters with its line end. That one line is the whole difference between
    // the file that goes and the one that stays.
    log.insert(log.find("[Files]\r\n") + 9, made + "=\r\n" + shared + "=\r\n");
    log.insert(log.find("[Created]\r\n") + 11, made + "=\r\n");
    machine.AddFile(world.log, log);
    // As the installation itself would have recorded it.
    machine.SetRegistry(setup::RegistryRoot::LocalMachine,
                        std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName("Acme App"),
                        "PellmarkLogDigest", install::FileDigest(log));
    ScriptedView view({});
    MemoryLog lines;
    const SessionResult result = RunUninstallSession({kInstalled, "", true}, world.host, view, lines);

    EXPECT_EQ(result.exitCode, setup::kExitDone);
    EXPECT_EQ(result.phases, kWholeRemoval);
    EXPECT_FALSE(machine.FileExists(made));
    EXPECT_EQ(machine.Content(shared), "library");
    // The file left in place is reported as kept, not as failed, which is why the exit code above
    // is still the success one.
    EXPECT_EQ(result.uninstall.kept, std::vector<std::string>{shared});
    EXPECT_FALSE(machine.FileExists(kApp));
}

// ---- Runs that end before their undo is done ---------------------------------------------------

// A machine where the installation replaces things: an earlier app.exe in
// the folder and an earlier value of the registry entry the product writes.
void ArrangeEarlierState(SetupWorld& w) {
    // Without this the host keeps no run folders, and a killed run would leave no journal for the
    // next one to undo.
    w.host.keepsRunFolders = true;
    // The product brings its own app.exe and writes Version 1.0, so "old app" and "0.9" can be
    // found afterwards only if they were left alone or put back.
    w.host.machine.AddFile(kApp, "old app");
    w.host.machine.SetRegistry(setup::RegistryRoot::CurrentUser, "Software\\Acme", "Version", "0.9");
}

// Killed at each step the run announces on its journal (each is written
// before the change it names), then a new run: it undoes the killed one
// before anything else, and the machine is as before the killed run.
TEST(SetupSession, ARunKilledAtAnyStepIsUndoneFirstByTheNextRun) {
    // An undisturbed run is made first to count its journal lines; the loop then kills one run at
    // each of them. When the installation gains a step, the loop covers it without a change here.
    size_t lines = 0;  // what a whole run writes
    {
        SetupWorld world;
        ArrangeEarlierState(world);
        ScriptedView view({.folders = Folders({kFolder})});
        MemoryLog log;
        const SessionResult result = RunSetupSession(world.Request(false), world.host, view, log);
        ASSERT_EQ(result.exitCode, setup::kExitDone);
        EXPECT_TRUE(world.host.runs.empty()) << "an installation kept leaves no run folder";
        lines = world.host.linesWritten;
    }
    // Guards the loop below: with a count near 0 it would pass while testing hardly anything.
    ASSERT_GT(lines, 10u);
    for (size_t kill = 1; kill <= lines; ++kill) {
        SCOPED_TRACE("killed writing journal line " + std::to_string(kill));
        SetupWorld world;
        ArrangeEarlierState(world);
        const std::vector<std::string> before = world.host.machine.Snapshot("C:\\Temp\\");
        world.host.killAtLine = kill;
        {
            ScriptedView view({.folders = Folders({kFolder})});
            MemoryLog log;
            // The throw is required for each line. The counting run was attended and the killed
            // ones are not, so both must write the same number of journal lines; were the
            // unattended run shorter, the last kills would never come and this would fail.
            EXPECT_THROW(RunSetupSession(world.Request(true), world.host, view, log), Killed);
        }
        ASSERT_EQ(world.host.runs.size(), 1u);
        // Killed while it copied over the earlier app.exe, the run leaves the
        // new one beside it: the undo takes that away too.
        const auto& [runFolder, stored] = *world.host.runs.begin();
        // Reads the journal the way the next run would, to learn whether the killed run had
        // already announced a change to app.exe. Only then can a half-written replacement lie
        // beside it.
        const install::Journal announced = install::ReadJournalFile(stored.journal, runFolder + "backups\\").journal;
        if (std::ranges::any_of(announced, [](const install::JournalEntry& e) { return e.path == kApp; }))
            world.host.machine.AddFile(install::ReplacementPathOf(kApp), "half a new app");
        // 0 means never: the next run must be free to finish the undo without being killed itself.
        world.host.killAtLine = 0;
        // An empty script has no folder to give, so the run cancels at the choices and installs
        // nothing. Whatever differs from the earlier snapshot is then the fault of the undo alone.
        ScriptedView view({});  // the next run, cancelled at the choices
        MemoryLog log;
        const SessionResult result = RunSetupSession(world.Request(false), world.host, view, log);
        EXPECT_EQ(result.phases, (std::vector<Phase>{Recovering, Expanding, Configured, Choosing, Done}));
        EXPECT_EQ(world.host.machine.Snapshot("C:\\Temp\\"), before);
        EXPECT_EQ(world.host.machine.Content(kApp), "old app");
        EXPECT_TRUE(world.host.runs.empty()) << "the run folder goes once its undo is done";
        // The header and the first record: nothing was changed before line 3.
        if (kill > 2) {
            ExpectInOrder(log.lines,
                          {"Undoing an earlier installation into " + kInstalled + ": *",
                           "Undid the earlier installation into " + kInstalled},
                          "the log's lines");
            ExpectInOrder(view.shown, {"recover An earlier run of setup did not finish installing into " + kInstalled + "*"},
                          "the view's events");
        }
    }
}

// A power cut at each step: the journal keeps only what was flushed to the
// disk. The next run's undo may leave something the lost records had made,
// but never loses what was there before: each change that replaces
// something is on the disk before it is made.
TEST(SetupSession, APowerCutAtAnyStepNeverLosesWhatWasThereBefore) {
    size_t lines = 0;
    {
        // As in the test before, an undisturbed run supplies the number of journal lines to cut
        // at.
        SetupWorld world;
        ArrangeEarlierState(world);
        ScriptedView view({.folders = Folders({kFolder})});
        MemoryLog log;
        ASSERT_EQ(RunSetupSession(world.Request(false), world.host, view, log).exitCode, setup::kExitDone);
        lines = world.host.linesWritten;
    }
    size_t unflushed = 0;  // power cuts that lost records: the test would be empty without
    for (size_t cut = 1; cut <= lines; ++cut) {
        SCOPED_TRACE("power cut writing journal line " + std::to_string(cut));
        SetupWorld world;
        ArrangeEarlierState(world);
        world.host.killAtLine = cut;
        {
            ScriptedView view({.folders = Folders({kFolder})});
            MemoryLog log;
            EXPECT_THROW(RunSetupSession(world.Request(true), world.host, view, log), Killed);
        }
        ASSERT_EQ(world.host.runs.size(), 1u);
        // The reference is used only before the next run starts, since that run removes the
        // folder, and with it this entry, once its undo is done.
        FakeHost::StoredRun& run = world.host.runs.begin()->second;
        // Count before cutting, as the two lengths are equal afterwards. onDisk is a length in the
        // journal text: of 900 characters with 700 flushed, the cut leaves the first 700.
        if (run.onDisk < run.journal.size()) ++unflushed;
        run.journal.resize(run.onDisk);
        world.host.killAtLine = 0;
        ScriptedView view({});
        MemoryLog log;
        // The result is not looked at, and there is no comparison with a snapshot: new files whose
        // records were lost may stay. Only the two things that were there before the run, the
        // earlier app.exe and the earlier value, must survive at every cut.
        RunSetupSession(world.Request(false), world.host, view, log);
        EXPECT_EQ(world.host.machine.Content(kApp), "old app");
        EXPECT_EQ(world.host.machine.ReadRegistryValue(setup::RegistryRoot::CurrentUser, "Software\\Acme", "Version").text,
                  "0.9");
    }
    EXPECT_GT(unflushed, 0u);
}

// A journal damaged in the middle (not a record cut off at its end) is
// never gone by: the run says which folder holds it and what to do, keeps
// it, and installs nothing, attended or not.
TEST(SetupSession, ADamagedJournalIsNeitherUndoneNorInstalledOver) {
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "attended");
        SetupWorld world;
        ArrangeEarlierState(world);
        install::JournalEntry removal;
        removal.kind = install::JournalEntry::Kind::FileWritten;
        removal.path = kApp;
        std::string damaged = install::JournalRecordLine(removal);
        // Changes one character to something it surely was not: '0' becomes '1' and anything else
        // becomes '0'.
        damaged[2] = damaged[2] == '0' ? '1' : '0';  // its checksum
        const std::string folder = "C:\\Temp\\runs\\r9\\";
        // The intact record behind the damaged one is what puts the damage in the middle. Were the
        // damaged record the last, it could pass for one cut off by a kill, which a recovery has
        // to accept.
        world.host.runs[folder].journal =
            install::JournalHeaderLine(kInstalled) + damaged + install::JournalRecordLine(removal);
        const std::vector<std::string> before = world.host.machine.Snapshot("C:\\Temp\\");
        ScriptedView view({.folders = Folders({kFolder})});
        MemoryLog log;
        // The script offers a valid folder, so nothing but the damaged journal can stop this run.
        // The phases prove it: after Recovering comes Done, with no expansion and no choice.
        const SessionResult result = RunSetupSession(world.Request(unattended), world.host, view, log);

        EXPECT_EQ(result.exitCode, setup::kExitFailed);
        EXPECT_EQ(result.phases, (std::vector<Phase>{Recovering, Done}));
        EXPECT_EQ(world.host.machine.Snapshot("C:\\Temp\\"), before);
        EXPECT_EQ(world.host.machine.Content(kApp), "old app");
        EXPECT_EQ(world.host.runs.count(folder), 1u) << "the run folder stays";
        ExpectInOrder(log.lines, {"Error: Setup cannot undo the earlier run kept in " + folder + ": *"},
                      "the log's lines");
        EXPECT_NE(result.error.find("an administrator"), std::string::npos) << result.error;
    }
}

// The view of a run whose undo is blocked: the earlier app.exe cannot be put
// back while the undo runs (another program holds it).
class BlockedUndoView : public ScriptedView {
public:
    // The host is held by reference because the machine to interfere with does not exist yet when
    // the view is made.
    BlockedUndoView(Script script, FakeHost& host) : ScriptedView(std::move(script)), host_(host) {}
    void InstallPhaseText(const std::string& text) override {
        // Set only when the undo is announced, since the installation must first succeed in
        // copying the new app.exe over the earlier one. It has to act on the machine the session
        // holds: the host's own copy is not the one being worked on at that moment. The pointer is
        // null when no session holds a machine.
        if (text == "Undoing the installation" && host_.liveMachine) host_.liveMachine->failCopyTo.insert(kApp);
    }

private:
    FakeHost& host_;
};

// Three runs on one world: the first fails and cannot put app.exe back, the second has its
// recovery declined, the third finishes it. Each starts from what the one before left in the host.
TEST(SetupSession, AnUndoThatIsBlockedKeepsTheBackupsAndTheNextRunFinishesIt) {
    SetupWorld world;
    ArrangeEarlierState(world);
    const std::vector<std::string> before = world.host.machine.Snapshot("C:\\Temp\\");
    // Fails late: the registry value is written after every file.
    world.host.machine.failRegistry.insert("HKEY_CURRENT_USER\\Software\\Acme");
    BlockedUndoView blocked({.folders = Folders({kFolder})}, world.host);
    MemoryLog log;
    const SessionResult failed = RunSetupSession(world.Request(true), world.host, blocked, log);
    EXPECT_EQ(failed.exitCode, setup::kExitFailed);
    const std::string kept = "C:\\Temp\\runs\\r1\\";
    EXPECT_EQ(failed.keptRunFolder, kept);
    ASSERT_EQ(world.host.runs.count(kept), 1u);
    // Valid only until the last run below empties the map, so everything about the kept folder is
    // checked before that.
    const FakeHost::StoredRun& run = world.host.runs[kept];
    EXPECT_TRUE(run.kept);
    // One line, backup 1 to app.exe: whatever the undo had already put back is not listed again.
    EXPECT_EQ(run.restoreList, kept + "backups\\1 -> " + kApp + "\r\n") << "only what is still to be done";
    EXPECT_EQ(world.host.machine.Content(kept + "backups\\1"), "old app") << "the backup stays";
    EXPECT_NE(world.host.machine.Content(kApp), "old app");
    ExpectInOrder(log.lines, {"Undoing the installation", "Could not undo " + kApp + "*",
                              "Kept what is still to be undone in " + kept},
                  "the log's lines");
    EXPECT_TRUE(std::any_of(blocked.shown.begin(), blocked.shown.end(), [&](const std::string& line) {
        return line.rfind("message ", 0) == 0 &&
               line.find("What is still to be put back is kept in " + kept) != std::string::npos;
    })) << "the undo's message names the folder";

    // The other program lets go; the next run puts version 1 back first.
    world.host.machine.failCopyTo.clear();
    // Both must be cleared on the host's machine. When a session lets go of its machine, the whole
    // state is copied back, including the failure that was switched on during the undo, and the
    // next run starts from that copy.
    world.host.machine.failRegistry.clear();
    // Declining has to come first, because the accepted recovery uses up the run folder.
    for (const bool recover : {false, true}) {
        SCOPED_TRACE(recover ? "undone" : "declined");
        ScriptedView view({.recover = recover});
        MemoryLog next;
        const SessionResult result = RunSetupSession(world.Request(false), world.host, view, next);
        if (!recover) {
            EXPECT_EQ(result.phases, (std::vector<Phase>{Recovering, Done}));
            EXPECT_EQ(result.exitCode, setup::kExitFailed);
            EXPECT_EQ(world.host.runs.count(kept), 1u) << "a declined undo keeps everything";
            ExpectInOrder(view.shown, {"recover *", "message The earlier installation into " + kInstalled + " was not undone*"},
                          "the view's events");
            continue;
        }
        EXPECT_EQ(result.phases.front(), Recovering);
        EXPECT_EQ(result.recovered, std::vector<std::string>{kInstalled});
        EXPECT_EQ(world.host.machine.Content(kApp), "old app");
        // The whole machine is compared, not just app.exe: the blocked undo and the later one
        // together must have taken back each change of the first run.
        EXPECT_EQ(world.host.machine.Snapshot("C:\\Temp\\"), before);
        EXPECT_TRUE(world.host.runs.empty());
    }
}

// The uninstaller of the title finishes an earlier undo too, before it reads its log.
TEST(UninstallSession, AnEarlierRunsUndoIsFinishedBeforeTheRemoval) {
    SetupWorld world;
    ArrangeEarlierState(world);
    const std::vector<std::string> before = world.host.machine.Snapshot("C:\\Temp\\");
    // Far enough into the journal for there to be changes to undo. The EXPECT_THROW below also
    // shows that the run really writes 20 lines; if it got shorter, this number would have to come
    // down.
    world.host.killAtLine = 20;
    {
        ScriptedView view({.folders = Folders({kFolder})});
        MemoryLog log;
        EXPECT_THROW(RunSetupSession(world.Request(true), world.host, view, log), Killed);
    }
    world.host.killAtLine = 0;
    // The removal is declined, so it changes nothing itself and the snapshot below judges the undo
    // alone.
    ScriptedView view({.confirmRemoval = false});
    MemoryLog log;
    // The undo works on the host's install machine, while the removal reads the uninstall machine,
    // which this world leaves without an installation. Hence only the order is checked, Recovering
    // before Reading, together with the restored state.
    const SessionResult result = RunUninstallSession({kInstalled, "", true}, world.host, view, log);
    EXPECT_EQ(result.phases.front(), Recovering);
    EXPECT_EQ(result.phases.at(1), Reading);
    EXPECT_EQ(world.host.machine.Snapshot("C:\\Temp\\"), before);
    EXPECT_TRUE(world.host.runs.empty());
}

}  // namespace
}  // namespace pellmark::session::testing

namespace pellmark::session::testing {
namespace {

const std::string kEntry = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Acme App";

// A value that is not there comes back with the kind ValueMissing, so a caller can tell "no run
// recorded" from a record by the kind alone.
setup::RegistryValue RecordIn(const install::testing::FakeUninstallMachine& machine) {
    return machine.ReadRegistryValue(setup::RegistryRoot::LocalMachine, kEntry, "PellmarkUninstallRun");
}

// Thrown at a checkpoint: the run ends there as when its process is killed
// (nothing of the session runs after that point).
struct Killed {};

// A removal records its run in the entry before removing anything; killed
// midway, the next start of the uninstaller says so and finishes it (the
// person still confirms; unattended it just goes on). While the recorded
// run still goes, a second one removes nothing and ends with 1.
TEST(UninstallSession, ARemovalKilledMidwayIsFinishedByTheNextStartAndARunningOneIsNeverJoined) {
    const std::string unfinished = "The last removal of Acme App did not finish; Setup finishes it now.";
    const std::string running = "Acme App is being removed by another run.";
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "attended");
        UninstallWorld world;
        FakeHost& host = world.host;
        install::testing::FakeUninstallMachine& machine = host.uninstaller;
        setup::RegistryValue recordAtKill;
        host.atCheckpoint = [&](std::string_view point) {
            // Other checkpoints are passed by. This one is reached when the record has been
            // written and the first file has gone, as the checks after the kill confirm.
            if (point != "removing") return;
            // Copied at the moment of the kill, to show that the record was there by then and not
            // written by something later. Killed is the type declared just above, which hides the
            // fixture's type of the same name in this part.
            recordAtKill = RecordIn(machine);
            throw Killed{};
        };
        {
            ScriptedView view({});
            MemoryLog log;
            EXPECT_THROW(RunUninstallSession({kInstalled, "", unattended}, host, view, log), Killed);
        }
        ASSERT_EQ(recordAtKill.kind, setup::RegistryValue::Kind::String);
        // The two numbers of the host's run identity, {5000, 42}, with a space between them.
        EXPECT_EQ(recordAtKill.text, "5000 42");
        EXPECT_FALSE(machine.FileExists(kApp)) << "the first file went";
        EXPECT_TRUE(machine.FileExists(world.log)) << "the log stays to finish by";
        // Needed before the next starts, which pass the same checkpoint and would be killed there
        // as well.
        host.atCheckpoint = nullptr;
        host.checkpoints.clear();

        // The killed run still goes on, as far as the system says: nothing is removed.
        host.run = {6000, 43};
        // With a new identity of its own, {6000, 43}, this run finds the recorded 5000 42 among
        // the live ones, so the host answers that it has not ended.
        host.liveRuns = {{5000, 42}};
        const std::vector<std::string> halfDone = machine.Snapshot(kWork);
        {
            ScriptedView view({});
            MemoryLog log;
            const SessionResult result = RunUninstallSession({kInstalled, "", unattended}, host, view, log);
            // The failed code attended as well, unlike the refusals for a changed log, which end
            // an attended run with success.
            EXPECT_EQ(result.exitCode, setup::kExitFailed);
            EXPECT_EQ(result.phases, (std::vector<Phase>{Reading, Done}));
            ExpectInOrder(log.lines, {"Error: " + running}, "the log's lines");
            ExpectInOrder(view.shown, {"message " + running}, "the view's events");
            EXPECT_EQ(machine.Snapshot(kWork), halfDone) << "nothing removed";
        }

        // It has ended: this start finishes the removal, saying so first.
        host.liveRuns.clear();
        ScriptedView view({});
        MemoryLog log;
        // The killed run had already removed app.exe, so this one meets log entries whose files
        // are gone. It must take that as done and not as a failure, or it could not end with the
        // success code.
        const SessionResult finished = RunUninstallSession({kInstalled, "", unattended}, host, view, log);
        EXPECT_EQ(finished.exitCode, setup::kExitDone);
        EXPECT_EQ(finished.phases, kWholeRemoval);
        ExpectInOrder(log.lines, {unfinished, "Uninstallation finished: everything the log names was removed"},
                      "the log's lines");
        ExpectInOrder(view.shown, {"confirm Acme App | " + unfinished, "removed " + kAllRemoved},
                      "the view's events");
        EXPECT_EQ(machine.Snapshot(kWork), world.before) << "files, shortcuts, values and entry gone";
    }
}

// A removal that ends with something left keeps the entry (the way back),
// but no longer names a run in it, not even the killed one it finished: the
// next start is no finishing of a killed one.
TEST(UninstallSession, ARemovalThatEndsLeavesNoRecordOfItsRun) {
    UninstallWorld world;
    world.host.uninstaller.failRemove.insert(kApp);
    // A record of a run that is neither this one, {5000, 42}, nor in the empty list of live runs.
    // The host therefore says it has ended, and this removal takes over as the one finishing it.
    world.host.uninstaller.SetRegistry(setup::RegistryRoot::LocalMachine, kEntry, "PellmarkUninstallRun", "4000 7");
    ScriptedView view({});
    MemoryLog log;
    const SessionResult result = RunUninstallSession({kInstalled, "", false}, world.host, view, log);
    EXPECT_EQ(result.phases, kWholeRemoval);
    // The entry must stay because app.exe stayed: without it the product could no longer be
    // removed from Windows' list.
    EXPECT_TRUE(world.host.uninstaller.RegistryKeyExists(setup::RegistryRoot::LocalMachine, kEntry));
    // Gone altogether, not merely replaced by this run's own identity, so the next start is an
    // ordinary removal again.
    EXPECT_EQ(RecordIn(world.host.uninstaller).kind, setup::RegistryValue::Kind::ValueMissing);
}

}  // namespace
}  // namespace pellmark::session::testing

namespace pellmark::session::testing {
namespace {

// The licence reaches the view in the process code page: an unmarked
// medium's in the system's code page, one that says its encoding in that.
TEST(SetupSession, TheLicenceReachesTheViewInTheProcessCodePage) {
    struct LicenceView : ScriptedView {
        using ScriptedView::ScriptedView;
        // Two levels, as there are two questions: the outer one says whether the view was told of
        // the configuration at all, the inner one whether the medium has a licence.
        std::optional<std::optional<std::string>> licence;
        void Configured(const SetupMedium& medium) override {
            licence = medium.licence;
            ScriptedView::Configured(medium);
        }
    };
    // In the first row the single byte E9 of cp1252 becomes C3 A9 in UTF-8. In the second, FF FE
    // marks UTF-16 little endian and 1F 04 is the character U+041F, which is D0 9F in UTF-8; the
    // mark itself must not reach the view.
    const struct Case {
        const char* what;
        std::optional<std::string> file;
        std::optional<std::string> shown;
    } cases[] = {
        {"in the system's 1252", "Caf\xE9\r\n", "Caf\xC3\xA9\r\n"},
        {"in UTF-16 LE", std::string("\xFF\xFE\x1F\x04", 4), "\xD0\x9F"},
        {"none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetupWorld world;
        // Written as a real file into the work folder before the run, so that it lies beside what
        // the expansion puts there. In the last row nothing is written and the view must be told
        // of no licence rather than of an empty one.
        if (c.file) pellmark::testing::WriteFile(world.fs.HostPath(std::string(kWork) + "license.txt"), TextBytes(*c.file));
        // The default script cancels at the choices. By then Configured has been passed, so the
        // licence has arrived and nothing needs to be installed.
        LicenceView view(Script{});
        MemoryLog log;
        RunSetupSession(world.Request(false), world.host, view, log);
        // Asserted, not merely expected: the next line reads the inner value, which would be
        // undefined if the view had never been told of a configuration.
        ASSERT_TRUE(view.licence.has_value());
        EXPECT_EQ(*view.licence, c.shown);
    }
}

}  // namespace
}  // namespace pellmark::session::testing
