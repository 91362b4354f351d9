// setup.exe on a Windows that keeps the system's code page (1252 here): the
// program built without the manifest's UTF-8 code page. A UTF-8 medium whose
// names the code page holds installs them as written; a destination or a
// payload name it cannot hold is refused with nothing installed.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/setup/run_switches.h"
#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/driver/window_query.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kTitle = "Acme Code Page";

bool ExistsW(const std::string& utf8Path) { return GetFileAttributesW(e2e::WideOf(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Started through the wide call, as Explorer starts a program: the command
// line keeps what the code page lacks. The process handle is the caller's.
HANDLE StartWide(const std::string& utf8CommandLine, const std::string& currentDir, DWORD& processId) {
    std::wstring line = e2e::WideOf(utf8CommandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, e2e::WideOf(currentDir).c_str(), &startup,
                        &info))
        throw DriverError("cannot start " + utf8CommandLine);
    CloseHandle(info.hThread);
    processId = info.dwProcessId;
    return info.hProcess;
}

// Waits for the process (ended after the page timeout) and returns its exit code.
DWORD ExitCodeOf(HANDLE process) {
    DWORD exitCode = 0xDEAD;
    if (WaitForSingleObject(process, static_cast<DWORD>(InstallRun::kPageTimeout.count())) != WAIT_OBJECT_0) {
        TerminateProcess(process, exitCode);
        WaitForSingleObject(process, INFINITE);
    }
    GetExitCodeProcess(process, &exitCode);
    CloseHandle(process);
    return exitCode;
}

DWORD RunWide(const std::string& utf8CommandLine, const std::string& currentDir) {
    DWORD processId = 0;
    return ExitCodeOf(StartWide(utf8CommandLine, currentDir, processId));
}

Product CodePageProduct(std::vector<PayloadFile> payload) {
    Product product;
    product.title = kTitle;
    product.mainDirectory = kTitle;
    product.codePage = 65001;
    product.setupProgram = SystemCodePageSetupExe();
    // A member in a folder goes to that folder below the installation folder.
    for (const PayloadFile& file : payload) {
        const size_t slash = file.name.rfind('\\');
        product.fileList.push_back(slash == std::string::npos
                                       ? "Installation Directory,C:\\" + file.name
                                       : "Installation Directory\t" + file.name.substr(0, slash) + "\tC:\\" + file.name);
    }
    product.payload = std::move(payload);
    return product;
}

TEST(SystemCodePage, NamesTheCodePageHoldsInstallAsWrittenTheOthersAreRefused) {
    const std::string cafe = "caf\xC3\xA9.txt";                     // "café.txt" in UTF-8
    const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8.txt";    // "При.txt"
    const struct Case {
        const char* what;
        std::vector<PayloadFile> payload;
        std::string folder;  // below the scratch folder, UTF-8
        DWORD exitCode;
        std::string logHolds;  // "": no log written
    } cases[] = {
        {"names in 1252 from a UTF-8 medium", {{cafe, "coffee"}, {"D\xC3\xA9p\xC3\xB4t\\" + cafe, "more"}}, "Caf\xC3\xA9 App",
         setup::kExitDone, "Expanded 2 files"},
        {"a destination 1252 cannot hold", {{cafe, "coffee"}}, "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\App",
         setup::kExitFailed, ""},
        {"a payload name 1252 cannot hold", {{"a.txt", "a"}, {cyrillic, "privet"}}, "Plain App", setup::kExitFailed,
         "The name \"" + cyrillic + "\" holds the character \"\xD0\x9F\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MachineRestorer restorer;
        restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kTitle);
        test::ScratchDir scratch;
        const InstallMedium medium(CodePageProduct(c.payload));
        const std::string folder = scratch.Path() + "\\" + c.folder;
        const std::string log = scratch / "run.log";
        const DWORD exitCode = RunWide("\"" + medium.Path("setup.exe") + "\" /S /LOG=\"" + log + "\" /D=" + folder,
                                       medium.Folder());
        EXPECT_EQ(exitCode, c.exitCode);
        if (c.exitCode == setup::kExitDone) {
            for (const PayloadFile& file : c.payload) {
                const std::string installed = folder + "\\" + file.name;
                EXPECT_TRUE(ExistsW(installed)) << installed;
            }
        } else {
            EXPECT_FALSE(ExistsW(folder)) << folder;
        }
        EXPECT_EQ(test::Exists(log), !c.logHolds.empty());
        if (!c.logHolds.empty()) {
            const std::string text = test::ReadFile(log);
            EXPECT_NE(text.find(c.logHolds), std::string::npos) << text;
        }
    }
}

// Attended, the refusal is a box that names the folder as typed.
TEST(SystemCodePage, AnAttendedRunSaysWhichFolderItCannotUse) {
    test::ScratchDir scratch;
    const InstallMedium medium(CodePageProduct({{"a.txt", "a"}}));
    const std::string folder = scratch.Path() + "\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\App";
    DWORD processId = 0;
    const HANDLE process = StartWide("\"" + medium.Path("setup.exe") + "\" /D=" + folder, medium.Folder(), processId);
    TargetProcess target(processId);
    const MessageBoxInfo box = WaitForMessageBox(target, kStartTimeout);
    wchar_t text[1024] = {};
    GetDlgItemTextW(box.window, 0xFFFF, text, 1024);
    EXPECT_NE(std::wstring(text).find(L"\"" + e2e::WideOf(folder) + L"\" holds the character \"\u041F\""), std::wstring::npos);
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(ExitCodeOf(process), static_cast<DWORD>(setup::kExitFailed));
    EXPECT_FALSE(ExistsW(folder));
}

}  // namespace
}  // namespace pellmark::e2e
