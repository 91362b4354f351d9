#include "tests/win/driver/first_frame.h"

#include <sstream>

#include "tests/win/driver/window_query.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kPageClass = "TPage";

// The caption the system keeps for a window of another process: read
// without a message to the target, whatever it is busy with.
std::string StoredText(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string Describe(HWND window, Rgb shown) {
    std::ostringstream line;
    line << ClassNameOf(window) << " \"" << StoredText(window) << "\" shows " << shown;
    return line.str();
}

}  // namespace

PageSight CatchNextPage(const TargetProcess& target, HWND form, const std::string& leaving, Milliseconds timeout) {
    const std::string what = "a page after " + (leaving.empty() ? std::string("none") : "\"" + leaving + "\"");
    // The form makes its pages before it shows; only their visibility is
    // looked at, a millisecond apart, so a page is seen as soon as it shows.
    std::vector<HWND> pages;
    for (HWND child : Descendants(form))
        if (ClassNameOf(child) == kPageClass && StoredText(child) != leaving) pages.push_back(child);
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    for (;;) {
        for (HWND page : pages) {
            if (!IsWindowVisible(page)) continue;
            std::string name;
            Screenshot shot = Screenshot::OfScreenWhen([&] { name = TextOf(page); });
            return PageSight{page, std::move(name), std::move(shot)};
        }
        if (!target.Running()) throw DriverError("the target exited while waiting for " + what);
        if (GetTickCount64() >= deadline) ThrowTimeout(what, timeout);
        Sleep(1);
    }
}

std::vector<std::string> UnpaintedControls(const PageSight& sight, const Screenshot& later) {
    const Rgb face = ToRgb(GetSysColor(COLOR_BTNFACE));
    std::vector<std::string> wrong;
    std::vector<RECT> covered;
    for (HWND child : Descendants(sight.page)) {
        RECT rect;
        if (IsWindowVisible(child) && GetWindowRect(child, &rect)) covered.push_back(rect);
    }
    // The page's own face: what its controls leave uncovered.
    if (const Rgb own = sight.shot.MostCommonColourOf(sight.page, covered); own != face)
        wrong.push_back(Describe(sight.page, own));
    for (HWND child : Descendants(GetAncestor(sight.page, GA_ROOT))) {
        if (!IsWindowVisible(child)) continue;
        const std::string kind = ClassNameOf(child);
        const bool label = kind == "Static" && IsChild(sight.page, child);
        if (!label && kind != "Button" && kind != "msctls_progress32") continue;
        // Buttons and bars are drawn as the theme has them.
        const Rgb colour = sight.shot.MostCommonColourOf(child);
        if (colour != (label ? face : later.MostCommonColourOf(child))) wrong.push_back(Describe(child, colour));
    }
    return wrong;
}

}  // namespace pellmark::e2e
