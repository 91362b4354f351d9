// Operating the target's controls from another process: buttons by caption,
// check boxes, Edit texts.
#pragma once

#include <windows.h>

#include <string>

#include "tests/win/driver/process.h"
#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

// Waits for a visible, enabled "Button" below parent whose text is caption
// exactly (mnemonic "&" included) and clicks it. The click is posted
// (BM_CLICK through PostMessage): a modal box opened by the click cannot
// block the driver. Returns the button.
HWND PressButton(const TargetProcess& target, HWND parent, const std::string& caption,
                 Milliseconds timeout = kDefaultTimeout);

// BST_CHECKED and friends of a check box or radio button.
bool IsChecked(HWND button);

// Replaces the text of an Edit (or any window, UTF-8) through WM_SETTEXT and checks
// that it reads back unchanged.
void SetText(HWND control, const std::string& text);

}  // namespace pellmark::e2e
