/*
 * Finds, reads and answers the dialog boxes a target process shows. WaitForMessageBox takes a
 * snapshot of the box's window and texts, and AnswerMessageBox later works from that snapshot,
 * using the stored text only to name the box in errors. HasMessageBox looks once without waiting,
 * which suits a caller's own polling loop.
 */
#include "tests/win/driver/message_box.h"

#include "tests/win/driver/window_query.h"

namespace pellmark::e2e {

namespace {
constexpr const char* kBoxClass = "#32770";
constexpr int kBoxTextId = 0xFFFF;
}  // namespace

MessageBoxInfo WaitForMessageBox(const TargetProcess& target, Milliseconds timeout) {
    MessageBoxInfo box;
    box.window = WaitForTarget(target, "a message box", timeout,
                               [&] { return FindTopLevelWindow(target.Id(), kBoxClass); });
    box.caption = TextOf(box.window);
    // A box without this control is still returned, with an empty text.
    if (HWND text = GetDlgItem(box.window, kBoxTextId)) box.text = TextOf(text);
    return box;
}

bool HasMessageBox(const TargetProcess& target) { return FindTopLevelWindow(target.Id(), kBoxClass) != nullptr; }

void AnswerMessageBox(const MessageBoxInfo& box, int buttonId, Milliseconds timeout) {
    const std::string what = "message box \"" + box.text + "\"";
    HWND button = GetDlgItem(box.window, buttonId);
    if (!button) throw DriverError(what + " has no button with id " + std::to_string(buttonId));
    // Imitates the notification a clicked button sends to its parent: the id in the low word,
    // BN_CLICKED in the high word and the button's handle in lParam. PostMessage returns before
    // the box handles it, so the wait below is what shows that the answer took effect.
    if (!PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button)))
        throw DriverError("cannot post an answer to " + what);
    WaitUntil("the " + what + " to close", timeout, [&] { return !IsWindow(box.window); });
}

}  // namespace pellmark::e2e
