// A question with buttons of its own: a modal system dialog of class
// "#32770" with the text in the static control 0xFFFF, as in a message box,
// so drivers and screen readers treat both alike. The default button has the
// focus; Esc, Alt+F4 and the close box give the close answer, as does a
// dialog that cannot be shown.
#pragma once

#include <string>
#include <vector>

namespace pellmark::ui {

struct ChoiceButton {
    int id;               // the answer; IDOK, IDYES ... or an id of the caller's own
    std::string caption;  // "&" marks the access key
};

enum class ChoiceIcon { Warning, Error, Question };

struct ChoiceQuestion {
    std::string text;     // "\r" or "\r\n" start new lines; "&" shows as it is
    std::string caption;
    std::vector<ChoiceButton> buttons;  // left to right, each as wide as its caption needs
    int defaultId = 0;
    int closeId = 0;
    ChoiceIcon icon = ChoiceIcon::Warning;
};

// Returns the id of the button pressed, or closeId. The dialog belongs to the
// active window of the calling thread.
int AskChoice(const ChoiceQuestion& question);

}  // namespace pellmark::ui
