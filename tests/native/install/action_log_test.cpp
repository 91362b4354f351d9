/*
 * Checks the wording of the install and uninstall log, and that watching a run through a logging
 * observer changes nothing about it. The first tests feed hand-built results to the text functions
 * and compare whole strings. The later ones run RunInstallation and RunUninstall on a
 * FakeUninstallMachine, with a recording observer that is passed either directly or wrapped in a
 * logging one. The recorders word each change with the same text functions in told, so a log can
 * be compared with it line for line. Uninstall tests mostly install first from the shared Request,
 * because the removal reads the log which that installation leaves in the folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

#include "engine/install/action_log.h"
#include "engine/install/action_texts.h"
#include "engine/install/logging_observers.h"
#include "tests/native/install/fake_uninstall_machine.h"

namespace pellmark::install {
namespace {

using setup::RegistryRoot;
using testing::FakeUninstallMachine;

// The folder constants differ on purpose: kWork and kFolder end in a backslash because the tests
// append file names to them directly, while kWindows has none.
constexpr const char* kWindows = "C:\\Windows";
constexpr const char* kWork = "C:\\Temp\\work\\";
constexpr const char* kFolder = "C:\\Program Files\\Acme\\";
constexpr const char* kTitle = "Acme App";
// The last part of the key is the same text as kTitle, which is what the install request passes as
// its title. Change the two together, or the uninstall entry expectations no longer match.
constexpr const char* kEntryKey = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Acme App";

// A log in memory: the lines as written, without time stamps.
class MemoryLog : public ActionLog {
public:
    // Lines are kept exactly as handed over. Stamping and the escaping of line breaks belong to
    // LogLine and are tested apart, so the comparisons below do not depend on the clock.
    void Write(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

TEST(ActionLog, TimeStampsArePaddedAndALineNeverBreaks) {
    // The array holds a zero byte in its middle, so the string is built further down with an
    // explicit length of sizeof minus one, which drops only the closing terminator. Built from the
    // pointer alone it would end after "nul" and the other control characters would go untested.
    static constexpr char kControls[] = "nul\0bell\a esc\x1b del\x7f tab\tend";
    // Month, day, hour, minute and second all have one digit here, so each shows its leading zero:
    // 2026, 3, 7, 9, 5, 1 becomes "2026-03-07 09:05:01". The second case has two digits throughout
    // and an empty text, which still leaves the stamp and its trailing space.
    const LocalTime morning{2026, 3, 7, 9, 5, 1};
    const struct {
        LocalTime time;
        std::string text, line;
    } cases[] = {
        {morning, "Created folder C:\\App\\", "2026-03-07 09:05:01 Created folder C:\\App\\"},
        {{1999, 12, 31, 23, 59, 59}, "", "1999-12-31 23:59:59 "},
        {morning, "Error: first\r\nsecond\rthird\nfourth", "2026-03-07 09:05:01 Error: first<CR><LF>second<CR>third<LF>fourth"},
        {morning, std::string(kControls, sizeof kControls - 1),
         "2026-03-07 09:05:01 nul<0x00>bell<0x07> esc<0x1B> del<0x7F> tab\tend"},
        // Backslashes and letters after them are a path's, never an escape.
        {morning, "C:\\root\\new\\x.txt caf\xc3\xa9", "2026-03-07 09:05:01 C:\\root\\new\\x.txt caf\xc3\xa9"},
    };
    // The table covers both line break characters, one by one and as a pair: each becomes a
    // visible <CR> or <LF>, so one text stays one line in the log. Other control characters become
    // their hex code, except the tab, which passes through, as do bytes above 0x7F.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(LogLine(c.time, c.text), c.line);
    }
}

// Sets only the two fields every entry in these tests needs. The rest keep their defaults, so a
// case that depends on root, name, value, before or existedBefore has to set it itself.
JournalEntry Entry(JournalEntry::Kind kind, std::string path) {
    JournalEntry entry;
    entry.kind = kind;
    entry.path = std::move(path);
    return entry;
}

TEST(ActionTexts, EveryJournalEntryNamesItsPlaceAndItsValues) {
    using Kind = JournalEntry::Kind;
    // The variants below are copies with existedBefore turned on, so each pair differs only in
    // whether something was there already. That flag picks the ending or the verb: "(overwrote the
    // file there)" for files, "Replaced" instead of "Created" for shortcuts.
    JournalEntry overwrote = Entry(Kind::FileWritten, "C:\\App\\app.exe");
    overwrote.existedBefore = true;
    JournalEntry link = Entry(Kind::ShortcutWritten, "C:\\Users\\u\\Desktop\\App.lnk");
    link.value = "C:\\App\\app.exe";
    JournalEntry relinked = link;
    relinked.existedBefore = true;
    JournalEntry ini = Entry(Kind::IniValueWritten, "C:\\Windows\\acme.ini");
    ini.section = "Options";
    ini.name = "Path";
    ini.value = "C:\\App";
    // For INI values the flag alone is not the whole story: the earlier value goes in before and
    // is quoted in the text. Without the flag the line ends in "(new)".
    JournalEntry iniOver = ini;
    iniOver.existedBefore = true;
    iniOver.before = "C:\\Old";
    JournalEntry key = Entry(Kind::RegistryKeyCreated, "Software\\Acme");
    key.root = RegistryRoot::LocalMachine;
    JournalEntry value = Entry(Kind::RegistryValueWritten, "Software\\Acme\\Suite");
    value.root = RegistryRoot::CurrentUser;
    value.name = "User";
    value.value = "Tester";
    JournalEntry valueOver = value;
    valueOver.existedBefore = true;
    valueOver.before = "Old User";
    // Copied from value and not from valueOver, so before stays unset while existedBefore is true.
    // That combination is what yields "a value that is not text". A numeric value is also printed
    // without quotes, as 7 (number).
    JournalEntry numberOver = value;
    numberOver.existedBefore = true;  // a value there before that was no text
    numberOver.name = "Count";
    numberOver.value = "7";
    numberOver.numberValue = true;
    // Has the same kind as an ordinary registry value. Only its key, below the uninstall branch,
    // makes the text say "uninstall entry value". The value contains quotes of its own, and the
    // expected text shows them unescaped inside the outer pair, hence the doubled quote at its
    // start.
    JournalEntry entry = Entry(Kind::RegistryValueWritten, kEntryKey);
    entry.root = RegistryRoot::LocalMachine;
    entry.name = "UninstallString";
    entry.value = "\"C:\\App\\setup.exe\" Acme App";
    // The cast makes a kind that the named cases above do not use. The text is then expected to
    // fall back on the number, the path, the value and a general note that something was replaced.
    JournalEntry unknown = Entry(static_cast<Kind>(99), "C:\\App\\locked.dll");
    unknown.value = "C:\\Temp\\work\\locked.dll";
    unknown.existedBefore = true;

    const struct {
        JournalEntry entry;
        std::string text;
    } cases[] = {
        {Entry(Kind::FolderCreated, "C:\\App\\docs\\"), "Created folder C:\\App\\docs\\"},
        {Entry(Kind::FileWritten, "C:\\App\\readme.txt"), "Installed file C:\\App\\readme.txt"},
        {overwrote, "Installed file C:\\App\\app.exe (overwrote the file there)"},
        {link, "Created shortcut C:\\Users\\u\\Desktop\\App.lnk -> C:\\App\\app.exe"},
        {relinked, "Replaced shortcut C:\\Users\\u\\Desktop\\App.lnk -> C:\\App\\app.exe"},
        {ini, "Wrote INI value C:\\Windows\\acme.ini [Options] \"Path\" = \"C:\\App\" (new)"},
        {iniOver, "Wrote INI value C:\\Windows\\acme.ini [Options] \"Path\" = \"C:\\App\" (before: \"C:\\Old\")"},
        {key, "Created registry key HKEY_LOCAL_MACHINE\\Software\\Acme"},
        {value, "Wrote registry value HKEY_CURRENT_USER\\Software\\Acme\\Suite \"User\" = \"Tester\" (new)"},
        {valueOver,
         "Wrote registry value HKEY_CURRENT_USER\\Software\\Acme\\Suite \"User\" = \"Tester\" (before: \"Old User\")"},
        {numberOver,
         "Wrote registry value HKEY_CURRENT_USER\\Software\\Acme\\Suite \"Count\" = 7 (number) "
         "(before: a value that is not text)"},
        {entry, "Wrote uninstall entry value HKEY_LOCAL_MACHINE\\" + std::string(kEntryKey) +
                    " \"UninstallString\" = \"\"C:\\App\\setup.exe\" Acme App\" (new)"},
        {Entry(Kind::FileRemoved, "C:\\Temp\\work\\build\\app.exe"), "Removed work copy C:\\Temp\\work\\build\\app.exe"},
        // A kind added later still gets a line with everything it holds.
        {unknown, "Changed (kind 99) C:\\App\\locked.dll = \"C:\\Temp\\work\\locked.dll\" (replaced what was there)"},
    };
    // The expected text doubles as the trace, so a failure names the case without a separate
    // label.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JournalEntryText(c.entry), c.text);
    }
}

TEST(ActionTexts, AnInstallationEndsWithWhatWasSkippedWhatStoppedItAndTheOutcome) {
    InstallResult fine;
    InstallResult someFailed;
    // Failed files appear only as a count in the closing line, since each one is already logged
    // through FileFailed while the run goes on. Skipped entries have no such callback in the
    // install observer, so they are listed one by one here.
    someFailed.failedFiles = {{"C:\\App\\a.dll", "Access is denied."}, {"C:\\App\\b.dll", "Access is denied."}};
    someFailed.skipped = {{"bad.ini,Options", "the entry has too few fields"}};
    InstallResult stopped;
    // Two errors joined by a line break in one string. They are expected as two "Error:" lines
    // followed by "Installation failed", not as one line with the break escaped.
    stopped.fatalError = "Setup could not write the INI value x: Access is denied.\r\nSetup could not write its log y: Disk full";
    InstallResult cancelled;
    cancelled.cancelled = true;
    InstallResult restart;
    restart.restartNeeded = true;
    // A Count of 65536 with two entries there: the empty ones are skipped alike.
    InstallResult countTooHigh;
    const FailedItem empty{"", "the entry \"\" has fewer than three fields"};
    countTooHigh.skipped = {{"bad.ini,Options", "the entry has too few fields"}};
    countTooHigh.skipped.insert(countTooHigh.skipped.end(), 65534, empty);
    countTooHigh.skipped.push_back({"C:\\App\\", "the path cannot be recorded in the uninstall log"});
    countTooHigh.skipped.push_back(empty);
    const struct {
        const char* name;
        InstallResult result;
        std::vector<std::string> texts;
    } cases[] = {
        {"everything", fine, {"Installation finished"}},
        {"failed files and a skipped entry",
         someFailed,
         {"Skipped configuration entry bad.ini,Options: the entry has too few fields",
          "Installation finished; 2 files could not be installed"}},
        {"two errors, one line each",
         stopped,
         {"Error: Setup could not write the INI value x: Access is denied.",
          "Error: Setup could not write its log y: Disk full", "Installation failed"}},
        {"a run of alike skips, one line",
         countTooHigh,
         {"Skipped configuration entry bad.ini,Options: the entry has too few fields",
          "Skipped configuration entry : the entry \"\" has fewer than three fields (65534 times in a row)",
          "Skipped configuration entry C:\\App\\: the path cannot be recorded in the uninstall log",
          "Skipped configuration entry : the entry \"\" has fewer than three fields", "Installation finished"}},
        {"cancelled", cancelled, {"Installation cancelled"}},
        {"a file replaced at the restart", restart, {"Installation finished; Windows must restart to complete it"}},
    };
    // Whole lists are compared, so the order counts as well: skipped entries or errors first, the
    // outcome last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstallResultTexts(c.result), c.texts);
    }
}

// A finished expansion gives one line per written path and then the totals taken from Members and
// Bytes. For the failed and cancelled ones only the last line is checked.
TEST(ActionTexts, TheExpansionNamesEveryMemberAndTheOutcome) {
    BootstrapResult done;
    done.Members = 2;
    done.Bytes = 300;
    done.Written = {"C:\\Temp\\w\\app.exe", "C:\\Temp\\w\\docs\\readme.txt"};
    EXPECT_EQ(ExpansionTexts(done),
              (std::vector<std::string>{"Expanded C:\\Temp\\w\\app.exe",
                                        "Expanded C:\\Temp\\w\\docs\\readme.txt", "Expanded 2 files, 300 bytes"}));
    BootstrapResult failed;
    failed.ExpandFailed = true;
    failed.Error = "Stream read failed: D:\\disk.002: Data error";
    EXPECT_EQ(ExpansionTexts(failed).back(), "Expansion failed: Stream read failed: D:\\disk.002: Data error");
    // ExpandFailed is still set from the case above, so both flags are on at this point. The
    // cancellation has to win in the wording, with the error text kept behind it.
    failed.Cancelled = true;
    EXPECT_EQ(ExpansionTexts(failed).back(), "Expansion cancelled: Stream read failed: D:\\disk.002: Data error");
}

// ---- The observers ----------------------------------------------------------------------------

// Everything the page would be told, in order, and answers from a script.
class RecordingInstallObserver : public InstallObserver {
public:
    // cancelAfter is how many times the question is answered with no before the answer turns to
    // yes. The default, SIZE_MAX, can never be exceeded by a size_t counter, so such a page never
    // cancels.
    explicit RecordingInstallObserver(size_t cancelAfter = SIZE_MAX) : cancelAfter_(cancelAfter) {}
    void PhaseText(const std::string& text) override { calls.push_back("phase " + text); }
    void FileText(const std::string& text) override { calls.push_back("file " + text); }
    void ShortcutText(const std::string& text) override { calls.push_back("shortcut " + text); }
    void Progress(size_t position, size_t maximum) override {
        calls.push_back("progress " + std::to_string(position) + "/" + std::to_string(maximum));
    }
    void StepStarted(int step) override { calls.push_back("step " + std::to_string(step)); }
    // Stored twice for two different checks: calls shows that two pages were told the same things
    // in the same order, told is what the log must contain. FileFailed does the same, which keeps
    // changes and failures in one common order.
    void Recorded(const JournalEntry& entry) override {
        calls.push_back("recorded " + entry.path);
        told.push_back(JournalEntryText(entry));
    }
    void FileFailed(const FailedItem& item) override {
        calls.push_back("failed " + item.path);
        told.push_back(FailedFileText(item));
    }
    bool CancelRequested() override {
        // Counted before the comparison. With cancelAfter 2 the first and second questions give 1
        // > 2 and 2 > 2, both false, and the third gives 3 > 2, which is true and stays so.
        ++cancelAsked;
        return cancelAsked > cancelAfter_;
    }

    // Questions about cancelling are not entered here, only counted in cancelAsked.
    std::vector<std::string> calls;
    std::vector<std::string> told;  // the changes and failures, worded as the log words them
    size_t cancelAsked = 0;

private:
    size_t cancelAfter_;
};

// Setup's work folder, a payload of three files, one INI and one registry
// value, a shortcut: something of every kind a run records.
void PrepareMachine(FakeUninstallMachine& machine) {
    machine.AddFolder("C:\\Program Files");
    machine.AddFolder("C:\\Windows\\System");
    machine.AddFolder("C:\\Users\\u\\Desktop");
    machine.AddFolder("C:\\Users\\u\\Start Menu\\Programs");
    // Setup's own three files lie directly in the work folder, beside the payload under build. The
    // uninstall tests expect to find and remove their copies in the installation folder.
    for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"})
        machine.AddFile(std::string(kWork) + own, std::string("own ") + own);
    machine.AddFile(std::string(kWork) + "build\\app.exe", "app");
    machine.AddFile(std::string(kWork) + "build\\acme.dll", "library");
    machine.AddFile(std::string(kWork) + "build\\data\\info.txt", "info");
    // The value that Request overwrites. It makes the journal carry a before value, and later
    // makes the uninstaller put C:\Old back instead of deleting the value.
    machine.SetIni("C:\\Windows\\acme.ini", "Options", "Path", "C:\\Old");
}

// The one description of the product that every installation in these tests uses, and
// RemovalRequest takes its lists from it too. A change here moves the expected paths in both
// halves of the tests.
InstallRequest Request() {
    InstallRequest request;
    request.installFolder = kFolder;
    request.windowsDir = kWindows;
    request.workDir = kWork;
    request.title = kTitle;
    request.shell = {"C:\\Users\\u\\Desktop\\", "C:\\Users\\u\\Start Menu\\Programs\\", "C:\\Users\\u\\Start Menu\\",
                     ""};
    // Each line names a target and a source under C:\build, and the matching copy lies under build
    // in the work folder. "System" ends in C:\Windows\System, and the tab form with "data" in the
    // data folder below the installation folder. The last line is malformed on purpose and must
    // come out as the first skipped entry.
    request.fileListLines = {"Installation Directory,C:\\build\\app.exe", "System,C:\\build\\acme.dll",
                             "Installation Directory\tdata\tC:\\build\\data\\info.txt", "not a file list line"};
    request.desktop = {setup::ParseDesktopEntry("Acme App,<InstallDir>\\app.exe,,X,,C:\\build\\app.exe,,")};
    ShortcutChoice desktop;
    desktop.desktop = true;
    request.shortcutChoices = {desktop};
    // The first entry becomes the value Path in section Options of C:\Windows\acme.ini. In the
    // second the key and the field after it are joined, giving Software\Acme\App with the value
    // Lang = en, so both the App key and its value appear in the journal.
    request.iniRegEntries = {"acme.ini,Options,Path,C:\\Program Files\\Acme",
                             "HKEY_CURRENT_USER\\Software\\Acme,App,Lang,en"};
    return request;
}

struct InstallRecord {
    InstallResult result;
    std::vector<std::string> calls, told, logged;
};

// Installs on a fresh machine, the page observed directly or through the
// logging observer.
InstallRecord Install(bool logged, const std::string& failCopy) {
    // A new machine for each call, so that the plain and the logged run start from the same state
    // and any difference between them comes from the observer.
    FakeUninstallMachine machine;
    PrepareMachine(machine);
    if (!failCopy.empty()) machine.RemoveFile(failCopy);  // its copy then fails: the source is gone
    const InstallRequest request = Request();
    const InstallStart start = PrepareInstallation(request, machine.Installer());
    // EXPECT and not ASSERT, because the fatal form returns without a value and so does not
    // compile in a function that returns an InstallRecord.
    EXPECT_EQ(start.problem, InstallStart::Problem::None);
    RecordingInstallObserver page;
    MemoryLog log;
    LoggingInstallObserver logging(page, log);
    InstallRecord record;
    // The two observers are sibling classes with no conversion between them. Casting one branch to
    // the base gives the conditional expression a common type.
    InstallObserver& observer = logged ? static_cast<InstallObserver&>(logging) : page;
    record.result = RunInstallation(request, start, machine.Installer(), observer);
    // Copied out because page, log and machine all end with this function.
    record.calls = page.calls;
    record.told = page.told;
    record.logged = log.lines;
    return record;
}

TEST(LoggingInstallObserver, ThePageSeesTheSameRunAndTheLogGetsEveryChangeAndFailure) {
    // With this source gone both runs have one failed file, so the failure path is compared along
    // with the changes.
    const std::string missing = std::string(kWork) + "build\\data\\info.txt";
    const InstallRecord plain = Install(false, missing);
    const InstallRecord logged = Install(true, missing);

    EXPECT_EQ(logged.calls, plain.calls);
    // Fatal, since the next line indexes the first element.
    ASSERT_EQ(logged.result.failedFiles.size(), 1u);
    EXPECT_EQ(logged.result.failedFiles[0].path, std::string(kFolder) + "data\\info.txt");
    // One line per journal entry and failed file, in the order they happened.
    EXPECT_EQ(logged.logged, logged.told);
    // One more than the journal, for the one file that failed. The page never cancels, so no
    // cancel line adds to the count.
    EXPECT_EQ(logged.logged.size(), logged.result.journal.size() + 1);
    // Checks the log against the journal the run returned, and not only against what the observer
    // was told, so a change that was journalled without being reported would show up.
    for (const JournalEntry& entry : logged.result.journal)
        EXPECT_NE(std::find(logged.logged.begin(), logged.logged.end(), JournalEntryText(entry)), logged.logged.end())
            << JournalEntryText(entry);
    // Every kind of change the product makes is there, its values included.
    for (const std::string& expected : std::vector<std::string>{
             "Created shortcut C:\\Users\\u\\Desktop\\Acme App.lnk -> C:\\Program Files\\Acme\\app.exe",
          "Wrote INI value C:\\Windows\\acme.ini [Options] \"Path\" = \"C:\\Program Files\\Acme\" (before: \"C:\\Old\")",
          "Wrote registry value HKEY_CURRENT_USER\\Software\\Acme\\App \"Lang\" = \"en\" (new)",
          "Created registry key HKEY_CURRENT_USER\\Software\\Acme\\App",
          "Wrote uninstall entry value HKEY_LOCAL_MACHINE\\" + std::string(kEntryKey) +
              " \"UninstallString\" = \"\"C:\\Program Files\\Acme\\setup.exe\" Acme App\" (new)",
          "Installed file C:\\Windows\\System\\acme.dll"})
        EXPECT_NE(std::find(logged.logged.begin(), logged.logged.end(), expected), logged.logged.end()) << expected;

    // The closing lines go to a log of their own, because the observer writes only what happens
    // during the run and LogInstallResult adds the rest. The reason is taken from the result,
    // which leaves its exact wording out of this test.
    MemoryLog end;
    LogInstallResult(end, logged.result);
    EXPECT_EQ(end.lines, InstallResultTexts(logged.result));
    EXPECT_EQ(end.lines.front(), "Skipped configuration entry not a file list line: " + logged.result.skipped[0].why);
}

TEST(LoggingInstallObserver, TheUsersCancelIsPassedOnAndLoggedOnce) {
    // Two refusals, then yes. The page is asked four times and both late answers are passed on,
    // yet the log gets its line only at the first yes.
    RecordingInstallObserver page(2);
    MemoryLog log;
    LoggingInstallObserver logging(page, log);
    std::vector<bool> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(logging.CancelRequested());
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(log.lines, std::vector<std::string>{"The user cancelled the installation"});
}

// ---- Uninstalling -----------------------------------------------------------------------------

const char* KindName(RemovedKind kind) {
    // There is no default label, so compilers that check switches over enums can point out a kind
    // added later. The names are also the first half of the pairs the tests expect in removed, so
    // renaming one breaks those sets.
    switch (kind) {
        case RemovedKind::File: return "file";
        case RemovedKind::FileAlreadyGone: return "gone";
        case RemovedKind::Folder: return "folder";
        case RemovedKind::IniValue: return "ini value";
        case RemovedKind::IniFile: return "ini file";
        case RemovedKind::RegistryValue: return "registry value";
        case RemovedKind::RegistryKey: return "registry key";
        case RemovedKind::UninstallEntry: return "entry";
        case RemovedKind::Log: return "log";
        case RemovedKind::FileRestored: return "file put back";
        case RemovedKind::IniValueRestored: return "ini value put back";
        case RemovedKind::RegistryValueRestored: return "registry value put back";
    }
    return "?";
}

// Keeps the removals in several shapes: told holds every event in order, worded as the log words
// it, while the other lists let a test compare one sort of event with the result. Answers about
// system files come from the script given at construction.
class RecordingUninstallObserver : public UninstallObserver {
public:
    explicit RecordingUninstallObserver(std::deque<SystemFileAnswer> script = {}) : script_(std::move(script)) {}
    void StatusText(const std::string& text) override { calls.push_back("status " + text); }
    void Progress(size_t position, size_t maximum) override {
        calls.push_back("progress " + std::to_string(position) + "/" + std::to_string(maximum));
    }
    void StepStarted(int step) override { calls.push_back("step " + std::to_string(step)); }
    SystemFileAnswer AskSystemFile(const std::string& path) override {
        // The answer is copied before the entry is popped. Once the script is used up, every
        // further question is answered with No, so a test that forgets a question keeps the file
        // instead of deleting it.
        const SystemFileAnswer answer = script_.empty() ? SystemFileAnswer::No : script_.front();
        if (!script_.empty()) script_.pop_front();
        told.push_back(SystemFileAnswerText(path, answer));
        return answer;
    }
    void Removed(RemovedKind kind, const std::string& what) override {
        removed.emplace(KindName(kind), what);
        told.push_back(RemovedText(kind, what));
    }
    void NotRemoved(const FailedItem& item) override {
        // Joined with the reason, so that one comparison with the notRemoved list of the result
        // covers both fields.
        notRemoved.push_back(item.path + " | " + item.why);
        told.push_back(NotRemovedText(item));
    }
    void Kept(const std::string& path) override {
        kept.push_back(path);
        told.push_back(KeptText(path));
    }
    void Skipped(const std::string& key, const std::string& why) override {
        // Only the key is kept here; the reason still reaches told and is compared with the log
        // that way.
        skipped.push_back(key);
        told.push_back(SkippedKeyText(key, why));
    }

    std::vector<std::string> calls, told, notRemoved, kept, skipped;
    // Being a set, it checks neither order nor repeats. Those are covered by comparing told with
    // the log.
    std::set<std::pair<std::string, std::string>> removed;  // kind, what

private:
    std::deque<SystemFileAnswer> script_;
};

// Built from the install request so that both sides name the same files, values and folders.
UninstallRequest RemovalRequest() {
    const InstallRequest install = Request();
    UninstallRequest request;
    request.installFolder = kFolder;
    request.title = kTitle;
    request.iniRegEntries = install.iniRegEntries;
    request.fileListLines = install.fileListLines;
    request.machineFolders = {kWindows, {"C:\\Program Files"}, {install.shell.desktop, install.shell.programs,
                                                                install.shell.startMenu}};
    return request;
}

// An ASSERT that fails here leaves only this function. Callers therefore check HasFatalFailure
// before they go on, or they would uninstall from a machine that was never set up.
void InstallOn(FakeUninstallMachine& machine) {
    PrepareMachine(machine);
    const InstallRequest request = Request();
    const InstallStart start = PrepareInstallation(request, machine.Installer());
    ASSERT_EQ(start.problem, InstallStart::Problem::None);
    // The base observer is used as it is, since these tests do not look at what the installation
    // reports.
    InstallObserver quiet;
    const InstallResult result = RunInstallation(request, start, machine.Installer(), quiet);
    ASSERT_FALSE(result.fatalError);
}

TEST(UninstallHooks, EveryKindOfRemovalIsToldWithWhatWent) {
    FakeUninstallMachine machine;
    InstallOn(machine);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string readme = std::string(kFolder) + "data\\info.txt";
    machine.RemoveFile(readme);  // gone before the uninstaller came

    // One scripted Yes, for acme.dll in the System folder. That is the one file the test expects a
    // question about.
    RecordingUninstallObserver page({SystemFileAnswer::Yes});
    MemoryLog log;
    LoggingUninstallObserver logging(page, log);
    const UninstallResult result = RunUninstall(RemovalRequest(), machine, logging);
    ASSERT_TRUE(result.Complete()) << UninstallSummary(result);

    const std::string I = kFolder;
    // Compared as a whole, so anything extra fails as well. C:\Program Files, which was there
    // before the installation, is absent and so must not be reported as removed. The registry
    // value was new and goes, with its two keys, while the INI value existed and is put back.
    const std::set<std::pair<std::string, std::string>> expected = {
        {"file", I + "app.exe"},
        {"gone", readme},
        {"file", "C:\\Windows\\System\\acme.dll"},
        {"file", "C:\\Users\\u\\Desktop\\Acme App.lnk"},
        {"file", "C:\\Users\\u\\Start Menu\\Programs\\Acme App.lnk"},
        {"file", I + "setup.exe"},
        {"file", I + "install.cfg"},
        {"file", I + "finstall.cfg"},
        {"folder", I + "data\\"},
        {"folder", I},
        {"ini value put back", "C:\\Windows\\acme.ini [Options] Path"},  // it held C:\Old before
        {"registry value", "HKEY_CURRENT_USER\\Software\\Acme\\App Lang"},
        {"registry key", "HKEY_CURRENT_USER\\Software\\Acme\\App"},
        {"registry key", "HKEY_CURRENT_USER\\Software\\Acme"},
        {"entry", "HKEY_LOCAL_MACHINE\\" + std::string(kEntryKey)},
        {"log", I + "uninstaller.cfg"},
    };
    EXPECT_EQ(page.removed, expected);
    EXPECT_EQ(log.lines, page.told);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(),
                         "Asked whether to delete system file C:\\Windows\\System\\acme.dll: Yes"),
              1);
    // Only entries of kind "file" have to be gone from the machine by this check. It guards
    // against an observer call that reports a removal which never took place.
    for (const auto& [kind, what] : expected) {
        if (kind == "file") {
            EXPECT_FALSE(machine.FileExists(what)) << what;
        }
    }
}

TEST(UninstallHooks, AnIniFileTheInstallationCreatedGoesOnceEmpty) {
    FakeUninstallMachine machine;
    machine.AddFolder("C:\\Windows");
    const std::string ini = "C:\\Windows\\acme.ini";
    machine.SetIni(ini, "Options", "Path", "C:\\App");
    // Written by hand instead of by an installation, because the shared machine has acme.ini
    // beforehand. Here the file stands under [Created], and Path is the only value in it, so
    // removing that value leaves it empty and the file itself goes too.
    const std::string log = "[Created]\r\n" + ini + "=\r\n[Files]\r\n" + ini + "=\r\n[Name]\r\nTitle=Acme App\r\n";
    machine.AddFile(std::string(kFolder) + "uninstaller.cfg", log);
    UninstallRequest request = RemovalRequest();
    // Replaces the shared entries, which hold another value for Path and also a registry value
    // that this machine does not have.
    request.iniRegEntries = {"acme.ini,Options,Path,C:\\App"};

    RecordingUninstallObserver page;
    RunUninstall(request, machine, page);
    EXPECT_EQ(page.removed.count({"ini value", ini + " [Options] Path"}), 1u);
    EXPECT_EQ(page.removed.count({"ini file", ini}), 1u);
    EXPECT_FALSE(machine.FileExists(ini));
}

TEST(UninstallHooks, WhatStaysIsToldOnceEachAndMatchesTheResult) {
    FakeUninstallMachine machine;
    InstallOn(machine);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string I = kFolder;
    // Two removals are made to fail, one of a file and one of a registry key, so the run cannot
    // complete.
    machine.failRemove.insert(I + "app.exe");
    machine.failRemove.insert("HKEY_CURRENT_USER\\Software\\Acme\\App");
    // A key no uninstaller follows, added to the log by hand.
    const std::string logPath = I + "uninstaller.cfg";
    std::string logText = *machine.Content(logPath);
    // The 9 is the length of "[Files]" and its line break, so the header is put back with the
    // extra key right behind it. If the section were missing, find would return npos and replace
    // would throw, which fails the test.
    logText.replace(logText.find("[Files]\r\n"), 9, "[Files]\r\n..\\..\\autoexec.bat=\r\n");
    machine.RemoveFile(logPath);
    machine.AddFile(logPath, logText);

    RecordingUninstallObserver page({SystemFileAnswer::No});
    MemoryLog log;
    LoggingUninstallObserver logging(page, log);
    const UninstallResult result = RunUninstall(RemovalRequest(), machine, logging);

    std::vector<std::string> notRemoved;
    for (const FailedItem& item : result.notRemoved) notRemoved.push_back(item.path + " | " + item.why);
    EXPECT_EQ(page.notRemoved, notRemoved);
    // A lower bound for the two forced failures. The exact number is taken from the list itself in
    // the closing line below.
    EXPECT_GE(notRemoved.size(), 2u);
    EXPECT_EQ(page.kept, result.kept);
    EXPECT_EQ(page.kept, std::vector<std::string>{"C:\\Windows\\System\\acme.dll"});
    EXPECT_EQ(page.skipped, std::vector<std::string>{"..\\..\\autoexec.bat"});
    EXPECT_EQ(log.lines, page.told);
    // The way back stays, and nothing says it went.
    for (const char* kind : {"entry", "log"})
        EXPECT_TRUE(std::none_of(page.removed.begin(), page.removed.end(),
                                 [&](const auto& removal) { return removal.first == kind; }))
            << kind;
    // The uninstaller must not be reported as removed while items are left, since the closing line
    // promises another run.
    EXPECT_EQ(page.removed.count({"file", I + "setup.exe"}), 0u);

    MemoryLog end;
    LogUninstallResult(end, result);
    // The number in the text is one higher than the length of notRemoved, so it is worked out from
    // the list instead of being fixed.
    EXPECT_EQ(end.lines, (std::vector<std::string>{"Uninstallation incomplete: " +
                                                   std::to_string(notRemoved.size() + 1) +
                                                   " items left; the uninstaller and its log stay for another run"}));
}

TEST(UninstallHooks, ASystemFileKeptAtTheUsersWordEndsTheRunFinished) {
    FakeUninstallMachine machine;
    InstallOn(machine);
    if (::testing::Test::HasFatalFailure()) return;

    RecordingUninstallObserver page({SystemFileAnswer::No});
    MemoryLog log;
    LoggingUninstallObserver logging(page, log);
    const UninstallResult result = RunUninstall(RemovalRequest(), machine, logging);

    // The same No as in the test before, but without forced failures. A file the user keeps does
    // not count against completeness, so the uninstall entry and the log are removed and the
    // closing line only mentions the file.
    EXPECT_TRUE(result.Complete());
    EXPECT_EQ(page.kept, std::vector<std::string>{"C:\\Windows\\System\\acme.dll"});
    EXPECT_EQ(log.lines, page.told);
    for (const char* kind : {"entry", "log"})
        EXPECT_TRUE(std::any_of(page.removed.begin(), page.removed.end(),
                                [&](const auto& removal) { return removal.first == kind; }))
            << kind;
    MemoryLog end;
    LogUninstallResult(end, result);
    EXPECT_EQ(end.lines, std::vector<std::string>{"Uninstallation finished: everything the log names was removed but "
                                                  "1 system file the user chose to keep"});
}

TEST(UninstallHooks, ThePageSeesTheSameRunThroughTheLoggingObserver) {
    FakeUninstallMachine direct, wrapped;
    InstallOn(direct);
    InstallOn(wrapped);
    if (::testing::Test::HasFatalFailure()) return;
    // Each page has its own script, because answering uses it up. Both have to give the same
    // answer for the two runs to be comparable.
    RecordingUninstallObserver plainPage({SystemFileAnswer::No}), loggedPage({SystemFileAnswer::No});
    MemoryLog log;
    LoggingUninstallObserver logging(loggedPage, log);
    RunUninstall(RemovalRequest(), direct, plainPage);
    RunUninstall(RemovalRequest(), wrapped, logging);
    EXPECT_EQ(loggedPage.calls, plainPage.calls);
    EXPECT_EQ(loggedPage.told, plainPage.told);
    // Equal calls would not prove equal effects, so the final state of both machines is compared
    // too.
    EXPECT_EQ(wrapped.Snapshot(), direct.Snapshot());
}

}  // namespace
}  // namespace pellmark::install
