// setup-walk: the main job's walk through setup.exe. Starts setup.exe on a
// medium, walks from the welcome page to the summary with keystrokes only,
// installs, and presses "&Finished"; then uninstalls the product as Windows'
// list of installed programs would (its "UninstallString"), with the
// keyboard too. Saves a PNG screenshot of every page into OUTPUT_DIR and
// prints each path, the installation folder and its log. Exit code 0 when
// setup.exe installed and removed the product without a complaint.
//
//   setup-walk MEDIUM_DIR OUTPUT_DIR
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <set>
#include <exception>
#include <string>

#include "tests/win/driver/driver.h"

namespace {

using namespace pellmark::e2e;

// The first page waits for the start timer and the expansion of the payload.
constexpr Milliseconds kFirstPageTimeout{60000};

struct Step {
    const char* page;  // the TPage's name
    const char* shot;  // the screenshot's file name without extension
    WORD key;          // what moves on from it: a virtual key, or an Alt+letter
    char altLetter;
};

// Welcome, licence (Alt+A accepts), destination, shortcut page, summary
// (Enter is "&Install"). A medium without licence or shortcut page skips
// those steps.
constexpr Step kSteps[] = {
    {"page1", "1-welcome", VK_RETURN, 0},          {"Page2", "2-licence", 0, 'A'},
    {"Page3", "3-destination", VK_RETURN, 0},      {"Page4", "4-shortcuts", VK_RETURN, 0},
    {"ReadyToInstall", "5-summary", VK_RETURN, 0},
};

// The install page shows only while the run lasts: it is caught by polling
// and shot as it is. A message box on the way means something failed.
void WatchInstallation(const TargetProcess& setup, HWND form, const std::string& output) {
    bool shot = false;
    WaitUntil("setup.exe to finish installing", Milliseconds{120000}, [&] {
        if (HasMessageBox(setup)) {
            const MessageBoxInfo box = WaitForMessageBox(setup);
            throw DriverError("setup.exe complained while installing: " + box.text);
        }
        const std::string page = VisiblePage(form);
        if (page == "install" && !shot) {
            const std::string path = output + "\\6-install.png";
            Screenshot::OfScreen().SavePng(path);
            std::printf("install: %s\n", path.c_str());
            shot = true;
        }
        return page == "Finished";
    });
    if (!shot) std::printf("setup-walk: the install page passed too quickly for a screenshot\n");
    const std::string path = output + "\\7-finished.png";
    Screenshot::OfSettledScreen().SavePng(path);
    std::printf("Finished: %s\n", path.c_str());
    std::fflush(stdout);
}

// What the product touches on the machine, as text lines: the files (with
// sizes) of the program folders, the user's shell folders, Windows' own INI
// files and System folder, and the registry keys under the two Software keys
// (three levels) and the uninstall list (whole). Compared before the install
// and after the uninstall.
void ListFiles(const std::string& folder, bool recurse, std::set<std::string>& lines) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            lines.insert(path + "\\");
            if (recurse) ListFiles(path, true, lines);
        } else {
            lines.insert(path + " " + std::to_string(found.nFileSizeLow));
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void ListKeys(HKEY root, const std::string& name, const std::string& path, int depth, std::set<std::string>& lines) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    lines.insert(name + "\\" + path);
    char child[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof child;
        if (RegEnumKeyExA(key, i, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (depth > 1) ListKeys(root, name, path + "\\" + child, depth - 1, lines);
    }
    RegCloseKey(key);
}

std::set<std::string> MachineState() {
    std::set<std::string> lines;
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    ListFiles(std::string(windows).substr(0, 2) + "\\Program Files", true, lines);
    ListFiles(std::string(windows) + "\\System", true, lines);
    std::set<std::string> windowsFiles;
    ListFiles(windows, false, windowsFiles);
    for (const std::string& line : windowsFiles)
        if (line.find(".ini ") != std::string::npos) lines.insert(line);
    char folder[MAX_PATH];
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_STARTMENU})
        if (SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)))
            ListFiles(folder, true, lines);
    ListKeys(HKEY_CURRENT_USER, "HKCU", "Software", 3, lines);
    ListKeys(HKEY_LOCAL_MACHINE, "HKLM", "Software", 3, lines);
    ListKeys(HKEY_LOCAL_MACHINE, "HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 8, lines);
    return lines;
}

// Prints what differs; true when nothing does.
bool SameMachine(const std::set<std::string>& before, const std::set<std::string>& after) {
    bool same = true;
    for (const std::string& line : before)
        if (!after.count(line)) {
            std::printf("  gone:  %s\n", line.c_str());
            same = false;
        }
    for (const std::string& line : after)
        if (!before.count(line)) {
            std::printf("  added: %s\n", line.c_str());
            same = false;
        }
    return same;
}

std::string IncludeSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

// What the installation recorded, for the person reading the job's output.
std::string PrintFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw DriverError("no uninstall log at " + path);
    std::printf("%s:\n", path.c_str());
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return text;
}

std::string TitleInLog(const std::string& log) {
    const size_t at = log.find("\nTitle=");
    if (at == std::string::npos) throw DriverError("the uninstall log names no title");
    const size_t start = at + 7;
    return log.substr(start, log.find_first_of("\r\n", start) - start);
}

std::string UninstallString(const std::string& title) {
    std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + title;
    for (size_t i = key.size() - title.size(); i < key.size(); ++i)
        if (key[i] == '\\') key[i] = '-';
    char value[2048] = {};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "UninstallString", RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        throw DriverError("no uninstall entry for " + title);
    return value;
}

bool UninstallEntryExists(const std::string& title) {
    try {
        UninstallString(title);
        return true;
    } catch (const DriverError&) {
        return false;
    }
}

// Runs the entry's command as Windows' list does; the uninstaller hands over
// to its copy in the Temp folder, which shows the page. "&Start" (Alt+S), a
// question about Windows' own files answered "&All", then "Close" (Enter).
void Uninstall(const std::string& title, const std::string& installFolder, const std::string& output) {
    const std::string command = UninstallString(title);
    std::printf("== uninstalling with the entry's command: %s\n", command.c_str());
    TargetProcess original(command, "C:\\");
    TargetProcess copy(WaitForChildProcess(original));
    if (original.WaitForExit() != 0) throw DriverError("the uninstaller did not hand over cleanly");
    HWND form = WaitForTopLevelWindow(copy, "TDisplayScreen", kFirstPageTimeout);
    WaitForPage(copy, form, "Uninstaller", kFirstPageTimeout);
    std::string path = output + "\\8-uninstaller.png";
    Screenshot::OfSettledScreen().SavePng(path);
    std::printf("Uninstaller: %s\n", path.c_str());
    PressAltKey(form, 'S');
    WaitUntil("the uninstaller to finish", Milliseconds{120000}, [&] {
        if (HasMessageBox(copy)) {
            const MessageBoxInfo box = WaitForMessageBox(copy);
            if (box.text.find("Delete Anyway?") == std::string::npos)
                throw DriverError("the uninstaller complained: " + box.text);
            AnswerMessageBox(box, 8);  // All
        }
        return FindVisibleChild(form, "Button", "Close") != nullptr;
    });
    path = output + "\\9-removed.png";
    Screenshot::OfSettledScreen().SavePng(path);
    std::printf("Removed: %s\n", path.c_str());
    PressKey(form, VK_RETURN);
    if (copy.WaitForExit() != 0) throw DriverError("the uninstaller ended with an error");
    const DWORD attributes = GetFileAttributesA(installFolder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) throw DriverError("the installation folder is still there");
    if (UninstallEntryExists(title)) throw DriverError("the uninstall entry is still there");
    std::printf("uninstalled: %s and its uninstall entry are gone\n", installFolder.c_str());
    std::fflush(stdout);
}

int Walk(const std::string& medium, const std::string& output) {
    CreateDirectoryA(output.c_str(), nullptr);
    const std::set<std::string> before = MachineState();
    TargetProcess setup("\"" + medium + "\\setup.exe\"", medium);
    HWND form = WaitForTopLevelWindow(setup, "TDisplayScreen", kFirstPageTimeout);
    WaitForPage(setup, form, "page1", kFirstPageTimeout);
    std::string installFolder;
    for (const Step& step : kSteps) {
        if (VisiblePage(form) != step.page) {
            std::printf("setup-walk: page %s skipped by this medium\n", step.page);
            continue;
        }
        const std::string path = output + "\\" + step.shot + ".png";
        Screenshot::OfSettledScreen().SavePng(path);
        std::printf("%s: %s\n", step.page, path.c_str());
        std::fflush(stdout);
        const std::string before = VisiblePage(form);
        if (before == "Page3") installFolder = TextOf(FindVisibleChildOfClass(form, "Edit"));
        if (before == "ReadyToInstall") {
            PressKey(form, step.key);
            WatchInstallation(setup, form, output);
            break;
        }
        if (step.altLetter) {
            PressAltKey(form, step.altLetter);
        } else {
            PressKey(form, step.key);
        }
        WaitUntil("setup.exe to leave page " + before, kDefaultTimeout, [&] {
            const std::string now = VisiblePage(form);
            return !now.empty() && now != before;
        });
    }
    if (VisiblePage(form) != "Finished") throw DriverError("setup.exe did not reach the Finished page");
    PressAltKey(form, 'F');
    const DWORD code = setup.WaitForExit();
    if (code != 0) {
        std::fprintf(stderr, "setup-walk: setup.exe ended with exit code %lu\n", static_cast<unsigned long>(code));
        return 1;
    }
    std::printf("installed into: %s\n", installFolder.c_str());
    const std::string log = PrintFile(IncludeSlash(installFolder) + "uninstaller.cfg");
    Uninstall(TitleInLog(log), installFolder, output);
    std::printf("== the machine after uninstalling, against before installing "
                "(program folders, shell folders, Windows' INI files and System folder, registry):\n");
    if (!SameMachine(before, MachineState())) throw DriverError("the machine is not as it was before");
    std::printf("  as before: nothing added, nothing gone\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: setup-walk MEDIUM_DIR OUTPUT_DIR\n");
        return 2;
    }
    try {
        return Walk(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup-walk: %s\n", e.what());
        return 1;
    }
}
