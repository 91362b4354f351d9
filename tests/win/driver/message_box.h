// The target's message boxes: standard system boxes, class "#32770", their
// text in the static control 0xFFFF and buttons with the usual ids (IDOK,
// IDCANCEL, IDYES, IDNO ...).
#pragma once

#include <windows.h>

#include <string>

#include "tests/win/driver/process.h"
#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

struct MessageBoxInfo {
    HWND window = nullptr;
    std::string caption;
    std::string text;
};

// Waits for a visible message box of the target and reads it.
MessageBoxInfo WaitForMessageBox(const TargetProcess& target, Milliseconds timeout = kDefaultTimeout);
// True when the target shows a message box now.
bool HasMessageBox(const TargetProcess& target);
// Presses the box's button with that id (posted, so whatever the answer opens
// cannot block the driver) and waits for the box to close.
void AnswerMessageBox(const MessageBoxInfo& box, int buttonId, Milliseconds timeout = kDefaultTimeout);

}  // namespace pellmark::e2e
