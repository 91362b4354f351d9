// setup-first-page: how long a person waits for setup.exe's first wizard page,
// against the bare expansion of the same medium by pellmark-arc.exe x.
//
//   setup-first-page MEDIUM_DIR ARC_EXE OUTPUT_DIR
//
// Starts setup.exe (no switches) from MEDIUM_DIR, times it until the welcome
// page shows with its Next button, then cancels the wizard and checks that
// setup.exe ended as cancelled (exit code 2) and left no work folder below
// Temp. Then times `ARC_EXE x MEDIUM_DIR\disk.001 -o OUTPUT_DIR` from
// CreateProcess to its end (OUTPUT_DIR must not hold a previous run's files).
// Prints "first-page-ms N" and "arc-x-ms N"; exit code 0 when both ran
// as expected, 1 otherwise, 2 on a usage error. Every wait is bounded.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <set>
#include <string>

#include "tests/win/driver/driver.h"

namespace {

using namespace pellmark::e2e;

// A 200 MB medium expands for a minute or more under a loaded Wine.
constexpr Milliseconds kFirstPageTimeout{600000};
constexpr Milliseconds kArcTimeout{600000};
constexpr Milliseconds kCancelTimeout{60000};
constexpr DWORD kCancelledExit = 2;

class Stopwatch {
public:
    Stopwatch() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    double Milliseconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_{};
    LARGE_INTEGER start_{};
};

// The names directly below the Temp folder: setup.exe's work folder is one
// while it runs and must be gone after the cancel.
std::set<std::string> TempEntries() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(temp) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.insert(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The child of that class and text below parent, shown or not.
HWND FindChild(HWND parent, const std::string& className, const std::string& text) {
    try {
        for (HWND child : Descendants(parent))
            if (ClassNameOf(child) == className && TextOf(child) == text) return child;
    } catch (const DriverError&) {
        // Not answering yet: the wait goes on.
    }
    return nullptr;
}

double TimeFirstPage(const std::string& medium) {
    const std::set<std::string> tempBefore = TempEntries();
    const Stopwatch clock;
    TargetProcess setup("\"" + medium + "\\setup.exe\"", medium);
    HWND form = WaitForTopLevelWindow(setup, "TDisplayScreen", kFirstPageTimeout);
    // The watching must not slow what it times: looking through the form's
    // seventy-odd windows every 10 ms keeps Wine's server busier than the
    // expansion's own file work does. The page (made with the form, hidden)
    // is found once; then only its visibility is asked.
    HWND page = WaitForTarget(setup, "the hidden page \"page1\"", kFirstPageTimeout,
                              [&] { return FindChild(form, "TPage", "page1"); });
    WaitForTarget(setup, "page \"page1\" shown", kFirstPageTimeout, [&] { return IsWindowVisible(page) != FALSE; });
    WaitForControl(setup, form, "Button", "&Next >>", kFirstPageTimeout);
    const double shown = clock.Milliseconds();
    PressButton(setup, form, "&Cancel");
    const DWORD code = setup.WaitForExit(kCancelTimeout);
    if (code != kCancelledExit)
        throw DriverError("setup.exe ended with exit code " + std::to_string(code) + " after Cancel, not " +
                          std::to_string(kCancelledExit));
    if (TempEntries() != tempBefore) throw DriverError("setup.exe left something below Temp after Cancel");
    return shown;
}

double TimeArcExtract(const std::string& medium, const std::string& arc, const std::string& output) {
    const Stopwatch clock;
    TargetProcess extract("\"" + arc + "\" x \"" + medium + "\\disk.001\" -o \"" + output + "\"");
    const DWORD code = extract.WaitForExit(kArcTimeout);
    const double took = clock.Milliseconds();
    if (code != 0) throw DriverError("pellmark-arc x ended with exit code " + std::to_string(code));
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: setup-first-page MEDIUM_DIR ARC_EXE OUTPUT_DIR\n");
        return 2;
    }
    try {
        const double firstPage = TimeFirstPage(argv[1]);
        const double extract = TimeArcExtract(argv[1], argv[2], argv[3]);
        std::printf("first-page-ms %.1f\narc-x-ms %.1f\n", firstPage, extract);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup-first-page: %s\n", e.what());
        return 1;
    }
}
