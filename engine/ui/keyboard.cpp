/*
 * Decides what a key press means from its modifiers and the kind of control in focus, and finds
 * the "&" letter in captions. ClassifyKey gives only the command; for PressMnemonic the caller
 * still has to find the button, with MatchesMnemonic.
 */
#include "engine/ui/keyboard.h"

namespace pellmark::ui {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsMnemonicKey(int vk) { return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'); }

}  // namespace

KeyCommand ClassifyKey(const KeyPress& key, FocusKind focus) {
    // Alt is tested first, and Ctrl+Alt gives None, because Windows reports AltGr on many
    // keyboards as that pair.
    if (key.alt) {
        // Alt+Tab and Alt+Esc belong to the system; only letters and digits are ours.
        return (!key.ctrl && IsMnemonicKey(key.virtualKey)) ? KeyCommand::PressMnemonic : KeyCommand::None;
    }
    if (key.ctrl) return KeyCommand::None;
    switch (key.virtualKey) {
    case kKeyTab:
        return key.shift ? KeyCommand::FocusPrevious : KeyCommand::FocusNext;
    case kKeyReturn:
        if (key.shift) return KeyCommand::None;
        if (focus == FocusKind::WantsEnter) return KeyCommand::None;
        return focus == FocusKind::PushButton ? KeyCommand::PressFocused : KeyCommand::PressDefault;
    case kKeyEscape:
        return key.shift ? KeyCommand::None : KeyCommand::PressCancel;
    default:
        return KeyCommand::None;
    }
}

char MnemonicOf(std::string_view caption) {
    // Stopping one short of the end keeps caption[i + 1] in range and ignores a trailing "&".
    // "Save && E&xit" gives 'X'.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;  // "&&" is a literal ampersand
            continue;
        }
        return Upper(caption[i + 1]);
    }
    return 0;
}

bool MatchesMnemonic(std::string_view caption, char typed) {
    const char mnemonic = MnemonicOf(caption);
    // Without the test for 0, a typed 0 would match a caption that has no mnemonic.
    return mnemonic != 0 && mnemonic == Upper(typed);
}

}  // namespace pellmark::ui
