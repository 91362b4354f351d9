// The Yes / No / All question (asked before a file that Windows may use is
// removed): a choice box with the buttons "&Yes" (IDYES), "&No" (IDNO, the
// default, with the focus) and "&All" (kIdAll). Esc, Alt+F4 and the close box
// answer No, as does a dialog that cannot be shown.
#pragma once

#include <string>

#include "win32/ui/choice_box.h"

namespace pellmark::ui {

inline constexpr int kIdAll = 8;

// Returns IDYES (6), IDNO (7) or kIdAll (8).
int AskYesNoAll(const std::string& text, const std::string& caption);

}  // namespace pellmark::ui
