// What a key press means on a form, decided without a window: Tab and
// Shift+Tab walk the controls, Enter presses the focused push button or else
// the default button, Esc presses Cancel, Alt+letter the button whose caption
// marks that letter with "&". Space is left to the focused control (check
// boxes, list rows and buttons toggle or press themselves).
#pragma once

#include <string_view>

namespace pellmark::ui {

// The few virtual-key codes the form reacts to (same values as the system's).
inline constexpr int kKeyTab = 0x09;
inline constexpr int kKeyReturn = 0x0D;
inline constexpr int kKeyEscape = 0x1B;

enum class FocusKind {
    None,        // nothing of the form has the focus
    PushButton,  // a push button: Enter presses it
    Other,       // edits, lists, check boxes, radio buttons
    WantsEnter,  // a control that takes Enter itself (an editable multi-line edit)
};

struct KeyPress {
    int virtualKey = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

enum class KeyCommand {
    None,           // not ours: the focused control gets the key
    FocusNext,
    FocusPrevious,
    PressFocused,
    PressDefault,
    PressCancel,
    PressMnemonic,  // Alt+letter: look for the button with that mnemonic
};

KeyCommand ClassifyKey(const KeyPress& key, FocusKind focus);

// The mnemonic letter of a caption, upper-cased: the character after a single
// "&" ("&&" is a literal "&"); 0 when the caption has none.
char MnemonicOf(std::string_view caption);

// Whether typing `typed` (any case) with Alt selects the caption's mnemonic.
bool MatchesMnemonic(std::string_view caption, char typed);

}  // namespace pellmark::ui
