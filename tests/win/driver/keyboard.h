// Keystrokes for "keyboard only" scenarios. They are real input: the driver
// makes the target's top-level window the foreground window and sends the
// keys with SendInput, so the target's own message loop sees them exactly as
// typed (TranslateMessage, IsDialogMessage, the key state of Alt and Shift).
#pragma once

#include <windows.h>

#include <string>

#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

// Makes window (a top-level window of the target: its form or a message box)
// the foreground window and waits until it is.
void BringToForeground(HWND window, Milliseconds timeout = kDefaultTimeout);

// Presses and releases one key (VK_TAB, VK_RETURN, VK_SPACE, VK_ESCAPE,
// VK_DOWN ...) in window; with shift, Shift is held meanwhile.
void PressKey(HWND window, WORD virtualKey, bool shift = false);
// Alt+letter, as for a mnemonic ("&Next >>" is Alt+N).
void PressAltKey(HWND window, char letter);
// Types printable ASCII text as characters.
void TypeText(HWND window, const std::string& text);

}  // namespace pellmark::e2e
