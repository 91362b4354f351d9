// setup-walk: the main job's walk through setup.exe. Starts setup.exe on a
// medium, walks from the welcome page to the summary with keystrokes only,
// saves a PNG screenshot of every page into OUTPUT_DIR, prints each path and
// cancels. Exit code 0 when setup.exe reached the summary and ended cleanly.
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

// Welcome, licence (Alt+A accepts), destination, shortcut page, summary (Esc
// is Cancel). A medium without licence or shortcut page skips those steps.
constexpr Step kSteps[] = {
    {"page1", "1-welcome", VK_RETURN, 0},          {"Page2", "2-licence", 0, 'A'},
    {"Page3", "3-destination", VK_RETURN, 0},      {"Page4", "4-shortcuts", VK_RETURN, 0},
    {"ReadyToInstall", "5-summary", VK_ESCAPE, 0},
};

int Walk(const std::string& medium, const std::string& output) {
    CreateDirectoryA(output.c_str(), nullptr);
    TargetProcess setup("\"" + medium + "\\setup.exe\"", medium);
    HWND form = WaitForTopLevelWindow(setup, "TDisplayScreen", kFirstPageTimeout);
    WaitForPage(setup, form, "page1", kFirstPageTimeout);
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
        if (step.altLetter) {
            PressAltKey(form, step.altLetter);
        } else {
            PressKey(form, step.key);
        }
        if (step.key == VK_ESCAPE) break;
        WaitUntil("setup.exe to leave page " + before, kDefaultTimeout, [&] {
            const std::string now = VisiblePage(form);
            return !now.empty() && now != before;
        });
    }
    const DWORD code = setup.WaitForExit();
    if (code != 0) {
        std::fprintf(stderr, "setup-walk: setup.exe ended with exit code %lu after Cancel\n", static_cast<unsigned long>(code));
        return 1;
    }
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
