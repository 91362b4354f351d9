/*
 * Drives whole installations against a FakeMachine, which plays disk, INI files, registry and
 * shortcuts and can be told to fail. A run has two halves: PrepareInstallation makes the folder
 * and the first log or refuses, and RunInstallation takes that start, does the rest and returns
 * log, journal and failures. RichRequest supplies a product that touches each part, and its
 * expected log and page texts are compared whole, so an added or moved write shows up there. Other
 * tests cover command lines and messages without a machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/core/sha256.h"

#include "engine/install/action_texts.h"
#include "engine/install/backup_store.h"
#include "engine/install/install_run.h"
#include "engine/install/log_digest.h"
#include "engine/setup/destinations.h"
#include "engine/setup/product_title.h"
#include "engine/setup/run_switches.h"
#include "tests/native/install/fake_machine.h"

namespace pellmark::install {
namespace {

using setup::RegistryRoot;
using testing::FakeMachine;

constexpr const char* kWindows = "C:\\Windows";
constexpr const char* kWork = "C:\\Temp\\work\\";
// The install folder as the run spells it, with a final backslash; BaseRequest gives it without
// one.
constexpr const char* kFolder = "C:\\Program Files\\Acme\\";
constexpr const char* kTitle = "Acme App";
// The title itself is the key's last part, so there is one entry for each title, whatever folder
// it was installed in.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Acme App";
// Built at start-up and copied by the tables further down while they are built, so it must stay
// above them.
const std::string kLog = std::string(kFolder) + "uninstaller.cfg";

// Remembers what the install page would show, one line per call.
class RecordingObserver : public InstallObserver {
public:
    void PhaseText(const std::string& text) override { shown.push_back("phase " + text); }
    void FileText(const std::string& text) override { shown.push_back("file " + text); }
    void ShortcutText(const std::string& text) override { shown.push_back("shortcut " + text); }
    void StepStarted(int step) override { shown.push_back("step " + std::to_string(step)); }
    void Progress(size_t position, size_t maximum) override {
        // Checked on each call in any test with this observer: the bar must not run backwards or
        // past its end.
        EXPECT_GE(position, lastPosition);
        EXPECT_LE(position, maximum);
        lastPosition = position;
        lastMaximum = maximum;
    }
    std::vector<std::string> shown;
    size_t lastPosition = 0, lastMaximum = 0;
};

// The work folder with setup's own files; the shell folders and the
// Windows folders as a fresh machine has them (no Quick Launch).
void PrepareMachine(FakeMachine& machine) {
    // Each file's content is "own " plus its name, so a check can tell setup's copy from a payload
    // file or an earlier one.
    for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"})
        machine.AddFile(std::string(kWork) + own, std::string("own ") + own);
    machine.AddFolder("C:\\Program Files");
    // It exists, so acme.dll is logged as a created file but its folder is not.
    machine.AddFolder("C:\\Windows\\System");
    // The groups below these two are not there yet; that is why they turn up under [Created].
    for (const char* shell : {"C:\\Users\\u\\Desktop", "C:\\Users\\u\\Start Menu\\Programs"})
        machine.AddFolder(shell);
    // Makes the parent of the uninstall entries exist, so that the run finds it rather than
    // creating it.
    machine.SetRegistry(RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\currentversion\\uninstall",
                        "", "");
    // With Software present, the first created key below it is Software\Acme.
    machine.SetRegistry(RegistryRoot::CurrentUser, "Software", "", "");
}

// The least a run needs: no payload lines, shortcuts or entries. Tests add to it field by field,
// and a run of it as it stands installs setup's own three files.
InstallRequest BaseRequest() {
    InstallRequest request;
    request.installFolder = "C:\\Program Files\\Acme";  // as typed, without its "\"
    request.windowsDir = kWindows;
    request.workDir = kWork;
    request.title = kTitle;
    request.shell = {"C:\\Users\\u\\Desktop\\", "C:\\Users\\u\\Start Menu\\Programs\\", "C:\\Users\\u\\Start Menu\\",
                     QuickLaunchFolder(kWindows)};
    return request;
}

// A product with a bit of everything the run handles.
InstallRequest RichRequest(FakeMachine& machine) {
    // This function also fills the machine, so callers alter files, keys or faults only after it.
    PrepareMachine(machine);
    // A list line's C:\build\app.exe is looked for here, with the drive replaced by the work
    // folder.
    const std::string build = std::string(kWork) + "build\\";
    machine.AddFile(build + "app.exe", "app program");
    machine.AddFile(build + "acme.dll", "system library");
    machine.AddFile(build + "data\\info.txt", "info");
    // Both versions go to the same target; the contents differ so that the winner can be told.
    machine.AddFile(build + "v1\\readme.txt", "readme one");
    machine.AddFile(build + "v2\\readme.txt", "readme two");
    machine.AddFile(build + "empty.dat", "");
    machine.AddFile(std::string(kWork) + "logo.bmp", "logo");
    // win.ini exists, so the log lists it under [Files] but not under [Created], unlike acme.ini,
    // and this value must survive the run.
    machine.SetIni("C:\\Windows\\win.ini", "Desktop", "Wallpaper", "clouds.bmp");
    machine.SetRegistry(RegistryRoot::LocalMachine, "Software\\Other\\Tool", "Dir", "C:\\Other");

    InstallRequest request = BaseRequest();
    // Twelve lines, one of them empty. Nine are used, two are refused, and tabs and commas both
    // serve as separators.
    request.fileListLines = {
        "Installation Directory,C:\\build\\app.exe",
        "System,C:\\build\\acme.dll",
        "Installation Directory\tdata\tC:\\build\\data\\info.txt",
        "Installation Directory,logs,C:\\",
        "System,C:\\",  // Windows' own folder and a whole drive: made sure of, never logged
        "Root,C:\\",
        "Installation Directory,C:\\build\\v1\\readme.txt",
        "Installation Directory,C:\\build\\v2\\readme.txt",
        "",
        "Installation Directory,C:\\build\\empty.dat",
        "Installation Directory,..,C:\\build\\app.exe",  // would leave its folder: skipped
        "C:\\build\\app.exe",                             // no folder at all: skipped
    };
    // The first entry has a group and an icon, the second neither, so its one link lies straight
    // in Programs.
    request.desktop = {setup::ParseDesktopEntry("Acme App,<InstallDir>\\app.exe,X,X,X,C:\\build\\app.exe,Acme\\Tools,"
                                                "C:\\build\\app.ico"),
                       setup::ParseDesktopEntry("Help,<InstallDir>\\data\\info.txt,,,,,,")};
    ShortcutChoice all;
    // folderOnStartMenu stays off. The log names the Start menu group's folders all the same, but
    // no link is put there.
    all.startMenu = all.desktop = all.quickLaunch = all.folderOnDesktop = true;
    // One choice for each desktop entry, in the same order; the second takes the defaults.
    request.shortcutChoices = {all, ShortcutChoice{}};
    // The last of the five is a root the run does not write, so it is reported as skipped, while
    // the lower-case root name in the fourth is accepted.
    request.iniRegEntries = {
        "acme.ini,Options,Path,C:\\Program Files\\Acme",
        "win.ini,Acme,Installed,1",
        "HKEY_LOCAL_MACHINE\\Software\\Acme,App,Dir,C:\\Program Files\\Acme",
        "hkey_current_user\\Software\\Acme,App,Lang,en",
        "HKEY_CLASSES_ROOT\\Acme,App,Shell,open",
    };
    // Adds two steps to the progress bar; the expected log has nothing for them.
    request.autoexecCount = 2;
    request.logoFile = "logo.bmp";
    return request;
}

struct Installed {
    InstallStart start;
    InstallResult result;
};

// The run is given the start that PrepareInstallation returned for the same request and machine.
// The order matters: the start carries the outcome of the folder and log check, and a run with a
// refused start changes nothing.
Installed Install(const InstallRequest& request, FakeMachine& machine, InstallObserver& observer) {
    Installed installed{PrepareInstallation(request, machine), {}};
    // EXPECT, not ASSERT: an assertion that returns is possible only in a function returning void.
    // The message shows when the start was refused.
    EXPECT_EQ(installed.start.problem, InstallStart::Problem::None) << installed.start.message;
    installed.result = RunInstallation(request, installed.start, machine, observer);
    return installed;
}

// A value that is missing and one that is not a string both come back as nullopt; where the
// difference matters, the tests read the kind as well.
std::optional<std::string> RegistryText(FakeMachine& machine, RegistryRoot root, const std::string& key,
                                        const std::string& name) {
    const auto value = machine.ReadRegistryValue(root, key, name);
    if (value.kind != setup::RegistryValue::Kind::String) return std::nullopt;
    return value.text;
}

// The log a RichRequest run must leave, compared byte for byte. [Created] lists what was not there
// before, parents ahead of their children, while [Folder] lists the group folders from the deepest
// up. Windows' System folder and the drive, though lines of the payload, appear in neither. In
// [Values] a blank of an INI value is written %20, and registry data is its type number and its
// bytes in hex with the closing zero: "en" of type 1 is 656e00.
const char* const kRichLog =
    "[Created]\r\n"
    "C:\\Program Files\\Acme\\=\r\n"
    "C:\\Windows\\System\\acme.dll=\r\n"  // a new file outside the folder
    "C:\\Program Files\\Acme\\data\\=\r\n"
    "C:\\Program Files\\Acme\\logs\\=\r\n"
    "C:\\Users\\u\\Desktop\\Acme\\=\r\n"
    "C:\\Users\\u\\Desktop\\Acme\\Tools\\=\r\n"
    "C:\\Users\\u\\Start Menu\\Programs\\Acme\\=\r\n"
    "C:\\Users\\u\\Start Menu\\Programs\\Acme\\Tools\\=\r\n"
    "C:\\Windows\\Application Data\\=\r\n"
    "C:\\Windows\\Application Data\\Microsoft\\=\r\n"
    "C:\\Windows\\Application Data\\Microsoft\\Internet Explorer\\=\r\n"
    "C:\\Windows\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\=\r\n"
    "C:\\Windows\\acme.ini=\r\n"
    "HKEY_LOCAL_MACHINE\\Software\\Acme=\r\n"
    "HKEY_LOCAL_MACHINE\\Software\\Acme\\App=\r\n"
    "HKEY_CURRENT_USER\\Software\\Acme=\r\n"
    "HKEY_CURRENT_USER\\Software\\Acme\\App=\r\n"
    "[Files]\r\n"
    "C:\\Program Files\\Acme\\app.exe=\r\n"
    "C:\\Windows\\System\\acme.dll=\r\n"
    "C:\\Program Files\\Acme\\data\\info.txt=\r\n"
    "C:\\Program Files\\Acme\\readme.txt=\r\n"
    "C:\\Program Files\\Acme\\empty.dat=\r\n"
    "C:\\Program Files\\Acme\\setup.exe=\r\n"
    "C:\\Program Files\\Acme\\install.cfg=\r\n"
    "C:\\Program Files\\Acme\\finstall.cfg=\r\n"
    "C:\\Program Files\\Acme\\logo.bmp=\r\n"
    "C:\\Users\\u\\Start Menu\\Acme App.lnk=\r\n"
    "C:\\Users\\u\\Desktop\\Acme App.lnk=\r\n"
    "C:\\Windows\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\Acme App.lnk=\r\n"
    "C:\\Users\\u\\Desktop\\Acme\\Tools\\Acme App.lnk=\r\n"
    "C:\\Users\\u\\Start Menu\\Programs\\Acme\\Tools\\Acme App.lnk=\r\n"
    "C:\\Users\\u\\Start Menu\\Programs\\Help.lnk=\r\n"
    "C:\\Windows\\acme.ini=\r\n"
    "C:\\Windows\\win.ini=\r\n"
    "[Folder]\r\n"
    "C:\\Program Files\\Acme\\logs\\=\r\n"
    "C:\\Windows\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch=\r\n"
    "C:\\Windows\\Application Data\\Microsoft\\Internet Explorer=\r\n"
    "C:\\Windows\\Application Data\\Microsoft=\r\n"
    "C:\\Windows\\Application Data=\r\n"
    "C:\\Users\\u\\Start Menu\\Acme\\Tools=\r\n"
    "C:\\Users\\u\\Start Menu\\Acme=\r\n"
    "C:\\Users\\u\\Desktop\\Acme\\Tools=\r\n"
    "C:\\Users\\u\\Desktop\\Acme=\r\n"
    "C:\\Users\\u\\Start Menu\\Programs\\Acme\\Tools=\r\n"
    "C:\\Users\\u\\Start Menu\\Programs\\Acme=\r\n"
    "[Registry]\r\n"
    "HKEY_LOCAL_MACHINE\\Software\\Acme\\App=\r\n"
    "HKEY_CURRENT_USER\\Software\\Acme\\App=\r\n"
    "[Values]\r\n"
    "1=INI,new,C:\\Windows\\acme.ini,Options,Path,C:\\Program%20Files\\Acme\r\n"
    "2=INI,new,C:\\Windows\\win.ini,Acme,Installed,1\r\n"
    "3=REG,new,HKEY_LOCAL_MACHINE\\Software\\Acme\\App,Dir,1,433a5c50726f6772616d2046696c65735c41636d6500\r\n"
    "4=REG,new,HKEY_CURRENT_USER\\Software\\Acme\\App,Lang,1,656e00\r\n"
    "[Name]\r\n"
    "Title=Acme App\r\n"
    "Code Page=65001\r\n";

TEST(InstallRun, RichProductLandsWholeAndItsLogNamesEveryPieceByFullPath) {
    FakeMachine machine;
    RecordingObserver observer;
    // The request is built as an argument of Install, which fills the machine before the start
    // looks at it.
    const auto [start, result] = Install(RichRequest(machine), machine, observer);

    // The text after << is evaluated only when the check fails, so the empty optional is not read
    // on success.
    EXPECT_FALSE(result.fatalError) << *result.fatalError;
    EXPECT_TRUE(result.failedFiles.empty());
    EXPECT_EQ(FailedFilesMessage(result.failedFiles), "");
    EXPECT_EQ(machine.Content(kLog), kRichLog);
    // The file on disk and the log in the result must be the same: the caller gets the state that
    // was written last.
    EXPECT_EQ(result.log.Render(), kRichLog);

    const std::vector<std::pair<std::string, std::string>> placed = {
        {"C:\\Program Files\\Acme\\app.exe", "app program"},
        {"C:\\Windows\\System\\acme.dll", "system library"},
        {"C:\\Program Files\\Acme\\data\\info.txt", "info"},
        {"C:\\Program Files\\Acme\\readme.txt", "readme two"},  // the later line wins
        {"C:\\Program Files\\Acme\\empty.dat", ""},
        {"C:\\Program Files\\Acme\\setup.exe", "own setup.exe"},
        {"C:\\Program Files\\Acme\\finstall.cfg", "own finstall.cfg"},
        {"C:\\Program Files\\Acme\\logo.bmp", "logo"},
    };
    for (const auto& [path, content] : placed) EXPECT_EQ(machine.Content(path), content) << path;
    // Only the work copy a later line replaces goes early; nothing else is removed.
    EXPECT_EQ(machine.Removed(), std::vector<std::string>{std::string(kWork) + "build\\v1\\readme.txt"});
    // The "logs" line names no file, so the folder is all it leaves.
    EXPECT_TRUE(machine.FolderExists("C:\\Program Files\\Acme\\logs\\"));

    const ShortcutLink& link = machine.Shortcuts().at("C:\\Users\\u\\Desktop\\Acme\\Tools\\Acme App.lnk");
    EXPECT_EQ(link.target, "C:\\Program Files\\Acme\\app.exe");
    EXPECT_EQ(link.workingFolder, kFolder);
    EXPECT_EQ(link.iconFile, "C:\\Program Files\\Acme\\app.ico");
    // Five for Acme App, namely Start menu, desktop, Quick Launch and the two groups, and one for
    // Help in Programs.
    EXPECT_EQ(machine.Shortcuts().size(), 6u);

    EXPECT_EQ(machine.ReadIniValue("C:\\Windows\\acme.ini", "Options", "Path"), "C:\\Program Files\\Acme");
    EXPECT_EQ(machine.ReadIniValue("C:\\Windows\\win.ini", "Acme", "Installed"), "1");
    EXPECT_EQ(RegistryText(machine, RegistryRoot::LocalMachine, "Software\\Acme\\App", "Dir"),
              "C:\\Program Files\\Acme");
    EXPECT_EQ(RegistryText(machine, RegistryRoot::CurrentUser, "Software\\Acme\\App", "Lang"), "en");
    std::vector<std::string> skipped;
    for (const auto& item : result.skipped) skipped.push_back(item.path);
    // Payload lines come first, then INI and registry entries. A payload line is named by its
    // target, here with ".." left unresolved, an entry by its whole text.
    EXPECT_EQ(skipped, (std::vector<std::string>{"C:\\Program Files\\Acme\\..\\app.exe", "app.exe",
                                                 "HKEY_CLASSES_ROOT\\Acme,App,Shell,open"}));

    // What was there before is still there: nothing is deleted to make room.
    EXPECT_EQ(machine.ReadIniValue("C:\\Windows\\win.ini", "Desktop", "Wallpaper"), "clouds.bmp");
    EXPECT_EQ(RegistryText(machine, RegistryRoot::LocalMachine, "Software\\Other\\Tool", "Dir"), "C:\\Other");
}

// The uninstaller finds only what the log names: a folder line whose path
// the log cannot hold ("=" ends a key) is not made at all.
TEST(InstallRun, AFolderLineTheLogCannotNameIsSkippedAndNotMade) {
    FakeMachine machine;
    PrepareMachine(machine);
    InstallRequest request = BaseRequest();
    request.fileListLines = {"Installation Directory,a=b,C:\\", "Installation Directory,plain,C:\\"};
    const InstallStart start = PrepareInstallation(request, machine);
    ASSERT_EQ(start.problem, InstallStart::Problem::None) << start.message;
    // The base observer has a body for each call, so it serves where the page's texts do not
    // matter.
    InstallObserver quiet;
    const InstallResult result = RunInstallation(request, start, machine, quiet);

    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].path, "C:\\Program Files\\Acme\\a=b\\");
    EXPECT_EQ(result.skipped[0].why, "the path cannot be recorded in the uninstall log");
    EXPECT_FALSE(machine.FolderExists("C:\\Program Files\\Acme\\a=b\\"));
    EXPECT_TRUE(machine.FolderExists("C:\\Program Files\\Acme\\plain\\"));
    // A folder line leaves a [Folder] key ending in a backslash, unlike the folders of shortcut
    // groups.
    EXPECT_TRUE(result.log.Contains(LogSection::Folder, "C:\\Program Files\\Acme\\plain\\"));
}

TEST(InstallRun, RegistersAQuotedUninstallCommandAndTheSizeInKilobytes) {
    FakeMachine machine;
    RecordingObserver observer;
    InstallRequest request = RichRequest(machine);
    // 3000 bytes push the sum past whole kilobytes: with the 87 bytes of the other files it is
    // 3087, which rounds up to 4, where plain division would give 3.
    machine.AddFile(std::string(kWork) + "build\\big.bin", std::string(3000, 'x'));
    request.fileListLines.push_back("Installation Directory,C:\\build\\big.bin");
    const auto [start, result] = Install(request, machine, observer);

    const auto root = RegistryRoot::LocalMachine;
    EXPECT_EQ(RegistryText(machine, root, kUninstallKey, "DisplayName"), kTitle);
    EXPECT_EQ(RegistryText(machine, root, kUninstallKey, "UninstallString"),
              "\"C:\\Program Files\\Acme\\setup.exe\" Acme App");
    EXPECT_EQ(RegistryText(machine, root, kUninstallKey, "InstallLocation"), kFolder);
    EXPECT_EQ(RegistryText(machine, root, kUninstallKey, "DisplayIcon"), "C:\\Program Files\\Acme\\setup.exe");
    // Every installed file once (readme.txt was written twice), the shortcuts and the log not at all.
    uint64_t bytes = 3000;
    // The list leaves out "readme one", overwritten later, and empty.dat, which adds nothing.
    for (const char* content : {"app program", "system library", "info", "readme two", "own setup.exe",
                                "own install.cfg", "own finstall.cfg", "logo"})
        bytes += std::string(content).size();
    EXPECT_EQ(result.installedBytes, bytes);
    EXPECT_EQ(machine.RegistryDword(root, kUninstallKey, "EstimatedSize"), (bytes + 1023) / 1024);
    // The entry's own key is not among the created ones in the log, as the uninstaller deletes
    // that key without being told by it.
    EXPECT_FALSE(result.log.Contains(LogSection::Created, "HKEY_LOCAL_MACHINE\\" + std::string(kUninstallKey)));
}

// Every value of the entry as the list shows it, and each one in the
// journal (rollback puts back what it records; the uninstaller deletes the
// key whole).
TEST(InstallRun, TheEntryCarriesTheProductTextsAndWhatTheListNeeds) {
    using Kind = setup::RegistryValue::Kind;
    const auto root = RegistryRoot::LocalMachine;
    const std::string setupExe = std::string(kFolder) + "setup.exe";
    const struct {
        const char* what;
        // In order: publisher, version, web address, contact, icon.
        setup::ProductInfo product;
        std::vector<std::pair<std::string, std::optional<std::string>>> texts;  // nullopt: not written
        std::vector<std::string> skipped;
    } cases[] = {
        {"every [Product] key",
         {"Acme Corp.", "2.1.0", "https://acme.example", "help@acme.example", "app.exe,1"},
         {{"Publisher", "Acme Corp."},
          {"DisplayVersion", "2.1.0"},
          {"URLInfoAbout", "https://acme.example"},
          {"Contact", "help@acme.example"},
          {"DisplayIcon", std::string(kFolder) + "app.exe,1"}},
         {}},
        {"no [Product] section",
         {},
         {{"Publisher", std::nullopt},
          {"DisplayVersion", std::nullopt},
          {"URLInfoAbout", std::nullopt},
          {"Contact", std::nullopt},
          {"DisplayIcon", setupExe}},
         {}},
        {"an icon outside the folder is reported, setup.exe shown instead",
         {"", "3", "", "", "..\\..\\Windows\\evil.exe"},
         {{"Publisher", std::nullopt}, {"DisplayVersion", "3"}, {"DisplayIcon", setupExe}},
         {"Icon=..\\..\\Windows\\evil.exe"}},
        {"an icon index that is no number",
         {"", "", "", "", "app.exe,one"},
         {{"DisplayIcon", setupExe}},
         {"Icon=app.exe,one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        RecordingObserver observer;
        PrepareMachine(machine);
        // No payload lines are added, so setup's own files are the only ones installed and the
        // entry's values are the point.
        InstallRequest request = BaseRequest();
        request.product = c.product;
        const auto [start, result] = Install(request, machine, observer);
        ASSERT_FALSE(result.fatalError) << *result.fatalError;

        EXPECT_EQ(RegistryText(machine, root, kUninstallKey, "DisplayName"), kTitle);
        EXPECT_EQ(RegistryText(machine, root, kUninstallKey, "UninstallString"), "\"" + setupExe + "\" Acme App");
        EXPECT_EQ(RegistryText(machine, root, kUninstallKey, "QuietUninstallString"),
                  "\"" + setupExe + "\" /S Acme App");
        EXPECT_EQ(RegistryText(machine, root, kUninstallKey, "InstallLocation"), kFolder);
        for (const auto& [name, text] : c.texts) {
            EXPECT_EQ(RegistryText(machine, root, kUninstallKey, name), text) << name;
            if (!text) {
                // RegistryText gives nullopt for a number too, so the kind proves that the value
                // was not written at all.
                EXPECT_EQ(machine.ReadRegistryValue(root, kUninstallKey, name).kind, Kind::ValueMissing) << name;
            }
        }
        // The two numbers are 1 for each product: the entry offers removal only.
        for (const char* flag : {"NoModify", "NoRepair"})
            EXPECT_EQ(machine.RegistryDword(root, kUninstallKey, flag), 1u) << flag;
        ASSERT_TRUE(machine.RegistryDword(root, kUninstallKey, "EstimatedSize"));
        EXPECT_EQ(machine.ReadRegistryValue(root, kUninstallKey, "EstimatedSize").kind, Kind::NotString);

        std::vector<std::string> skipped;
        for (const auto& item : result.skipped) skipped.push_back(item.path);
        EXPECT_EQ(skipped, c.skipped);
        // Reasons begin with the same words for a path outside the folder and for a bad index.
        for (const auto& item : result.skipped) EXPECT_EQ(item.why.rfind("the icon ", 0), 0u) << item.why;

        std::vector<std::string> journalled;
        // Values of other keys and the creation of the entry's own key are left out; only writes
        // to the entry are compared.
        for (const auto& entry : result.journal)
            if (entry.kind == JournalEntry::Kind::RegistryValueWritten && entry.path == kUninstallKey) {
                EXPECT_EQ(entry.root, root);
                journalled.push_back(entry.name);
            }
        // The order of writing counts. The five fixed texts come first, DisplayIcon among them, so
        // the loop leaves it out; then the product's texts that are not empty, the three numbers,
        // and the digests in the order of kDigestedFiles.
        std::vector<std::string> expected = {"DisplayName", "UninstallString", "QuietUninstallString",
                                             "InstallLocation", "DisplayIcon"};
        for (const auto& [name, text] : c.texts)
            if (text && name != "DisplayIcon") expected.push_back(name);
        for (const char* number : {"EstimatedSize", "NoModify", "NoRepair"}) expected.push_back(number);
        for (const DigestedFile& file : kDigestedFiles) expected.push_back(file.valueName);
        // Equal lists also mean that no value is written twice or left out of the journal.
        EXPECT_EQ(journalled, expected);
        // Each digest is that of the file as it was left in the folder.
        for (const DigestedFile& file : kDigestedFiles)
            EXPECT_EQ(RegistryText(machine, root, kUninstallKey, file.valueName),
                      Sha256Hex(machine.ReadTextFile(std::string(kFolder) + file.fileName).value_or("")))
                << file.fileName;
    }
}

// A title goes bare after the program unless the reader would take its start for a switch or strip
// quotes of its own; then a pair of quotes goes round it. /Tools is no switch and stays bare,
// while /S Tools, /LOG=x and /D=Tools are quoted. Each command is then read back to prove it.
TEST(InstallRun, EntryCommandsQuoteTheProgramAndATitleThatWouldNotReadBack) {
    const struct {
        const char* folder;
        const char* title;
        const char* command;
        const char* quiet;
    } cases[] = {
        {"C:\\Program Files\\Acme", "Acme App", "\"C:\\Program Files\\Acme\\setup.exe\" Acme App",
         "\"C:\\Program Files\\Acme\\setup.exe\" /S Acme App"},
        {"D:\\A\\", "/Tools", "\"D:\\A\\setup.exe\" /Tools", "\"D:\\A\\setup.exe\" /S /Tools"},
        {"D:\\A\\", "/S Tools", "\"D:\\A\\setup.exe\" \"/S Tools\"", "\"D:\\A\\setup.exe\" /S \"/S Tools\""},
        {"D:\\A\\", "/LOG=x", "\"D:\\A\\setup.exe\" \"/LOG=x\"", "\"D:\\A\\setup.exe\" /S \"/LOG=x\""},
        {"D:\\A\\", "/D=Tools", "\"D:\\A\\setup.exe\" \"/D=Tools\"", "\"D:\\A\\setup.exe\" /S \"/D=Tools\""},
        // Quotes of its own would be taken off the title: a second pair keeps them.
        {"D:\\A\\", "\"Tools\"", "\"D:\\A\\setup.exe\" \"\"Tools\"\"", "\"D:\\A\\setup.exe\" /S \"\"Tools\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UninstallCommand(c.folder, c.title), c.command) << c.title;
        EXPECT_EQ(QuietUninstallCommand(c.folder, c.title), c.quiet) << c.title;
        // What the uninstaller reads back: the switches, then the title whole.
        const setup::RunSwitches quiet = setup::TakeRunSwitches(setup::CommandLineArguments(c.quiet));
        EXPECT_TRUE(quiet.silent) << c.title;
        // A title such as /D=Tools must not be taken for a destination folder.
        EXPECT_FALSE(quiet.destination) << c.title;
        EXPECT_EQ(setup::TitleFromArguments(quiet.rest), c.title);
        // The same without /S: here a title that begins with it must not make the uninstall
        // silent.
        const setup::RunSwitches plain = setup::TakeRunSwitches(setup::CommandLineArguments(c.command));
        EXPECT_FALSE(plain.silent) << c.title;
        EXPECT_EQ(setup::TitleFromArguments(plain.rest), c.title);
        // The folder can be recovered from the command when the title is known. It is compared
        // with the normalised folder, because the first row gives its folder without a final
        // backslash and the others with one.
        EXPECT_EQ(setup::FolderFromUninstallString(c.command, c.title), setup::NormaliseInstallFolder(c.folder));
    }
}

// The texts are the page's whole view of the run, so their number and order count, repeats
// included.
TEST(InstallRun, ThePageSeesTheStepsInOrderAndTheBarEndsFull) {
    FakeMachine machine;
    RecordingObserver observer;
    Install(RichRequest(machine), machine, observer);

    // The three "Creating Directories" lines belong to logs, the System folder and the drive, the
    // list lines without a file name. Both readme.txt lines are shown, though one copy is
    // replaced, and the refused lines show nothing.
    const std::vector<std::string> expected = {
        "step 1",
        "file Installing : app.exe",
        "file Installing : acme.dll",
        "file Installing : info.txt",
        "file Creating Directories .. ",
        "file Creating Directories .. ",
        "file Creating Directories .. ",
        "file Installing : readme.txt",
        "file Installing : readme.txt",
        "file Installing : empty.dat",
        "file Installing : setup.exe",
        "file Installing : install.cfg",
        "file Installing : finstall.cfg",
        "step 2",
        "phase Creating Folders",
        "shortcut Folders: Acme App",
        "shortcut Folders: Help",
        "step 3",
        "phase Creating Registry Entries",
        "phase Creating Uninstaller",
        "phase Finished",
    };
    EXPECT_EQ(observer.shown, expected);
    // 2 x 14 payload lines + 2 shortcut entries + 5 INI/registry entries + 2 Autoexec lines.
    EXPECT_EQ(observer.lastMaximum, 37u);
    // 28 + 2 + 5 + 2 = 37, where the 14 are the eleven list lines that are not empty plus setup's
    // three own files. Skipped lines count towards both numbers.
    EXPECT_EQ(observer.lastPosition, observer.lastMaximum);
}

// A work copy goes early only when a later line replaces its file and no
// later line still reads it.
TEST(InstallRun, WorkCopiesGoEarlyOnlyWhenNoLaterLineNeedsThem) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Compared in order, so it also says when each copy goes.
        std::vector<std::string> removed;  // below the work folder
        bool release = false;               // InstallRequest::releaseSources
        std::string failingTarget;          // a copy that fails
    };
    const std::string a = "Installation Directory,C:\\b\\a.txt";
    // b\a.txt and b\1\a.txt share the target a.txt in the install folder, while b\2\a.txt goes to
    // the folder x.
    const std::string one = "Installation Directory,C:\\b\\1\\a.txt", two = "Installation Directory,x,C:\\b\\2\\a.txt";
    const Case cases[] = {
        {"same target, other sources",
         {"Installation Directory,C:\\b\\1\\a.txt", "Installation Directory,C:\\b\\2\\a.txt"},
         {"b\\1\\a.txt"}, false, ""},
        {"same target, same source", {a, a}, {}, false, ""},
        {"same target, the source copied elsewhere later", {a, a, "Installation Directory,x,C:\\b\\a.txt"}, {}, false, ""},
        {"released: each file once installed, after its last line", {one, a, two, "Installation Directory,y,C:\\b\\a.txt"},
         {"b\\1\\a.txt", "b\\2\\a.txt", "b\\a.txt"}, true, ""},
        {"released: never setup's own files nor the screen's pictures",
         {"Installation Directory,C:\\setup.exe", "Installation Directory,C:\\logo.bmp", "Installation Directory,C:\\back.bmp", one},
         {"b\\1\\a.txt"}, true, ""},
        {"released: a file whose copy failed stays", {one, two}, {"b\\2\\a.txt"}, true,
         "C:\\Program Files\\Acme\\a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        RecordingObserver observer;
        PrepareMachine(machine);
        // All copies are there in each case, needed or not, so that a wrong removal would find its
        // file.
        for (const char* copy : {"b\\a.txt", "b\\1\\a.txt", "b\\2\\a.txt", "logo.bmp", "back.bmp"})
            machine.AddFile(kWork + std::string(copy), "a");
        if (!c.failingTarget.empty()) machine.failCopyTo.insert(c.failingTarget);
        InstallRequest request = BaseRequest();
        request.fileListLines = c.lines;
        request.releaseSources = c.release;
        // The request names these pictures; that keeps them although release is on and a line
        // installs logo.bmp and back.bmp.
        request.logoFile = "logo.bmp";
        request.backgroundBitmap = "back.bmp";
        const auto [start, result] = Install(request, machine, observer);
        EXPECT_EQ(result.failedFiles.size(), c.failingTarget.empty() ? 0u : 1u);
        std::vector<std::string> removed;
        // Cuts the work folder off, which supposes that no file outside it is removed.
        for (const auto& path : machine.Removed()) removed.push_back(path.substr(std::string(kWork).size()));
        EXPECT_EQ(removed, c.removed);
    }
}

// Rollback puts back what the journal records, so order, earlier state and backups are all
// checked.
TEST(InstallRun, JournalRecordsEachChangeWithWhatWasThereBefore) {
    FakeMachine machine;
    RecordingObserver observer;
    PrepareMachine(machine);
    // The file also makes the install folder exist, so the journal has no row for creating it.
    machine.AddFile("C:\\Program Files\\Acme\\setup.exe", "old setup");
    // acme.ini and the Lang value exist with other values, so that the rows below have something
    // to keep.
    machine.SetIni("C:\\Windows\\acme.ini", "Options", "Path", "C:\\Old");
    machine.SetRegistry(RegistryRoot::CurrentUser, "Software\\Acme\\App", "Lang", "de");
    InstallRequest request = BaseRequest();
    request.fileListLines = {"Installation Directory,bin,C:\\"};
    // One registry entry replaces a value, the other needs two new keys, Fresh and App, each with
    // its own row.
    request.iniRegEntries = {"acme.ini,Options,Path,C:\\New", "HKEY_CURRENT_USER\\Software\\Acme,App,Lang,en",
                             "HKEY_CURRENT_USER\\Software\\Acme\\Fresh,App,Lang,fr"};
    const auto [start, result] = Install(request, machine, observer);

    using Kind = JournalEntry::Kind;
    // The fields common to all kinds. Section, root and the backups depend on the kind and are
    // checked after the loop.
    struct Row {
        Kind kind;
        std::string path, name;
        bool existedBefore;
        std::optional<std::string> before;
    };
    // The log "&Install" wrote comes first: every later write of it replaces that one.
    const std::vector<Row> expected = {
        {Kind::FileWritten, kLog, "", false, {}},
        {Kind::FolderCreated, "C:\\Program Files\\Acme\\bin\\", "", false, {}},
        {Kind::FileWritten, "C:\\Program Files\\Acme\\setup.exe", "", true, {}},
        {Kind::FileWritten, "C:\\Program Files\\Acme\\install.cfg", "", false, {}},
        {Kind::FileWritten, "C:\\Program Files\\Acme\\finstall.cfg", "", false, {}},
        {Kind::IniValueWritten, "C:\\Windows\\acme.ini", "Path", true, "C:\\Old"},
        {Kind::RegistryValueWritten, "Software\\Acme\\App", "Lang", true, "de"},
        {Kind::RegistryKeyCreated, "Software\\Acme\\Fresh", "", false, {}},
        {Kind::RegistryKeyCreated, "Software\\Acme\\Fresh\\App", "", false, {}},
        {Kind::RegistryValueWritten, "Software\\Acme\\Fresh\\App", "Lang", false, {}},
    };
    // The uninstall entry's own values follow; they are checked elsewhere.
    ASSERT_GE(result.journal.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const JournalEntry& got = result.journal[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.kind, expected[i].kind);
        EXPECT_EQ(got.path, expected[i].path);
        EXPECT_EQ(got.name, expected[i].name);
        EXPECT_EQ(got.existedBefore, expected[i].existedBefore);
        EXPECT_EQ(got.before, expected[i].before);
    }
    EXPECT_EQ(result.journal[5].section, "Options");
    EXPECT_EQ(result.journal[6].root, RegistryRoot::CurrentUser);
    // What an undo needs: the replaced file's and INI file's bytes kept in the
    // work folder, the earlier registry value whole; nothing kept for what was new.
    EXPECT_EQ(machine.Content(result.journal[2].backup), "old setup");
    // The backup must lie below the work folder's backup folder, not beside the replaced file.
    EXPECT_EQ(result.journal[2].backup.rfind(std::string(kWork) + kBackupFolderName, 0), 0u) << result.journal[2].backup;
    EXPECT_EQ(machine.Content(result.journal[5].backup), "[Options]\r\nPath=C:\\Old\r\n");
    // The data is kept raw: type and bytes, for "de" three with the closing zero.
    EXPECT_EQ(result.journal[6].registryBefore, (RegistryData{kRegistryString, std::string("de") + '\0'}));
    // Entry 9 wrote a value under a key made in this run, so there is nothing to put back.
    EXPECT_EQ(result.journal[9].registryBefore, std::nullopt);
    // The entries with no file to restore: 2 and 5 have copies, checked above, and 6 keeps its
    // earlier value as data.
    for (size_t i : {0, 1, 3, 4, 7, 8, 9}) EXPECT_EQ(result.journal[i].backup, "") << i;
}

// A machine failure during the run: copies that fail are listed and the
// run goes on; a failed INI, registry, shortcut or log write ends it, and
// the uninstall entry and the log are still written where they can be.
struct FaultCase {
    const char* name;
    std::function<void(FakeMachine&)> inject;  // after "&Install" succeeded
    std::vector<std::pair<std::string, std::string>> failed;  // path, why
    std::string fatal;                      // first line of the fatal error, "" for none
    std::vector<std::string> logged;        // [Files] or [Registry] keys the log still has
    std::vector<std::string> notLogged;     // keys it must not have
    // False where the write fails: the log of the start must then still be on disk.
    bool logWritten = true;
};

// These strings are copied by the tables below, and objects of one file are built from top to
// bottom, so they stay above.
const std::string kAppExe = std::string(kFolder) + "app.exe";
const std::string kEmptyDat = std::string(kFolder) + "empty.dat";
const std::string kHklmApp = "HKEY_LOCAL_MACHINE\\Software\\Acme\\App";
const std::string kHkcuApp = "HKEY_CURRENT_USER\\Software\\Acme\\App";

// Each fault is set between the start and the run. A failed copy or folder costs only the files
// concerned, and the log leaves them out. A failed shortcut keeps its key in the log although
// nothing was saved, but an INI file or registry key that could not be written has none, nor have
// the entries after it.
const FaultCase kFaultCases[] = {
    {"copies fail: a locked destination, a missing source",
     [](FakeMachine& m) {
         m.failCopyTo.insert(kAppExe);
         m.RemoveFile(std::string(kWork) + "build\\empty.dat");
     },
     {{kAppExe, "Access is denied."}, {kEmptyDat, "The system cannot find the file specified."}},
     "",
     {"C:\\Program Files\\Acme\\setup.exe", kHklmApp, kHkcuApp},
     {kAppExe, kEmptyDat}},
    {"a payload folder cannot be made",
     [](FakeMachine& m) { m.failFolders.insert(std::string(kFolder) + "data\\"); },
     {{std::string(kFolder) + "data\\info.txt", "Access is denied."}},
     "",
     {kAppExe, kHkcuApp},
     {std::string(kFolder) + "data\\info.txt"}},
    {"a shortcut cannot be saved",
     [](FakeMachine& m) { m.failShortcuts.insert("C:\\Users\\u\\Desktop\\Acme App.lnk"); },
     {},
     "Setup could not save the shortcut C:\\Users\\u\\Desktop\\Acme App.lnk: Access is denied.",
     {kAppExe, "C:\\Users\\u\\Desktop\\Acme App.lnk"},
     {"C:\\Windows\\acme.ini", kHklmApp}},
    {"an INI value cannot be written",
     [](FakeMachine& m) { m.failIniFiles.insert("C:\\Windows\\acme.ini"); },
     {},
     "Setup could not write the INI value C:\\Windows\\acme.ini [Options] Path: Access is denied.",
     {kAppExe, "C:\\Users\\u\\Desktop\\Acme App.lnk"},
     {"C:\\Windows\\acme.ini", "C:\\Windows\\win.ini", kHklmApp}},
    {"a registry value cannot be written",
     [](FakeMachine& m) { m.failRegistry.insert(kHklmApp); },
     {},
     "Setup could not write the registry value HKEY_LOCAL_MACHINE\\Software\\Acme\\App Dir: Access is denied.",
     {kAppExe, "C:\\Windows\\acme.ini", "C:\\Windows\\win.ini"},
     {kHklmApp, kHkcuApp}},
    {"the log cannot be written",
     [](FakeMachine& m) { m.failWrites.insert(kLog); },
     {},
     "Setup could not write its log C:\\Program Files\\Acme\\uninstaller.cfg: Access is denied.",
     {},
     {},
     false},
};

TEST(InstallRun, FailuresAreToldAndTheUninstallEntryAndLogStillWritten) {
    for (const FaultCase& fault : kFaultCases) {
        SCOPED_TRACE(fault.name);
        FakeMachine machine;
        RecordingObserver observer;
        const InstallRequest request = RichRequest(machine);
        const InstallStart start = PrepareInstallation(request, machine);
        ASSERT_EQ(start.problem, InstallStart::Problem::None);
        // The log as the start left it, with the install folder and title in it; the last case
        // must find it unchanged.
        const std::string preparedLog = *machine.Content(kLog);
        // Only now, as a fault present earlier could make the start refuse.
        fault.inject(machine);
        const InstallResult result = RunInstallation(request, start, machine, observer);

        std::vector<std::pair<std::string, std::string>> failed;
        for (const auto& item : result.failedFiles) failed.emplace_back(item.path, item.why);
        EXPECT_EQ(failed, fault.failed);
        // Failed files alone do not end the run, so the bar must still fill.
        if (fault.fatal.empty()) {
            EXPECT_FALSE(result.fatalError) << *result.fatalError;
            EXPECT_EQ(observer.lastPosition, observer.lastMaximum);
        } else {
            ASSERT_TRUE(result.fatalError);
            // Only the first line is compared. If there is no line end, find gives npos and substr
            // the whole text.
            EXPECT_EQ(result.fatalError->substr(0, result.fatalError->find('\r')), fault.fatal);
            EXPECT_EQ(observer.shown.back(), "phase Creating Uninstaller");  // never "Finished"
        }
        // Checked for each fault, the fatal ones included: without this entry a half-finished
        // installation would not be listed for removal.
        EXPECT_EQ(RegistryText(machine, RegistryRoot::LocalMachine, kUninstallKey, "UninstallString"),
                  "\"C:\\Program Files\\Acme\\setup.exe\" Acme App");

        const UninstallLog onDisk = UninstallLog::Parse(*machine.Content(kLog));
        if (fault.logWritten) {
            // The file must match the result's log even after a fatal error, so what was done up
            // to then is recorded.
            EXPECT_EQ(machine.Content(kLog), result.log.Render());
            EXPECT_EQ(onDisk.Title(), kTitle);
        } else {
            EXPECT_EQ(machine.Content(kLog), preparedLog);
        }
        // A key may be in either section, as a case mixes file paths and registry keys.
        const auto logs = [&](const std::string& key) {
            return onDisk.Contains(LogSection::Files, key) || onDisk.Contains(LogSection::Registry, key);
        };
        for (const auto& key : fault.logged) EXPECT_TRUE(logs(key)) << key;
        for (const auto& key : fault.notLogged) EXPECT_FALSE(logs(key)) << key;
    }
}

// With nobody to decide about a file that cannot be installed (a silent
// run), the first one ends the run as a failure naming it: not as a cancel,
// and with nothing more written, so that the run can be undone at once.
TEST(InstallRun, AFailedFileEndsTheRunAsAFailureWhenTheRequestSaysSo) {
    const struct {
        const char* name;
        std::function<void(FakeMachine&)> inject;
        std::string failed;  // the path told and listed
    } cases[] = {
        {"a copy", [](FakeMachine& m) { m.failCopyTo.insert(kAppExe); }, kAppExe},
        {"a folder entry", [](FakeMachine& m) { m.failFolders.insert(std::string(kFolder) + "logs\\"); },
         std::string(kFolder) + "logs\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        InstallRequest request = RichRequest(machine);
        // Without this the same faults are only listed, and the run goes on.
        request.failedFileEndsRun = true;
        const InstallStart start = PrepareInstallation(request, machine);
        ASSERT_EQ(start.problem, InstallStart::Problem::None);
        c.inject(machine);
        struct Told : RecordingObserver {
            std::vector<std::string> failed;
            void FileFailed(const FailedItem& item) override { failed.push_back(item.path + ": " + item.why); }
        } observer;
        const InstallResult result = RunInstallation(request, start, machine, observer);

        EXPECT_FALSE(result.cancelled);
        // Told exactly once, with the path and reason that also go into the result.
        EXPECT_EQ(observer.failed, std::vector<std::string>{c.failed + ": Access is denied."});
        ASSERT_EQ(result.failedFiles.size(), 1u);
        ASSERT_TRUE(result.fatalError);
        EXPECT_EQ(*result.fatalError, "Setup could not install " + c.failed + ": Access is denied.");
        const std::vector<std::string> texts = InstallResultTexts(result);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2], "Error: " + *result.fatalError);
        EXPECT_EQ(texts.back(), "Installation failed");
        // Nothing after the failed file: no shortcut, value or uninstall entry.
        EXPECT_FALSE(machine.Content(std::string(kFolder) + "setup.exe"));
        // A run that goes on after failures writes this entry, as the fault cases above show; this
        // one must not.
        EXPECT_FALSE(RegistryText(machine, RegistryRoot::LocalMachine, kUninstallKey, "UninstallString"));
        EXPECT_NE(observer.shown.back(), "phase Finished");
        // The journal may hold files and folders made before the failure; it must hold no
        // shortcut.
        for (const JournalEntry& entry : result.journal)
            EXPECT_NE(entry.kind, JournalEntry::Kind::ShortcutWritten) << entry.path;
    }
}

// No line end follows the last file, and an empty list gives no text, not a bare heading.
TEST(InstallRun, FailedFilesMessageListsEachPathWithItsReason) {
    EXPECT_EQ(FailedFilesMessage({}), "");
    EXPECT_EQ(FailedFilesMessage({{"C:\\App\\a.exe", "Access is denied."}, {"C:\\App\\b.dll", "Disk full"}}),
              "Setup could not install some files:\r\n"
              "C:\\App\\a.exe (Access is denied.)\r\n"
              "C:\\App\\b.dll (Disk full)");
}

// Entries alike in path and reason are folded only when they follow each other; order is kept, and
// each run takes one line with its count.
TEST(InstallRun, SkippedEntriesMessageNamesARunOfAlikeEntriesOnceAndStaysShort) {
    const FailedItem empty{"", "the entry \"\" has fewer than three fields"};
    const FailedItem badIni{"bad.ini,Options", "the entry has too few fields"};
    // One entry, then 65534 equal ones: shown singly they would give 65535 lines.
    std::vector<FailedItem> countTooHigh = {badIni};
    countTooHigh.insert(countTooHigh.end(), 65534, empty);
    // 25 different entries and a run of 100: more than the message lists.
    std::vector<FailedItem> manyDifferent;
    for (int i = 0; i < 25; ++i) manyDifferent.push_back({"x" + std::to_string(i) + ".ini,S", "no key"});
    manyDifferent.insert(manyDifferent.end(), 100, empty);
    const struct {
        const char* name;
        std::vector<FailedItem> skipped;
        std::string message;
    } cases[] = {
        {"nothing skipped", {}, ""},
        {"one entry", {badIni}, "Setup skipped some entries of its configuration:\r\nbad.ini,Options (the entry has too few fields)"},
        {"the same entry apart is named twice",
         {empty, badIni, empty},
         "Setup skipped some entries of its configuration:\r\n (the entry \"\" has fewer than three fields)\r\n"
         "bad.ini,Options (the entry has too few fields)\r\n (the entry \"\" has fewer than three fields)"},
        {"a Count of 65536 with two entries",
         countTooHigh,
         "Setup skipped some entries of its configuration:\r\nbad.ini,Options (the entry has too few fields)\r\n"
         " (the entry \"\" has fewer than three fields), 65534 times in a row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SkippedEntriesMessage(c.skipped), c.message);
    }
    // Many different entries: the first ones, then how many more there are.
    const std::string message = SkippedEntriesMessage(manyDifferent);
    const auto lines = std::count(message.begin(), message.end(), '\n');
    // The heading, 20 listed entries and the closing line make 22 lines, parted by 21 line ends;
    // kMaxListedSkips is thus 20. The cast gives both sides a sign.
    EXPECT_EQ(lines, static_cast<long>(kMaxListedSkips) + 1) << message;
    // x0 to x19 are listed. The rest counts entries, not runs: 5 + 100 is 105.
    EXPECT_NE(message.find("\r\nx19.ini,S (no key)\r\n... and 105 more entries"), std::string::npos) << message;
    EXPECT_EQ(message.find("x20.ini"), std::string::npos) << message;
}

// The title goes in as given, with both blanks, since titles are compared exactly. A folder
// without its final backslash gets one.
TEST(InstallRun, UninstallCommandQuotesTheProgramAndLeavesTheTitleWhole) {
    EXPECT_EQ(UninstallCommand("C:\\Program Files\\App\\", "My  App"),
              "\"C:\\Program Files\\App\\setup.exe\" My  App");
    EXPECT_EQ(UninstallCommand("C:\\App", "App"), "\"C:\\App\\setup.exe\" App");
}

// "&Install": the folder made and the log written before anything else, or
// a problem that sends the user back with nothing else changed.
struct PrepareCase {
    const char* name;
    std::function<void(FakeMachine&)> setUp;
    InstallStart::Problem problem;
    std::string message;
    std::optional<std::string> logAfter;  // the log file afterwards
};

// The same title as this run's; old.exe is a file this run does not install, so it can only come
// from the merge.
const char* const kEarlierLog = "[Files]\r\nC:\\Program Files\\Acme\\old.exe=\r\n[Name]\r\nTitle=Acme App\r\n";
// "café" in cp1252 under a UTF-8 mark.
const char* const kBrokenLog = "[Files]\r\nC:\\Program Files\\Acme\\caf\xE9.txt=\r\n[Name]\r\nTitle=Acme App\r\nCode Page=65001\r\n";
// Another title: the log's title, not the folder's name, decides whose folder it is.
const char* const kOtherLog = "[Files]\r\nC:\\Program Files\\Acme\\tool.exe=\r\n[Name]\r\nTitle=Other Tool\r\n";

// A log in the folder is accepted only when its title equals the request's exactly. Other case or
// no title at all count as another product, as merging would mix two products' keys. A log that
// cannot be decoded is refused too, and left byte for byte as it was.
const PrepareCase kPrepareCases[] = {
    {"a fresh folder", [](FakeMachine&) {}, InstallStart::Problem::None, "",
     "[Created]\r\nC:\\Program Files\\Acme\\=\r\n[Name]\r\nTitle=Acme App\r\nCode Page=65001\r\n"},
    {"the folder cannot be made", [](FakeMachine& m) { m.failFolders.insert(kFolder); },
     InstallStart::Problem::FolderNotCreated,
     "Setup cannot create the folder C:\\Program Files\\Acme\\: Access is denied.", std::nullopt},
    {"the log cannot be written", [](FakeMachine& m) { m.failWrites.insert(kLog); },
     InstallStart::Problem::LogNotWritable,
     "Setup cannot write its log in C:\\Program Files\\Acme\\: Access is denied.", std::nullopt},
    {"another product's log", [](FakeMachine& m) { m.AddFile(kLog, kOtherLog); },
     InstallStart::Problem::OtherProduct,
     "Another product is installed in C:\\Program Files\\Acme\\ (Other Tool). Please choose another folder.",
     kOtherLog},
    {"a title that differs in case only",
     [](FakeMachine& m) { m.AddFile(kLog, "[Name]\r\nTitle=ACME APP\r\n"); }, InstallStart::Problem::OtherProduct,
     "Another product is installed in C:\\Program Files\\Acme\\ (ACME APP). Please choose another folder.",
     "[Name]\r\nTitle=ACME APP\r\n"},
    {"a log without a title", [](FakeMachine& m) { m.AddFile(kLog, "[Files]\r\nC:\\x.exe=\r\n"); },
     InstallStart::Problem::OtherProduct,
     "Another product is installed in C:\\Program Files\\Acme\\. Please choose another folder.",
     "[Files]\r\nC:\\x.exe=\r\n"},
    {"the same product's log", [](FakeMachine& m) { m.AddFile(kLog, kEarlierLog); }, InstallStart::Problem::None,
     "", std::string(kEarlierLog) + "Code Page=65001\r\n"},  // rewritten in this process's code page
    {"a log whose text is not valid in the code page it names", [](FakeMachine& m) { m.AddFile(kLog, kBrokenLog); },
     InstallStart::Problem::LogNotWritable,
     "Setup cannot write its log in C:\\Program Files\\Acme\\: Cannot read C:\\Program Files\\Acme\\uninstaller.cfg: "
     "its text is not valid in code page 65001, or holds a character that this program's code page 65001 cannot "
     "hold.",
     kBrokenLog},
};

TEST(InstallRun, PrepareMakesTheFolderAndLogOrSaysWhyNot) {
    for (const PrepareCase& c : kPrepareCases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        RecordingObserver observer;
        InstallRequest request = RichRequest(machine);
        c.setUp(machine);
        const InstallStart start = PrepareInstallation(request, machine);
        EXPECT_EQ(start.problem, c.problem);
        EXPECT_EQ(start.message, c.message);
        // An optional against an optional: nullopt in the row asserts that there is no log file.
        EXPECT_EQ(machine.Content(kLog), c.logAfter);
        // A refused start leaves no folder it made behind.
        EXPECT_EQ(machine.FolderExists(kFolder), c.logAfter.has_value());
        if (c.problem == InstallStart::Problem::None) continue;
        // A run after a refused start changes nothing.
        const InstallResult result = RunInstallation(request, start, machine, observer);
        // The refused start's message becomes the run's fatal error, so a caller that only looks
        // at the result still learns why.
        EXPECT_EQ(result.fatalError, c.message);
        EXPECT_FALSE(machine.FileExists(kAppExe));
        EXPECT_EQ(machine.Content(kLog), c.logAfter);
    }
    FakeMachine machine;
    InstallRequest request = RichRequest(machine);
    // An empty folder has no path to make and gives the same problem as one that cannot be made.
    request.installFolder = "";
    EXPECT_EQ(PrepareInstallation(request, machine).problem, InstallStart::Problem::FolderNotCreated);
}

// An earlier version wrote its log in the system's code page, without a
// mark: merged into this run's log, its names are in the process code page,
// and the whole log says so.
TEST(InstallRun, AnEarlierVersionsLogIsMergedInTheProcessCodePage) {
    // The earlier names are given in other bytes than the process's: E9 is é in cp1252 and EF F0
    // EE is про in cp1251. The second log names its code page, which then counts for more than the
    // system's.
    const struct {
        const char* name;
        text::ProcessCodePages pages;
        std::string earlierLog;
    } cases[] = {
        {"cp1252, no mark", {text::kUtf8CodePage, 1252},
         "[Files]\r\nC:\\Program Files\\Acme\\caf\xE9.txt=\r\n[Name]\r\nTitle=Acme App\r\n"},
        {"cp1251 marked, on a cp1252 system", {text::kUtf8CodePage, 1252},
         "[Files]\r\nC:\\Program Files\\Acme\\\xEF\xF0\xEE.txt=\r\n[Name]\r\nTitle=Acme App\r\nCode Page=1251\r\n"},
    };
    const std::string names[] = {"C:\\Program Files\\Acme\\caf\xC3\xA9.txt=\r\n",
                                 "C:\\Program Files\\Acme\\\xD0\xBF\xD1\x80\xD0\xBE.txt=\r\n"};  // café, про
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        FakeMachine machine;
        RecordingObserver observer;
        InstallRequest request = RichRequest(machine);
        // The system's code page, 1252 in both cases, matters only for the log without a mark.
        request.codePages = cases[i].pages;
        machine.AddFolder(kFolder);
        machine.AddFile(kLog, cases[i].earlierLog);
        const auto [start, result] = Install(request, machine, observer);
        ASSERT_EQ(start.problem, InstallStart::Problem::None) << start.message;
        const std::string log = machine.Content(kLog).value_or("");
        // The search text starts at the section's head, so the earlier name must be its first key.
        EXPECT_NE(log.find("[Files]\r\n" + names[i]), std::string::npos) << log;
        EXPECT_NE(log.find("Code Page=65001\r\n"), std::string::npos) << log;
        // The log can name one code page only, as all its text is now UTF-8.
        EXPECT_EQ(log.find("Code Page=1251"), std::string::npos) << log;
    }
}

// The title's uninstall entry, as an earlier installation (or a hand) left it.
struct RegisteredCase {
    const char* name;
    std::function<void(FakeMachine&)> setUp;
    std::string message;           // "" when the folder is accepted
    std::string registeredFolder;  // what the destination page comes back with
};

// DisplayName tells whose entry it is, UninstallString in which folder that product was installed.
void Entry(FakeMachine& m, const std::string& key, const std::string& title, const std::string& command) {
    m.SetRegistry(RegistryRoot::LocalMachine, key, "DisplayName", title);
    m.SetRegistry(RegistryRoot::LocalMachine, key, "UninstallString", command);
}
void OwnEntry(FakeMachine& m, const std::string& command) { Entry(m, kUninstallKey, kTitle, command); }

const std::string kOtherKey = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Other Tool";
// The start of the message for an entry that exists but gives no usable folder; a text command
// follows in brackets, other data does not.
const std::string kNoFolder = "Acme App is already installed, but its uninstall entry names no folder";

// An entry blocks the start only if its key and DisplayName are this title's, its command names
// another folder, and that folder still exists. A command from which no folder can be read blocks
// as well, and then registeredFolder stays empty as there is nothing to go back to. The same
// folder passes, also in other case or unquoted.
const RegisteredCase kRegisteredCases[] = {
    {"no entry", [](FakeMachine&) {}, "", ""},
    {"installed in another folder",
     [](FakeMachine& m) {
         // Without this folder the entry would be ignored, as in the row about a folder that is
         // gone.
         m.AddFolder("C:\\Old Acme");
         OwnEntry(m, "\"C:\\Old Acme\\setup.exe\" Acme App");
     },
     "Acme App is already installed in C:\\Old Acme\\. Install it there again, or remove it first.",
     "C:\\Old Acme\\"},
    {"installed in another folder, the old unquoted command",
     [](FakeMachine& m) {
         m.AddFolder("D:\\Apps\\Acme");
         OwnEntry(m, "D:\\Apps\\Acme\\setup.exe Acme App");
     },
     "Acme App is already installed in D:\\Apps\\Acme\\. Install it there again, or remove it first.",
     "D:\\Apps\\Acme\\"},
    {"installed here: a re-install", [](FakeMachine& m) { OwnEntry(m, UninstallCommand(kFolder, kTitle)); }, "", ""},
    {"installed here, named in other case and unquoted",
     [](FakeMachine& m) { OwnEntry(m, "c:\\program files\\ACME\\setup.exe Acme App"); }, "", ""},
    {"an entry whose folder is gone",
     [](FakeMachine& m) { OwnEntry(m, "\"C:\\Gone\\setup.exe\" Acme App"); }, "", ""},
    {"another title's entry naming another folder",
     [](FakeMachine& m) {
         m.AddFolder("C:\\Tool");
         Entry(m, kOtherKey, "Other Tool", "\"C:\\Tool\\setup.exe\" Other Tool");
     },
     "", ""},
    {"an entry under this title's key that names another title",
     [](FakeMachine& m) {
         // Key and DisplayName disagree: Acme-App lies under Acme App's key, and the name decides.
         m.AddFolder("C:\\Tool");
         Entry(m, kUninstallKey, "Acme-App", "\"C:\\Tool\\setup.exe\" Acme-App");
     },
     "", ""},
    {"a command that names no folder", [](FakeMachine& m) { OwnEntry(m, "setup.exe Acme App"); },
     kNoFolder + " (\"setup.exe Acme App\"). Remove that entry first.", ""},
    {"a command that names a whole drive", [](FakeMachine& m) { OwnEntry(m, "\"C:\\setup.exe\" Acme App"); },
     kNoFolder + " (\"\"C:\\setup.exe\" Acme App\"). Remove that entry first.", ""},
    {"an entry without a command",
     [](FakeMachine& m) { m.SetRegistry(RegistryRoot::LocalMachine, kUninstallKey, "DisplayName", kTitle); },
     kNoFolder + ". Remove that entry first.", ""},
    {"a command that is not text",
     [](FakeMachine& m) {
         // A DWORD of 1, low byte first: the value is there, but it is no text to show in the
         // message.
         m.SetRegistryData(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString",
                           {kRegistryDword, std::string("\x01\0\0\0", 4)});
     },
     kNoFolder + ". Remove that entry first.", ""},
};

TEST(InstallRun, AnotherFolderOfTheSameTitleIsRefusedBeforeAnythingIsMade) {
    for (const RegisteredCase& c : kRegisteredCases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        RecordingObserver observer;
        const InstallRequest request = RichRequest(machine);
        c.setUp(machine);
        const auto command = [&] {
            return machine.ReadRegistryValue(RegistryRoot::LocalMachine, kUninstallKey, "UninstallString");
        };
        const setup::RegistryValue entryBefore = command();
        const InstallStart start = PrepareInstallation(request, machine);
        EXPECT_EQ(start.message, c.message);
        EXPECT_EQ(start.registeredFolder, c.registeredFolder);
        if (!c.message.empty()) {
            EXPECT_EQ(start.problem, InstallStart::Problem::InstalledElsewhere);
            EXPECT_FALSE(machine.FolderExists(kFolder));
            // The entry stays the other installation's, also when a run is tried.
            (void)RunInstallation(request, start, machine, observer);
            EXPECT_FALSE(machine.FolderExists(kFolder));
            const setup::RegistryValue entryAfter = command();
            // Kind as well as text, as the missing and the non-text command both lack a text to
            // compare.
            EXPECT_EQ(entryAfter.kind, entryBefore.kind);
            EXPECT_EQ(entryAfter.text, entryBefore.text);
            continue;
        }
        ASSERT_EQ(start.problem, InstallStart::Problem::None);
        const InstallResult result = RunInstallation(request, start, machine, observer);
        EXPECT_FALSE(result.fatalError);
        // Whatever stood there before, the entry now names this folder, in the quoted form.
        EXPECT_EQ(command().text, UninstallCommand(kFolder, kTitle));
    }
}

// Keys of the earlier log must stay, or files the new version no longer installs would be left
// behind on removal.
TEST(InstallRun, ReinstallingKeepsTheEarlierLogsKeysFirst) {
    FakeMachine machine;
    RecordingObserver observer;
    const InstallRequest request = RichRequest(machine);
    machine.AddFile(kLog, kEarlierLog);
    const auto [start, result] = Install(request, machine, observer);

    // The start found the log and passes it on to the run.
    ASSERT_TRUE(start.earlierLog);
    const UninstallLog onDisk = UninstallLog::Parse(*machine.Content(kLog));
    const auto& files = onDisk.Keys(LogSection::Files);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), "C:\\Program Files\\Acme\\old.exe");
    EXPECT_TRUE(onDisk.Contains(LogSection::Files, kAppExe));
    EXPECT_EQ(onDisk.Keys(LogSection::Registry), (std::vector<std::string>{kHklmApp, kHkcuApp}));
    EXPECT_EQ(onDisk.Title(), kTitle);
    // The log was there before this run.
    EXPECT_TRUE(std::any_of(result.journal.begin(), result.journal.end(), [](const JournalEntry& e) {
        // existedBefore is what separates this from a fresh install, where the log's row says
        // false.
        return e.path == kLog && e.kind == JournalEntry::Kind::FileWritten && e.existedBefore;
    }));
}

}  // namespace
}  // namespace pellmark::install
