// The worked example of docs/GUIDE.md, done the way the guide tells a person
// to: the medium built with the pellmark-pack command the guide shows (read
// from the guide itself, so the two cannot drift apart), setup.exe walked
// through its wizard, the installation read back from outside, and then
// removed through its entry in Windows' list of installed programs. And the
// same medium without its install.cfg, stopped as the guide says; and every
// message the guide lists is one setup.exe can show.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/win/driver/driver.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"
#include "tests/win/support/scratch.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Example Notes 1.0";
constexpr const char* kFolder = "C:\\Program Files\\Example Notes\\";
constexpr const char* kVendorKey = "Software\\Example Software";
constexpr const char* kNotesKey = "Software\\Example Software\\Notes";
constexpr const char* kIniFile = "exnotes.ini";
const std::string kEntryKey = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kTitle;
constexpr Milliseconds kLongTimeout{60000};

// The source tree through Wine's Z: drive.
std::string SourcePath(const std::string& relative) {
    std::string path = std::string("Z:") + PELLMARK_SOURCE_DIR + "\\" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The build folder's programs: the tests lie in build/<config>/tests/win.
std::string BuiltProgram(const std::string& relative) { return test::ProgramDir() + "\\..\\..\\" + relative; }

std::vector<std::string> Tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

// The one pellmark-pack command line of the guide that builds the example
// from this place (docs\example\ on Windows, docs/example/ on Linux).
std::vector<std::string> GuideCommand(const std::string& guide, const std::string& installCfg) {
    std::vector<std::vector<std::string>> found;
    std::istringstream in(guide);
    for (std::string line; std::getline(in, line);) {
        const auto tokens = Tokens(line);
        if (!tokens.empty() && tokens.front() == "pellmark-pack" && std::ranges::count(tokens, installCfg) == 1)
            found.push_back(tokens);
    }
    if (found.size() != 1)
        throw DriverError("the guide shows " + std::to_string(found.size()) + " pellmark-pack lines with " +
                          installCfg);
    return found.front();
}

// What a command line means regardless of the system it is typed on: "/"
// for every separator, the setup.exe and the output folder as placeholders.
std::vector<std::string> Meaning(std::vector<std::string> tokens) {
    for (auto& token : tokens) std::replace(token.begin(), token.end(), '\\', '/');
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i] == "--setup-exe") tokens[i + 1] = "SETUP_EXE";
    tokens.back() = "OUTPUT_DIR";
    return tokens;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Text with CR LF line ends read as the guide shows it.
std::string WithLf(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The guide's Windows command, run from the top of the source tree as the
// guide says, with this build's setup.exe and a scratch output folder.
void BuildMediumAsTheGuideSays(const std::vector<std::string>& command, const std::string& output) {
    std::string line = Quoted(BuiltProgram("tools\\pack\\pellmark-pack.exe"));
    for (size_t i = 1; i < command.size(); ++i) {
        std::string token = command[i];
        if (i + 1 == command.size()) token = output;
        else if (command[i - 1] == "--setup-exe") token = BuiltProgram("setup\\setup.exe");
        line += " " + Quoted(token);
    }
    TargetProcess pack(line, SourcePath(""));
    ASSERT_EQ(pack.WaitForExit(kLongTimeout), 0u) << line;
}

// A message box where none belongs fails with its text.
HWND WaitForPageWithoutBoxes(const TargetProcess& target, HWND form, const std::string& page) {
    WaitForTarget(target, "page \"" + page + "\"", kLongTimeout, [&] {
        if (HasMessageBox(target)) throw DriverError("message box: " + WaitForMessageBox(target).text);
        return VisiblePage(form) == page;
    });
    return WaitForPage(target, form, page);
}

// The walk of the guide's "Install it" step: Next, Accept, Next, Next,
// Install, then "Return to Windows " and Finished.
DWORD InstallWithTheWizard(const std::string& medium) {
    TargetProcess setup(Quoted(medium + "\\setup.exe"), medium);
    HWND form = WaitForTopLevelWindow(setup, "TDisplayScreen");
    WaitForPage(setup, form, "page1", kLongTimeout);
    PressButton(setup, form, "&Next >>");
    WaitForPage(setup, form, "Page2");
    PressButton(setup, form, "&Accept");
    WaitForPage(setup, form, "Page3");
    PressButton(setup, form, "&Next >>");
    WaitForPage(setup, form, "Page4");
    PressButton(setup, form, "&Next >>");
    WaitForPage(setup, form, "ReadyToInstall");
    PressButton(setup, form, "&Install");
    HWND finished = WaitForPageWithoutBoxes(setup, form, "Finished");
    HWND back = PressButton(setup, finished, "Return to Windows ");
    WaitUntil("\"Return to Windows \" chosen", kDefaultTimeout, [&] { return IsChecked(back); });
    PressButton(setup, form, "&Finished");
    return setup.WaitForExit(kLongTimeout);
}

// The removal as Windows' list of installed programs starts it: the entry's
// "UninstallString", then "&Start" and "Close" on the Uninstaller page.
DWORD UninstallThroughTheEntry() {
    const auto command = ReadRegistryString(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString");
    if (!command) throw DriverError("no UninstallString in HKLM\\" + kEntryKey);
    TargetProcess installed(*command);
    TargetProcess copy(WaitForSetupRunningFrom("\\pellmark_uninstall_"));
    HWND form = WaitForTopLevelWindow(copy, "TDisplayScreen");
    WaitForPage(copy, form, "Uninstaller");
    PressButton(copy, form, "&Start");
    WaitForTarget(copy, "\"Close\"", kLongTimeout, [&] {
        if (HasMessageBox(copy)) throw DriverError("message box: " + WaitForMessageBox(copy).text);
        return FindVisibleChild(form, "Button", "Close") != nullptr;
    });
    PressButton(copy, form, "Close");
    return copy.WaitForExit(kLongTimeout);
}

TEST(GuideExample, BuildsInstallsAndUninstallsAsTheGuideSays) {
    const std::string guide = test::ReadFile(SourcePath("docs\\GUIDE.md"));
    const auto windowsCommand = GuideCommand(guide, "docs\\example\\install.cfg");
    const auto linuxCommand = GuideCommand(guide, "docs/example/install.cfg");
    EXPECT_EQ(Meaning(linuxCommand), Meaning(windowsCommand)) << "the guide builds the example differently on Linux";
    for (const char* file : {"install.cfg", "files.map"}) {
        const std::string text = test::ReadFile(SourcePath("docs\\example\\" + std::string(file)));
        EXPECT_NE(WithLf(guide).find(WithLf(text)), std::string::npos) << "the guide shows another " << file;
    }

    const std::string windows = WindowsDir();
    const ShellFolders shell = CurrentShellFolders();
    MachineRestorer restorer;  // whatever a failed run leaves behind
    restorer.Path(kFolder);
    restorer.Path(windows + "\\" + kIniFile);
    restorer.Path(shell.programs + "Example Notes");
    restorer.Path(shell.desktop + "Example Notes.lnk");
    restorer.Path(shell.startMenu + "Example Notes.lnk");
    restorer.Key(HKEY_CURRENT_USER, kVendorKey);
    restorer.Key(HKEY_LOCAL_MACHINE, kVendorKey);
    restorer.Key(HKEY_LOCAL_MACHINE, kEntryKey);

    test::ScratchDir scratch;
    const std::string medium = scratch / "medium";
    BuildMediumAsTheGuideSays(windowsCommand, medium);
    ASSERT_EQ(InstallWithTheWizard(medium), 0u);

    // Every payload file where files.map puts it, byte for byte, and setup's
    // own files beside them for the uninstaller.
    const FileTree installed = ReadFileTree(kFolder);
    for (const char* file : {"license.txt", "readme.txt", "docs\\guide.txt", "docs\\faq.txt", "data\\words.dat"}) {
        const auto found = installed.find(file);
        ASSERT_NE(found, installed.end()) << file;
        const std::string payload = test::ReadFile(SourcePath("docs\\example\\payload\\" + std::string(file)));
        EXPECT_EQ(found->second, FileTreeEntry(payload)) << file;
    }
    for (const char* file : {"setup.exe", "install.cfg", "finstall.cfg", "uninstaller.cfg"})
        EXPECT_TRUE(installed.count(file)) << file;

    EXPECT_EQ(ReadShortcut(shell.desktop + "Example Notes.lnk").target, std::string(kFolder) + "readme.txt");
    EXPECT_EQ(ReadShortcut(shell.programs + "Example Notes\\Help\\User Guide.lnk").target,
              std::string(kFolder) + "docs\\guide.txt");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kNotesKey, "Version"), "1.0");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kNotesKey, "Edition"), "Standard");
    EXPECT_EQ(ReadIniValue(windows + "\\" + kIniFile, "Settings", "Theme"), "Paper");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName"), kTitle);

    ASSERT_EQ(UninstallThroughTheEntry(), 0u);
    EXPECT_FALSE(test::Exists(kFolder));
    EXPECT_FALSE(test::Exists(shell.desktop + "Example Notes.lnk"));
    EXPECT_FALSE(test::Exists(shell.programs + "Example Notes"));
    EXPECT_FALSE(test::Exists(windows + "\\" + kIniFile));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kVendorKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kVendorKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

// The guide's line for a medium without install.cfg, as the log writes it
// (the medium's folder in its place), and the words that say what the
// person sees and the exit code.
constexpr const char* kMissingCfgLogLine = "Expansion failed: Cannot open file \"<medium folder>\\install.cfg\". File not found.";

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    text.replace(text.find(what), what.size(), with);
    return text;
}

std::vector<std::string> WorkFolders() { return FolderEntries(WindowsDir() + "\\Temp", "p2000_*"); }

TEST(GuideExample, AMediumWithoutInstallCfgStopsAsTheGuideSays) {
    const std::string guide = WithLf(test::ReadFile(SourcePath("docs\\GUIDE.md")));
    ASSERT_NE(guide.find(std::string("`") + kMissingCfgLogLine + "`"), std::string::npos)
        << "the guide no longer shows the log line";
    MachineRestorer restorer;
    restorer.Path(kFolder);
    restorer.Key(HKEY_LOCAL_MACHINE, kEntryKey);

    test::ScratchDir scratch;
    const std::string medium = scratch / "medium";
    BuildMediumAsTheGuideSays(GuideCommand(guide, "docs\\example\\install.cfg"), medium);
    ASSERT_TRUE(DeleteFileA((medium + "\\install.cfg").c_str()));
    const std::string expectedLine = Replaced(kMissingCfgLogLine, "<medium folder>", medium);
    const std::vector<std::string> workFolders = WorkFolders();

    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "interactive");
        const std::string log = scratch / (silent ? "silent.log" : "interactive.log");
        TargetProcess setup(Quoted(medium + "\\setup.exe") + (silent ? " /S" : "") + " /LOG=" + Quoted(log), medium);
        if (!silent) {
            const MessageBoxInfo box = WaitForMessageBox(setup, kLongTimeout);
            EXPECT_EQ(box.text, "Error Expanding Files!!");
            AnswerMessageBox(box, IDOK);
        }
        EXPECT_EQ(setup.WaitForExit(kLongTimeout), 1u);
        const std::string logged = test::ReadFile(log);
        EXPECT_NE(logged.find(expectedLine + "\r\n"), std::string::npos) << logged;
        EXPECT_NE(logged.find("Ended with exit code 1\r\n"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("Expanded "), std::string::npos) << "nothing is expanded: " << logged;
        EXPECT_FALSE(test::Exists(kFolder));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_EQ(WorkFolders(), workFolders) << "a work folder was left behind";
    }
}

// The quoted messages of the guide's "Messages you may see" table.
std::vector<std::string> GuideMessages(const std::string& guide) {
    const size_t start = guide.find("\n## 10. Messages you may see\n");
    if (start == std::string::npos) throw DriverError("the guide has no section \"Messages you may see\"");
    std::vector<std::string> messages;
    std::istringstream in(guide.substr(start));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| \"", 0) != 0) continue;
        const size_t close = line.find("\" |", 3);
        if (close != std::string::npos) messages.push_back(line.substr(3, close - 3));
    }
    return messages;
}

// The pieces of a message around its placeholders ("#N", "…"): the texts
// the program holds as they stand.
std::vector<std::string> FixedPieces(const std::string& message) {
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < message.size(); ++i) {
        const bool number = message[i] == 'N' && i > 0 && message[i - 1] == '#';
        const bool ellipsis = message.compare(i, 3, "\xE2\x80\xA6") == 0;
        if (!number && !ellipsis) {
            piece += message[i];
            continue;
        }
        if (!piece.empty()) pieces.push_back(piece);
        piece.clear();
        if (ellipsis) i += 2;
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

TEST(GuideExample, EveryMessageTheGuideListsIsOneSetupExeHas) {
    const std::string guide = WithLf(test::ReadFile(SourcePath("docs\\GUIDE.md")));
    const std::string program = test::ReadFile(BuiltProgram("setup\\setup.exe"));
    const std::vector<std::string> messages = GuideMessages(guide);
    ASSERT_GE(messages.size(), 5u);
    for (const std::string& message : messages) {
        for (const std::string& piece : FixedPieces(message))
            EXPECT_NE(program.find(piece), std::string::npos) << "\"" << message << "\": setup.exe has no \"" << piece << "\"";
    }
}

}  // namespace
}  // namespace pellmark::e2e
