// Finding the target's windows and reading them from another process: top-level
// windows by class and process, children by class and text, the visible page
// ("TPage" whose text is the page's name), window texts through WM_GETTEXT.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/win/driver/process.h"
#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

std::string ClassNameOf(HWND window);
// The window's text as its own window procedure gives it (WM_GETTEXT, so an
// Edit's current contents too), as UTF-8.
std::string TextOf(HWND window, Milliseconds timeout = kDefaultTimeout);
// Sets the window's text (WM_SETTEXT) from UTF-8.
void SetTextOf(HWND window, const std::string& text, Milliseconds timeout = kDefaultTimeout);
// UTF-16 to UTF-8 and back, for the texts the driver reads with "...W" calls.
std::string Utf8Of(const std::wstring& wide);
std::wstring WideOf(const std::string& utf8);

// Sends a message that carries no pointers to a window of another process;
// throws DriverError when the window does not answer in time.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     Milliseconds timeout = kDefaultTimeout);

// A visible top-level window of that class owned by the process, or null.
HWND FindTopLevelWindow(DWORD processId, const std::string& className);
// Every child window below parent, at any depth, in z-order.
std::vector<HWND> Descendants(HWND parent);
// The first visible descendant of that class whose text is `text`, or null
// (also while the target is too busy to say its windows' texts).
HWND FindVisibleChild(HWND parent, const std::string& className, const std::string& text);
// The first visible descendant of that class whatever its text, or null.
HWND FindVisibleChildOfClass(HWND parent, const std::string& className);

// Waits used by every scenario. They fail at once, saying so, when the target
// has exited meanwhile.
template <class Probe>
auto WaitForTarget(const TargetProcess& target, const std::string& what, Milliseconds timeout, Probe probe) {
    return WaitFor(what, timeout, [&] {
        auto found = probe();
        if (!found && !target.Running()) {
            DWORD code = 0;
            GetExitCodeProcess(target.Handle(), &code);
            throw DriverError("the target exited with code " + std::to_string(code) + " while waiting for " + what);
        }
        return found;
    });
}

HWND WaitForTopLevelWindow(const TargetProcess& target, const std::string& className,
                           Milliseconds timeout = kStartTimeout);
// Waits for the page of that name to be the visible "TPage" below form.
HWND WaitForPage(const TargetProcess& target, HWND form, const std::string& pageName,
                 Milliseconds timeout = kDefaultTimeout);
HWND WaitForControl(const TargetProcess& target, HWND parent, const std::string& className, const std::string& text,
                    Milliseconds timeout = kDefaultTimeout);
HWND WaitForControlOfClass(const TargetProcess& target, HWND parent, const std::string& className,
                           Milliseconds timeout = kDefaultTimeout);
// The name of the visible page below form, or "" when none is visible.
std::string VisiblePage(HWND form);

}  // namespace pellmark::e2e
