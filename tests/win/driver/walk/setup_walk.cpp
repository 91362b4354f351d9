// setup-walk: the main job's walk through setup.exe. Starts setup.exe on a
// medium, walks from the welcome page to the summary with keystrokes only,
// installs, and presses "&Finished"; saves a PNG screenshot of every page into
// OUTPUT_DIR and prints each path and the installation folder. Exit code 0
// when setup.exe installed without a complaint and ended cleanly.
//
//   setup-walk MEDIUM_DIR OUTPUT_DIR
#include <windows.h>

#include <cstdio>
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

std::string IncludeSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

// What the installation recorded, for the person reading the job's output.
void PrintFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw DriverError("no uninstall log at " + path);
    std::printf("%s:\n", path.c_str());
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) std::fwrite(buffer, 1, got, stdout);
    std::fclose(file);
    std::fflush(stdout);
}

int Walk(const std::string& medium, const std::string& output) {
    CreateDirectoryA(output.c_str(), nullptr);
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
    PrintFile(IncludeSlash(installFolder) + "uninstaller.cfg");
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
