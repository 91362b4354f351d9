// The run's log (/LOG=FILE) read against the machine: an interactive
// installation of the rich product names every file, folder, shortcut, INI
// and registry value, the uninstall entry and the follow-up programs with
// their exit codes; the uninstaller started with /LOG=, with its window or
// quietly (/S), hands the log on to its Temp copy, which names every
// removal after the original's lines; a log that cannot be opened
// stops setup before anything is done.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <regex>

#include "engine/install/uninstall_log.h"
#include "engine/setup/product_title.h"
#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"
#include "tests/win/support/ended_runs.h"
#include "win32/os/system_error.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Acme Suite";
constexpr const char* kFolder = "C:\\Program Files\\Acme Suite\\";
// The button id that answers the "Delete Anyway?" question; the log is expected to record that
// answer as "All".
constexpr int kIdAll = 8;

// The log's lines without their time stamps, upper-cased (Windows compares
// paths without regard to case). A line without a stamp fails the test.
std::vector<std::string> LogTexts(const std::string& path) {
    static const std::regex stamped(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (.*))");
    const std::string text = test::ReadFile(path);
    // The loop below takes only text that ends in a line break, so an unfinished last line would
    // otherwise drop out unnoticed.
    EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") << "the last line is whole";
    std::vector<std::string> texts;
    size_t start = 0;
    // Each step jumps over the two characters of the line break: in "A\r\nB\r\n" the lines start
    // at 0 and 3, and the search from 6 finds nothing more.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, stamped)) << line;
        // A line that does not match leaves the match empty and is kept whole, so the positions of
        // the other lines do not shift.
        texts.push_back(Upper(match.size() > 1 ? match[1].str() : line));
    }
    return texts;
}

// The log names this exactly once.
::testing::AssertionResult LogsOnce(const std::vector<std::string>& texts, const std::string& expected) {
    // Whole lines are compared, not parts of them. Expected text is upper-cased here to match what
    // LogTexts returns, so callers can write it in any case; a missing line and a repeated one
    // both fail.
    const auto count = std::count(texts.begin(), texts.end(), Upper(expected));
    if (count == 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << expected << "\" logged " << count << " times";
}

// The one line that starts with prefix, without the prefix.
std::string AfterPrefix(const std::vector<std::string>& texts, const std::string& prefix) {
    std::string found;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a test for a prefix.
    for (const std::string& text : texts)
        if (text.rfind(Upper(prefix), 0) == 0) {
            EXPECT_TRUE(found.empty()) << "two lines start with " << prefix;
            // The rest is upper-cased like the line it comes from, so callers must upper-case
            // whatever they compare with it directly.
            found = text.substr(prefix.size());
        }
    EXPECT_FALSE(found.empty()) << "no line starts with " << prefix;
    return found;
}


class ActionLogScenario : public testing::Test {
protected:
    void SetUp() override {
        windows_ = WindowsDir();
        shell_ = CurrentShellFolders();
        restorer_.Path(kFolder);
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
        SetEnvironmentVariableA("PELLMARK_WITNESS_LOG", (scratch_ / "witness.log").c_str());
        // The log in a folder with blanks, named with a blank.
        logFolder_ = scratch_ / "run logs";
        test::MakeDir(logFolder_);
        logPath_ = logFolder_ + "\\setup log.txt";
    }
    void TearDown() override {
        EndProcessesNamed("setup.exe");
        SetEnvironmentVariableA("PELLMARK_WITNESS_LOG", nullptr);
    }

    // The rich product with a third follow-up program that ends with code 7.
    static Product LoggedProduct() {
        Product product = RichProduct();
        // The launch list gives a path in C:\, while the payload carries the program as exit7.exe.
        // The installation test expects it to be run from the work folder, where the payload is
        // expanded.
        product.launchApplications.push_back("C:\\exit7.exe");
        product.payload.push_back({"exit7.exe", HelperProgram("exit_seven.exe")});
        return product;
    }

    // Installs through the wizard, started with the arguments; returns the exit code.
    DWORD Install(const Product& product, const std::string& arguments, const std::string& finishChoice) {
        // The medium is declared before the run and so outlives it. Both are gone when this
        // function returns, so callers look at the log and the machine after the run.
        InstallMedium medium(product);
        InstallRun run(medium, arguments);
        WizardChoices choices;
        // Both folder choices are switched on, which raises the number of shortcuts the
        // installation has to create and log.
        choices.folderOnStartMenu = choices.folderOnDesktop = true;
        run.WalkToInstall(choices);
        run.WaitForFinishedPage();
        return run.Finish(finishChoice);
    }

    // Everything the installation's own log names, as the removal went.
    // `answered`: the system-file question's answer, the person's "All" or,
    // in a silent run, "Yes" for the file the installation made.
    void ExpectEveryRemovalLogged(const std::vector<std::string>& texts, const install::UninstallLog& log,
                                  const std::string& answered) const {
        const std::string logFile = std::string(kFolder) + "uninstaller.cfg";
        const std::string ini = windows_ + "\\" + kAcmeIni;
        for (const std::string& key : log.Keys(install::LogSection::Files)) {
            std::string expected = "Removed file " + key;
            if (Upper(key) == Upper(logFile)) expected = "Removed the uninstall log " + key;
            if (Upper(key) == Upper(ini)) expected = "Deleted INI value " + ini + " [Options] Path";
            EXPECT_TRUE(LogsOnce(texts, expected));
        }
        const std::string systemFile = windows_ + "\\System\\acmesys.dll";
        EXPECT_TRUE(LogsOnce(texts, "Asked whether to delete system file " + systemFile + ": " + answered));
        for (const std::string& key : log.Keys(install::LogSection::Created)) {
            if (Upper(key) == Upper(systemFile)) continue;  // a file the installation made, removed as a file
            const char* what = key.rfind("HKEY_", 0) == 0 ? "Deleted registry key "
                               : key.back() == '\\'        ? "Removed folder "
                                                           : "Removed INI file ";
            EXPECT_TRUE(LogsOnce(texts, what + key));
        }
        for (const std::string& key : log.Keys(install::LogSection::Registry)) {
            const std::string name = key.find("HKEY_LOCAL_MACHINE") == 0 ? "Dir" : "User";
            EXPECT_TRUE(LogsOnce(texts, "Deleted registry value " + key + " " + name));
        }
        EXPECT_TRUE(LogsOnce(texts, "Removed the uninstall entry HKEY_LOCAL_MACHINE\\" +
                                        std::string(setup::kUninstallKeyPath) + kTitle));
    }

    std::string windows_;
    ShellFolders shell_;
    MachineRestorer restorer_;
    test::ScratchDir scratch_;
    std::string logFolder_, logPath_;
};

TEST_F(ActionLogScenario, AnInstallationLogsEveryActionTheMachineShows) {
    const Product product = LoggedProduct();
    const std::string windowsTemp = windows_ + "\\Temp";
    const std::vector<std::string> workFoldersBefore =
        test::WithoutEndedRuns(windowsTemp, FolderEntries(windowsTemp, "p2000_*"));
    ASSERT_EQ(Install(product, "/LOG=\"" + logPath_ + "\"", "Launch Program"), 0u);
    const std::vector<std::string> texts = LogTexts(logPath_);
    ASSERT_GE(texts.size(), 2u);

    // The run: the program, its command line and mode first, the exit code last.
    EXPECT_NE(texts.front().find(Upper("\\setup.exe version ")), std::string::npos) << texts.front();
    EXPECT_NE(texts.front().find(Upper(" in setup mode, command line: ")), std::string::npos) << texts.front();
    EXPECT_NE(texts.front().find(Upper("/LOG=\"" + logPath_ + "\"")), std::string::npos) << texts.front();
    EXPECT_EQ(texts.back(), Upper("Ended with exit code 0"));

    // The work folder and every member expanded into it.
    const std::string work = AfterPrefix(texts, "Created work folder ");
    EXPECT_EQ(work.rfind(Upper(windowsTemp + "\\p2000_"), 0), 0u) << work;
    for (const PayloadFile& file : product.payload) EXPECT_TRUE(LogsOnce(texts, "Expanded " + work + file.name));
    EXPECT_TRUE(LogsOnce(texts, "Expanded " + std::to_string(product.payload.size()) + " files, " +
                                    std::to_string([&] {
                                        size_t bytes = 0;
                                        for (const PayloadFile& file : product.payload) bytes += file.bytes.size();
                                        return bytes;
                                    }()) +
                                    " bytes"));

    // Every file in the installation folder, the system file, every folder
    // and key the installation created and every shortcut its log names.
    for (const auto& [relative, entry] : ReadFileTree(kFolder)) {
        if (entry != "<dir>") {
            EXPECT_TRUE(LogsOnce(texts, "Installed file " + std::string(kFolder) + relative));
        }
    }
    EXPECT_TRUE(LogsOnce(texts, "Installed file " + windows_ + "\\System\\acmesys.dll"));
    const install::UninstallLog log = install::UninstallLog::Parse(test::ReadFile(std::string(kFolder) + "uninstaller.cfg"));
    size_t shortcuts = 0;
    for (const std::string& key : log.Keys(install::LogSection::Created)) {
        if (key.back() != '\\' && key.rfind("HKEY_", 0) != 0) continue;  // the INI file, logged with its value
        const bool isKey = key.rfind("HKEY_", 0) == 0;
        EXPECT_TRUE(LogsOnce(texts, (isKey ? "Created registry key " : "Created folder ") + key));
    }
    for (const std::string& key : log.Keys(install::LogSection::Files)) {
        if (Upper(key).find(".LNK") == std::string::npos) continue;
        ++shortcuts;
        EXPECT_TRUE(LogsOnce(texts, "Created shortcut " + key + " -> " + ReadShortcut(key).target));
    }
    EXPECT_EQ(shortcuts, 10u);

    // The INI and registry values as the machine holds them now.
    const std::string ini = windows_ + "\\" + kAcmeIni;
    ASSERT_EQ(ReadIniValue(ini, "Options", "Path"), "C:\\App");
    EXPECT_TRUE(LogsOnce(texts, "Wrote INI value " + ini + " [Options] \"Path\" = \"C:\\App\" (new)"));
    const struct {
        HKEY root;
        const char* rootName;
        const char* name;
    } values[] = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Dir"}, {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "User"}};
    for (const auto& value : values) {
        const auto data = ReadRegistryString(value.root, kAcmeSuiteKey, value.name);
        ASSERT_TRUE(data) << value.rootName;
        EXPECT_TRUE(LogsOnce(texts, "Wrote registry value " + std::string(value.rootName) + "\\" + kAcmeSuiteKey + " \"" +
                                        value.name + "\" = \"" + *data + "\" (new)"));
    }

    // The uninstall entry, value by value.
    const std::string entry = std::string(setup::kUninstallKeyPath) + kTitle;
    const std::string entryText = "Wrote uninstall entry value HKEY_LOCAL_MACHINE\\" + entry;
    for (const char* name : {"DisplayName", "UninstallString", "InstallLocation", "DisplayIcon"}) {
        const auto data = ReadRegistryString(HKEY_LOCAL_MACHINE, entry, name);
        ASSERT_TRUE(data) << name;
        EXPECT_TRUE(LogsOnce(texts, entryText + " \"" + name + "\" = \"" + *data + "\" (new)"));
    }
    const auto size = ReadRegistryDword(HKEY_LOCAL_MACHINE, entry, "EstimatedSize");
    ASSERT_TRUE(size);
    EXPECT_TRUE(LogsOnce(texts, entryText + " \"EstimatedSize\" = " + std::to_string(*size) + " (number) (new)"));

    // The follow-up programs with their exit codes, the outcome, the launch.
    for (const auto& [program, code] : {std::pair{"followup1.exe", 0}, {"followup2.exe", 0}, {"exit7.exe", 7}})
        EXPECT_TRUE(LogsOnce(texts, "Ran follow-up program " + work + program + ", exit code " + std::to_string(code)));
    EXPECT_TRUE(LogsOnce(texts, "Installation finished"));
    EXPECT_TRUE(LogsOnce(texts, "Launched " + std::string(kFolder) + "app.exe"));
    EXPECT_EQ(FolderEntries(windowsTemp, "p2000_*"), workFoldersBefore);
}

TEST_F(ActionLogScenario, TheUninstallerAndItsTempCopyLogEveryRemoval) {
    ASSERT_EQ(Install(LoggedProduct(), "", "Return to Windows "), 0u);
    const std::string logFile = std::string(kFolder) + "uninstaller.cfg";
    const install::UninstallLog log = install::UninstallLog::Parse(test::ReadFile(logFile));
    ASSERT_FALSE(log.Keys(install::LogSection::Files).empty());

    // As an uninstall entry would start it, with the log switch in front.
    TargetProcess original("\"" + std::string(kFolder) + "setup.exe\" /LOG=\"" + logPath_ + "\" " + kTitle, "C:\\");
    TargetProcess copy(WaitForSetupRunningFrom("\\pellmark_uninstall_"));
    HWND form = WaitForTopLevelWindow(copy, "TDisplayScreen");
    WaitForPage(copy, form, "Uninstaller", kDefaultTimeout);
    EXPECT_EQ(original.WaitForExit(), 0u);
    PressButton(copy, form, "&Start");
    WaitForTarget(copy, "\"Close\"", InstallRun::kPageTimeout, [&]() -> bool {
        if (HasMessageBox(copy)) {
            const MessageBoxInfo box = WaitForMessageBox(copy);
            AnswerMessageBox(box, box.text.find("Delete Anyway?") != std::string::npos ? kIdAll : IDOK);
            return false;
        }
        return FindVisibleChild(form, "Button", "Close") != nullptr;
    });
    PressButton(copy, form, "Close");
    EXPECT_EQ(copy.WaitForExit(InstallRun::kPageTimeout), 0u);
    ASSERT_FALSE(test::Exists(kFolder)) << "the removal is complete";
    const std::vector<std::string> texts = LogTexts(logPath_);
    ASSERT_GE(texts.size(), 4u);

    // The original's lines, then the copy's, each run with its own ends.
    EXPECT_NE(texts[0].find(Upper("in uninstall mode, command line: ")), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], Upper("Handed the removal over to the uninstaller's copy in the Temp folder"));
    EXPECT_EQ(texts[2], Upper("Ended with exit code 0"));
    EXPECT_NE(texts[3].find(Upper("in uninstall (the copy that removes) mode, command line: ")), std::string::npos)
        << texts[3];
    EXPECT_NE(texts[3].find(Upper("/LOG=\"" + logPath_ + "\" /pellmark-remove \"" + kFolder + "\"")), std::string::npos)
        << texts[3];
    EXPECT_EQ(texts.back(), Upper("Ended with exit code 0"));
    EXPECT_TRUE(LogsOnce(texts, "Uninstallation finished: everything the log names was removed"));

    ExpectEveryRemovalLogged(texts, log, "All");
}

TEST_F(ActionLogScenario, TheQuietUninstallAndItsTempCopyLogEveryRemoval) {
    {
        InstallMedium medium(LoggedProduct());
        TargetProcess install("\"" + medium.Path("setup.exe") + "\" /S /D=" + kFolder, medium.Folder());
        ASSERT_EQ(install.WaitForExit(InstallRun::kPageTimeout), 0u);
    }
    const install::UninstallLog log =
        install::UninstallLog::Parse(test::ReadFile(std::string(kFolder) + "uninstaller.cfg"));
    ASSERT_FALSE(log.Keys(install::LogSection::Files).empty());

    // As a deployment tool starts it, the log switch among the run switches.
    TargetProcess original("\"" + std::string(kFolder) + "setup.exe\" /S /LOG=\"" + logPath_ + "\" " + kTitle, "C:\\");
    EXPECT_EQ(original.WaitForExit(InstallRun::kPageTimeout), 0u);
    // The copy removes the original's setup.exe and folder once the original has ended.
    WaitUntil("no setup.exe left running", kStartTimeout, [] { return ProcessesNamed("setup.exe").empty(); });
    EXPECT_FALSE(test::Exists(kFolder)) << "the removal is complete";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle));
    const std::vector<std::string> texts = LogTexts(logPath_);
    ASSERT_GE(texts.size(), 4u);

    // The original's lines, then the copy's; the copy's result is the run's
    // exit code, and its line is the last.
    EXPECT_NE(texts[0].find(Upper("in uninstall mode, command line: ")), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], Upper("Handed the removal over to the uninstaller's copy in the Temp folder"));
    EXPECT_NE(texts[2].find(Upper("in uninstall (the copy that removes) mode, command line: ")), std::string::npos)
        << texts[2];
    EXPECT_NE(texts[2].find(Upper("/LOG=\"" + logPath_ + "\" /pellmark-remove \"" + kFolder + "\"")), std::string::npos)
        << texts[2];
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.find(Upper(", command line: ")) != std::string::npos; }),
              2)
        << "two runs";
    EXPECT_EQ(texts.back(), Upper("Ended with exit code 0"));
    EXPECT_TRUE(LogsOnce(texts, "Ended with exit code 0"));
    EXPECT_TRUE(LogsOnce(texts, "Uninstallation finished: everything the log names was removed"));
    ExpectEveryRemovalLogged(texts, log, "Yes");
}

TEST_F(ActionLogScenario, ALogThatCannotBeOpenedStopsSetupBeforeAnythingIsDone) {
    InstallMedium medium(SmallProduct("Small Product"));
    const std::string windowsTemp = windows_ + "\\Temp";
    const std::vector<std::string> workFoldersBefore =
        test::WithoutEndedRuns(windowsTemp, FolderEntries(windowsTemp, "p2000_*"));
    const std::string missing = logFolder_ + "\\missing\\setup.log";
    TargetProcess run("\"" + medium.Path("setup.exe") + "\" /LOG=\"" + missing + "\"", medium.Folder());
    const MessageBoxInfo box = WaitForMessageBox(run, InstallRun::kPageTimeout);
    EXPECT_EQ(box.text.rfind("Cannot open the log file " + missing + ": ", 0), 0u) << box.text;
    EXPECT_GT(box.text.size(), ("Cannot open the log file " + missing + ": ").size()) << "the system's reason";
    EXPECT_FALSE(FindWindowA("TDisplayScreen", nullptr)) << "no setup screen";
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(run.WaitForExit(), 1u);
    EXPECT_FALSE(test::Exists(logFolder_ + "\\missing"));
    EXPECT_EQ(FolderEntries(windowsTemp, "p2000_*"), workFoldersBefore) << "no work folder was made";
}

// A silent run that cannot finish says what went wrong, in the system's own
// words where the system refused, and never that someone cancelled: nobody
// was there to. Each case ends with exit code 1 and leaves nothing behind.
TEST_F(ActionLogScenario, ASilentRunThatFailsLogsTheFailureNotACancel) {
    const char* drive = std::getenv("PELLMARK_SMALL_DRIVE");
    const bool haveSmallDrive =
        drive && *drive && GetDriveTypeA((std::string(drive) + "\\").c_str()) != DRIVE_NO_ROOT_DIR;
    const std::string smallFolder = haveSmallDrive ? std::string(drive) + "\\App\\" : "";
    const std::string readOnly = std::string(kFolder) + "notes.txt";
    constexpr const char* kNoRoom = "a drive with room for the payload alone";
    const struct Case {
        const char* name;
        std::function<void(const InstallMedium&)> spoil;  // done to the medium or the machine first
        std::string destination;                          // "" installs into kFolder
        std::vector<std::string> expected;                // lines the log must hold, in this order
    } cases[] = {
        {"a destination file that cannot be written",
         [&](const InstallMedium&) {
             test::MakeDir(kFolder);
             test::WriteFile(readOnly, "old notes\r\n");
             ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
         },
         "",
         {"Could not install " + readOnly + ": " + win32::SystemErrorText(ERROR_ACCESS_DENIED),
          "Installation failed", "Undoing the installation"}},
        {"a missing segment",
         [](const InstallMedium& medium) { ASSERT_TRUE(DeleteFileA(medium.Path("disk.002").c_str())); },
         "",
         {"Expansion failed: Segment 2 is missing: <medium>\\disk.002"}},
        {"another segment in place of the second",
         [](const InstallMedium& medium) {
             ASSERT_TRUE(CopyFileA(medium.Path("disk.003").c_str(), medium.Path("disk.002").c_str(), FALSE));
         },
         "",
         {"Expansion failed: Another segment is in place of segment 2: <medium>\\disk.002"}},
        // Its header carries segment number 2 like the right one: what the
        // reader finds wrong is the data.
        {"the second segment of another medium",
         [](const InstallMedium& medium) {
             Product other = SmallProduct("Other Product");
             other.payload = {{"other.dat", Filler(60 * 1024, 9)}};
             other.fileList = {"Installation Directory,C:\\other.dat"};
             other.segmentSize = 16 * 1024;
             const InstallMedium otherMedium(other);
             ASSERT_TRUE(CopyFileA(otherMedium.Path("disk.002").c_str(), medium.Path("disk.002").c_str(), FALSE));
         },
         "",
         {}},
        // The payload fits on the small drive, setup.exe beside it does not:
        // refused before anything is copied.
        {kNoRoom,
         [](const InstallMedium&) {},
         smallFolder,
         {"Error: There is not enough free space on " + std::string(haveSmallDrive ? drive : "") + "\\ to install " +
          kTitle + ": <sizes>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == std::string(kNoRoom) && !haveSmallDrive) {
            std::cout << "[  SKIPPED ] " << kNoRoom << ": no small drive S: (see scripts/wine-env.sh)\n";
            continue;
        }
        Product product = SmallProduct(kTitle);
        product.payload.push_back({"data.bin", Filler(60 * 1024, 4)});
        product.payload.push_back({"notes.txt", "new notes\r\n"});
        product.fileList.push_back("Installation Directory,C:\\data.bin");
        product.fileList.push_back("Installation Directory,C:\\notes.txt");
        product.segmentSize = 16 * 1024;
        const InstallMedium medium(product);
        ASSERT_GE(medium.Segments(), 4);
        c.spoil(medium);
        if (!c.destination.empty()) restorer_.Path(c.destination);
        const std::string log = logFolder_ + "\\" + std::to_string(&c - cases) + ".log";
        std::string command = "\"" + medium.Path("setup.exe") + "\" /S /LOG=\"" + log + "\"";
        if (!c.destination.empty()) command += " /D=" + c.destination;
        TargetProcess run(command, medium.Folder());
        EXPECT_EQ(run.WaitForExit(InstallRun::kPageTimeout), 1u);

        const std::vector<std::string> texts = LogTexts(log);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), Upper("Ended with exit code 1"));
        for (const std::string& text : texts) {
            EXPECT_EQ(text.find("CANCEL"), std::string::npos) << text;
            EXPECT_EQ(text.find("ABORTED BY USER"), std::string::npos) << text;
            EXPECT_EQ(text.find(": SUCCESS"), std::string::npos) << text;
        }
        // The expected lines in order, anywhere in the log.
        auto at = texts.begin();
        for (std::string expected : c.expected) {
            if (const size_t m = expected.find("<medium>"); m != std::string::npos)
                expected.replace(m, 8, medium.Folder());
            // "<sizes>" at the end stands for the sizes a space refusal names.
            const size_t sizes = expected.find("<sizes>");
            if (sizes != std::string::npos) expected.erase(sizes);
            const auto found = std::find_if(at, texts.end(), [&](const std::string& text) {
                return sizes == std::string::npos ? text == Upper(expected) : text.rfind(Upper(expected), 0) == 0;
            });
            EXPECT_NE(found, texts.end()) << "not logged (in this order): " << expected;
            if (found != texts.end()) at = found + 1;
        }
        if (c.expected.empty()) {
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [](const std::string& t) { return t.rfind("EXPANSION FAILED: ", 0) == 0; }));
        }
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle));
        if (!c.destination.empty()) {
            EXPECT_FALSE(test::Exists(c.destination)) << "undone";
        }
        if (test::Exists(readOnly)) {
            EXPECT_EQ(test::ReadFile(readOnly), "old notes\r\n") << "left as it was";
            SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(readOnly.c_str());
        }
        RemoveDirectoryA(kFolder);
    }
}

// A medium whose file list gives nothing to install: the silent run fails
// with the reason in its log, and the wizard says "Error Expanding Files!!",
// both before any folder, file or entry is made.
TEST_F(ActionLogScenario, AFileListThatNamesNothingFailsBeforeAnythingIsMade) {
    const struct {
        const char* name;
        std::vector<std::string> fileList;
        const char* reasonHolds;
    } cases[] = {
        {"an empty file list", {}, "NO FILE TO INSTALL, AND NOTHING ELSE USES THE PAYLOAD'S ONE FILE"},
        {"every line skipped", {"Kit\tC:\\tool.exe", "C:\\tool.exe"}, "NONE OF ITS 2 LINES CAN BE USED"},
        {"random bytes", {Filler(4096, 11)}, "NOTHING THAT CAN BE INSTALLED: NONE OF ITS"},
    };
    const std::string windowsTemp = windows_ + "\\Temp";
    for (const auto& c : cases) {
        for (const bool silent : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (silent ? ", silent" : ", wizard"));
            Product product = SmallProduct("Small Product");
            product.fileList = c.fileList;
            InstallMedium medium(product);
            MachineRestorer restorer;
            restorer.Path("C:\\Program Files\\Small Product");
            restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "Small Product");
            const MachineSnapshot before = SnapshotMachine();
            const std::vector<std::string> workFoldersBefore =
        test::WithoutEndedRuns(windowsTemp, FolderEntries(windowsTemp, "p2000_*"));
            DeleteFileA(logPath_.c_str());

            const std::string switches = std::string(silent ? "/S " : "") + "/LOG=\"" + logPath_ + "\"";
            TargetProcess run("\"" + medium.Path("setup.exe") + "\" " + switches, medium.Folder());
            if (!silent) {
                const MessageBoxInfo box = WaitForMessageBox(run, InstallRun::kPageTimeout);
                EXPECT_EQ(box.text, "Error Expanding Files!!");
                AnswerMessageBox(box, IDOK);
            }
            EXPECT_EQ(run.WaitForExit(InstallRun::kPageTimeout), 1u);
            ExpectSameMachine(before, SnapshotMachine());
            EXPECT_FALSE(test::Exists("C:\\Program Files\\Small Product"));
            EXPECT_EQ(FolderEntries(windowsTemp, "p2000_*"), workFoldersBefore) << "the work folder is gone";

            const std::vector<std::string> texts = LogTexts(logPath_);
            const std::string failure = AfterPrefix(texts, "Expansion failed: finstall.cfg names ");
            EXPECT_NE(failure.find(c.reasonHolds), std::string::npos) << failure;
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "INSTALLATION FINISHED"), 0);
            EXPECT_EQ(texts.back(), "ENDED WITH EXIT CODE 1");
        }
    }

    // An empty list with a payload the configuration uses otherwise (the
    // licence): a product of settings alone, installed.
    Product settingsOnly = SmallProduct("Small Product");
    settingsOnly.fileList.clear();
    settingsOnly.desktop.clear();
    settingsOnly.payload = {{"license.txt", "Use it well.\r\n"}};
    InstallMedium medium(settingsOnly);
    MachineRestorer restorer;
    restorer.Path("C:\\Program Files\\Small Product");
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "Small Product");
    DeleteFileA(logPath_.c_str());
    TargetProcess run("\"" + medium.Path("setup.exe") + "\" /S /LOG=\"" + logPath_ + "\"", medium.Folder());
    EXPECT_EQ(run.WaitForExit(InstallRun::kPageTimeout), 0u);
    EXPECT_TRUE(test::Exists("C:\\Program Files\\Small Product\\setup.exe"));
    EXPECT_TRUE(LogsOnce(LogTexts(logPath_), "Installation finished"));
}

// A Count far above the entries there are: the empty ones the run passes
// over are one line of the log, not one each, and one line of the wizard's
// box of skipped entries.
TEST_F(ActionLogScenario, ARunOfAlikeSkippedEntriesIsOneLineOfTheLogAndOfTheBox) {
    Product product = SmallProduct("Small Product");
    product.desktop.clear();
    product.iniRegistry = {"HKEY_CURRENT_USER\\Software\\Acme,Suite,User,Tester",
                           "HKEY_CURRENT_USER\\Software\\Acme,Suite,Lang,en"};
    InstallMedium medium(product);
    std::string cfg = test::ReadFile(medium.Path("install.cfg"));
    const size_t count = cfg.find("Count=2\r\n");
    ASSERT_NE(count, std::string::npos) << cfg;
    test::WriteFile(medium.Path("install.cfg"), cfg.replace(count, 7, "Count=65536"));
    restorer_.Path("C:\\Program Files\\Small Product");
    restorer_.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "Small Product");
    const std::string skippedEmpty = "the entry \"\" has fewer than three fields";

    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "wizard");
        DeleteFileA(logPath_.c_str());
        const std::string logSwitch = "/LOG=\"" + logPath_ + "\"";
        if (silent) {
            TargetProcess run("\"" + medium.Path("setup.exe") + "\" /S " + logSwitch, medium.Folder());
            EXPECT_EQ(run.WaitForExit(InstallRun::kPageTimeout), 0u);
        } else {
            InstallRun run(medium, logSwitch);
            run.WalkToInstall(WizardChoices{});
            const MessageBoxInfo box = WaitForMessageBox(run.Target(), InstallRun::kPageTimeout);
            EXPECT_EQ(box.text, "Setup skipped some entries of its configuration:\r\n (" + skippedEmpty +
                                    "), 65534 times in a row");
            AnswerMessageBox(box, IDOK);
            run.WaitForFinishedPage();
            EXPECT_EQ(run.Finish("Return to Windows "), 0u);
        }
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kAcmeSuiteKey, "Lang"), "en");
        const std::vector<std::string> texts = LogTexts(logPath_);
        EXPECT_LT(texts.size(), 100u);
        EXPECT_EQ(AfterPrefix(texts, "Skipped configuration entry "),
                  Upper(": " + skippedEmpty + " (65534 times in a row)"));
        EXPECT_TRUE(LogsOnce(texts, "Installation finished"));
    }
}

}  // namespace
}  // namespace pellmark::e2e
