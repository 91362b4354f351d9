/*
 * Drives the target's controls by window messages. PressButton and SetText throw DriverError when
 * a step visibly fails, so a scenario stops at that step.
 */
#include "tests/win/driver/controls.h"

#include "tests/win/driver/window_query.h"

namespace pellmark::e2e {

HWND PressButton(const TargetProcess& target, HWND parent, const std::string& caption, Milliseconds timeout) {
    // A disabled match counts as not found, so the wait goes on until the button is enabled or the
    // timeout runs out.
    HWND button = WaitForTarget(target, "an enabled button \"" + caption + "\"", timeout, [&]() -> HWND {
        HWND found = FindVisibleChild(parent, "Button", caption);
        return found && IsWindowEnabled(found) ? found : nullptr;
    });
    if (!PostMessageA(button, BM_CLICK, 0, 0)) throw DriverError("cannot post a click to button \"" + caption + "\"");
    return button;
}

bool IsChecked(HWND button) { return SendToWindow(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetText(HWND control, const std::string& text) {
    SetTextOf(control, text);
    const std::string now = TextOf(control);
    if (now != text) throw DriverError("set the text \"" + text + "\" but it reads \"" + now + "\"");
}

}  // namespace pellmark::e2e
