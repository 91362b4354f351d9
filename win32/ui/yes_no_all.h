// The Yes / No / All question (asked before a file that Windows may use is
// removed): a modal system dialog of class "#32770" with the text in the
// static control 0xFFFF, as in a message box, and the buttons "&Yes" (IDYES),
// "&No" (IDNO, the default, with the focus) and "&All" (kIdAll). Esc, Alt+F4
// and the close box answer No, as does a dialog that cannot be shown.
#pragma once

#include <string>

namespace pellmark::ui {

inline constexpr int kIdAll = 8;

// Returns IDYES (6), IDNO (7) or kIdAll (8). The dialog belongs to the active
// window of the calling thread. Line breaks in text ("\r" or "\r\n") start
// new lines; "&" shows as it is.
int AskYesNoAll(const std::string& text, const std::string& caption);

}  // namespace pellmark::ui
