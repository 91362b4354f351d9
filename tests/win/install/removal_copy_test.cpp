// The uninstaller's hand-over to a copy of itself in the Temp folder: the
// copy starts there with the removal switch, waits for the original and can
// then remove the original's setup.exe, which a running program cannot.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/win/support/folder_dacl.h"
#include "tests/win/support/scratch.h"
#include "win32/install/removal_copy_win32.h"

namespace pellmark::win32 {
namespace {

constexpr DWORD kPatience = 30000;  // an upper bound for a hung program, never reached when all works

std::string TempFolder() {
    char buffer[MAX_PATH + 1] = {};
    // The path returned ends in a backslash, so callers append names to it directly.
    GetTempPathA(sizeof buffer, buffer);
    return buffer;
}

// The "pellmark_uninstall_<pid>_*" folders below the Temp folder.
std::vector<std::string> CopyFoldersOf(DWORD processId) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // The underscore after the number keeps other processes out: the pattern for 12 does not match
    // a folder of process 123.
    const std::string pattern = TempFolder() + "pellmark_uninstall_" + std::to_string(processId) + "_*";
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // No match gives this value, not a handle, so there is nothing to close and the list is empty.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first name, so it is stored before the next one is
    // asked for.
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// A null process means that the start failed. Otherwise the caller owns the handle and must close
// it; the id remains usable for names and comparisons afterwards.
struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};

Started Start(const std::string& program, const std::string& arguments, const std::string& folder) {
    // The program is quoted because its path may contain spaces, while the arguments go in
    // unchanged, so callers quote their own. CreateProcessA may write to the command line, hence a
    // string of its own.
    std::string line = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info))
        return {};
    // Nobody needs the thread handle. The process handle goes to the caller.
    CloseHandle(info.hThread);
    return {info.hProcess, info.dwProcessId};
}

bool WaitForFile(const std::string& path) {
    // Looks every 20 ms, at most 30000 / 20 = 1500 times. The file's existence is enough for
    // callers, because the report is put in place in one step.
    for (DWORD waited = 0; waited < kPatience; waited += 20) {
        if (test::Exists(path)) return true;
        Sleep(20);
    }
    return false;
}

// "name=value" lines.
std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> values;
    const std::string text = test::ReadFile(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // A last line without a line end runs to the end of the text; start then lies beyond it
        // and the loop ends.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        // Splits at the first "=", so a value may contain further ones: "folder=C:\\a=b" gives
        // "C:\\a=b". Lines without "=" are skipped.
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 2;
    }
    return values;
}

// Removes the copy's folder once the copy has ended and let go of its file.
void RemoveCopyFolder(const std::string& copy) {
    const std::string folder = copy.substr(0, copy.find_last_of('\\'));
    for (DWORD waited = 0; waited < kPatience && test::Exists(copy); waited += 20) {
        DeleteFileA(copy.c_str());
        if (test::Exists(copy)) Sleep(20);
    }
    DeleteFileA((folder + "\\report.txt").c_str());
    DeleteFileA((folder + "\\pellmark-run.ini").c_str());
    EXPECT_TRUE(RemoveDirectoryA(folder.c_str())) << folder;
}

TEST(RemovalCopy, TheTempCopyRemovesTheOriginalSetupExeOnceTheOriginalEnded) {
    test::ScratchDir dir;
    const std::string app = dir / "My  App";
    test::MakeDir(app);
    ASSERT_TRUE(CopyFileA((test::ProgramDir() + "\\uninstall_stand_in.exe").c_str(), (app + "\\setup.exe").c_str(),
                          FALSE));
    SetFileAttributesA((app + "\\setup.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    test::WriteFile(app + "\\user.doc", "mine");

    const Started original = Start(app + "\\setup.exe", "\"" + app + "\"", app);
    ASSERT_TRUE(original.process);
    ASSERT_EQ(WaitForSingleObject(original.process, kPatience), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(original.process, &exitCode);
    CloseHandle(original.process);
    ASSERT_EQ(exitCode, 0u) << test::ReadFile(app + "\\started.txt");

    const std::string copy = test::ReadFile(app + "\\started.txt");
    const std::string copyFolder = copy.substr(0, copy.find_last_of('\\') + 1);
    const std::string expectedFolderStart =
        TempFolder() + "pellmark_uninstall_" + std::to_string(original.id) + "_";
    EXPECT_EQ(copyFolder.rfind(expectedFolderStart, 0), 0u) << copy;
    EXPECT_EQ(copy.substr(copyFolder.size()), "setup.exe");
    ASSERT_TRUE(WaitForFile(copyFolder + "report.txt")) << copy;
    // No one else could swap the copy before it started.
    EXPECT_EQ(test::NotPrivateBecause(copyFolder, test::PrivateAcl::Own), "");

    const std::map<std::string, std::string> report = ReadReport(copyFolder + "report.txt");
    EXPECT_EQ(report.count("malformed"), 0u) << report.begin()->second;
    EXPECT_EQ(report.at("folder"), app + "\\");
    EXPECT_EQ(report.at("pid"), std::to_string(original.id));
    EXPECT_EQ(report.at("self"), copy);
    EXPECT_EQ(report.at("current") + "\\", TempFolder());  // not the installation folder
    EXPECT_EQ(report.at("copy"), "yes");
    EXPECT_EQ(report.at("removed"), "yes");
    // The folder is marked as the copy's own before the copy runs: the
    // original ends first, and a start meanwhile must see a live run there.
    EXPECT_EQ(report.at("marker"), "removal-copy " + report.at("self pid"));
    EXPECT_FALSE(test::Exists(app + "\\setup.exe"));
    EXPECT_EQ(test::ReadFile(app + "\\user.doc"), "mine");
    RemoveCopyFolder(copy);
}

TEST(RemovalCopy, ACopyThatCannotStartLeavesNothingInTheTempFolder) {
    test::ScratchDir dir;
    const std::string program = test::ProgramDir() + "\\exit_with.exe";
    test::WriteFile(dir / "notes.txt", "not a program");
    // The first two cases fail because of the program. The last three use a working program, so
    // the refusal rests on the folder: a drive's root, a relative path and a path with a quote,
    // which would break the quoted command line.
    const struct {
        std::string program;
        std::string installFolder;
    } cases[] = {
        {dir / "missing.exe", dir / "App\\"},
        {dir / "notes.txt", dir / "App\\"},  // copied, but no program
        {program, "C:\\"},
        {program, "App\\"},
        {program, dir / "A\"pp\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartRemovalCopy(c.program, c.installFolder), std::nullopt) << c.program << " " << c.installFolder;
        // The folders carry the id of the process that asked for the copy, which is this test
        // itself.
        EXPECT_EQ(CopyFoldersOf(GetCurrentProcessId()), std::vector<std::string>{}) << c.program;
    }
}

TEST(RemovalCopy, ASetupExeOutsideItsTempCopyFolderIsNoRemovalCopy) {
    // A product title that begins with the switch reaches the installed
    // setup.exe (or here the test program) with a well-formed request.
    EXPECT_FALSE(IsRunningAsRemovalCopy(GetCurrentProcessId()));
    test::ScratchDir dir;
    const std::string app = dir / "App";
    test::MakeDir(app);
    ASSERT_TRUE(CopyFileA((test::ProgramDir() + "\\uninstall_stand_in.exe").c_str(), (app + "\\setup.exe").c_str(),
                          FALSE));
    // The request is complete and names a live process, so only the place it runs from tells the
    // program that it is no copy.
    const Started installed =
        Start(app + "\\setup.exe", "/pellmark-remove \"" + app + "\\\" " + std::to_string(GetCurrentProcessId()), app);
    ASSERT_TRUE(installed.process);
    ASSERT_EQ(WaitForSingleObject(installed.process, kPatience), WAIT_OBJECT_0);
    CloseHandle(installed.process);
    const std::map<std::string, std::string> report = ReadReport(app + "\\report.txt");
    EXPECT_EQ(report.at("copy"), "no");
    // "not done" is the value the program starts with, so neither the wait nor the removal was
    // tried. Had it waited, it would have waited for this test, which is itself waiting for it.
    EXPECT_EQ(report.at("removed"), "not done");
    EXPECT_TRUE(test::Exists(app + "\\setup.exe"));
}

TEST(RemovalCopy, WaitingForTheOriginalEndsWhenItEndsOrIsGone) {
    test::ScratchDir dir;
    // A program that runs until it is ended (or a minute passes).
    const Started running = Start(test::ProgramDir() + "\\end_session_witness.exe", "\"" + (dir / "log") + "\"",
                                  dir.Path());
    ASSERT_TRUE(running.process);
    // The program is still running, so the wait gives up after 50 ms and says so.
    EXPECT_FALSE(WaitForOriginalToEnd(running.id, 50));
    TerminateProcess(running.process, 0);
    // TerminateProcess returns before the process has fully ended, so this wait gets the full
    // time.
    EXPECT_TRUE(WaitForOriginalToEnd(running.id, kPatience));
    WaitForSingleObject(running.process, kPatience);
    CloseHandle(running.process);

    const Started quick = Start(test::ProgramDir() + "\\exit_with.exe", "0", dir.Path());
    ASSERT_TRUE(quick.process);
    WaitForSingleObject(quick.process, kPatience);
    // Closing the last handle held here lets Windows forget the process, so its id no longer leads
    // to anything that could be waited for.
    CloseHandle(quick.process);
    EXPECT_TRUE(WaitForOriginalToEnd(quick.id, 0));  // gone: no waiting at all
}

}  // namespace
}  // namespace pellmark::win32
