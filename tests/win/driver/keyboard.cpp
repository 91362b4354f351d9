/*
 * Turns key presses and text into batches of INPUT records and injects them through SendInput. The
 * public functions build the whole batch first and hand it to Send, which brings the target window
 * to the foreground before injecting anything. That order matters because SendInput names no
 * window: the events go to whatever has the keyboard at that moment. Failures surface as
 * DriverError.
 */
#include "tests/win/driver/keyboard.h"

#include <cctype>
#include <vector>

#include "tests/win/driver/system_error.h"

namespace pellmark::e2e {

namespace {

// Fills in the scan code as well as the virtual key, as a real keyboard would, so a target that
// looks at the scan code in the key message finds one.
INPUT KeyInput(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT CharInput(char c, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    // The character travels in wScan and wVk stays 0, as KEYEVENTF_UNICODE requires, so no
    // keyboard layout or Shift state is involved. The cast stops a negative char from being
    // sign-extended: byte 0xE9 stays 0x00E9 instead of becoming 0xFFE9.
    input.ki.wScan = static_cast<unsigned char>(c);
    input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    return input;
}

void Send(HWND window, std::vector<INPUT> inputs) {
    BringToForeground(window);
    // One call for the whole batch keeps other input from landing between its events, for example
    // between Alt down and the letter. A smaller count means that some events were not inserted.
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) throw DriverError("SendInput sent " + std::to_string(sent) + " of " +
                                                 std::to_string(inputs.size()) + " key events: " + LastErrorText());
}

}  // namespace

void BringToForeground(HWND window, Milliseconds timeout) {
    if (!IsWindow(window)) throw DriverError("cannot send keys: the window is gone");
    if (GetForegroundWindow() == window) return;
    SetForegroundWindow(window);
    // Windows may refuse or delay a foreground change, so each failed probe asks again. The
    // comparison is exact: a child control's handle never becomes the foreground window and would
    // run into the timeout.
    WaitUntil("the target window to become the foreground window", timeout, [&] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
    });
}

void PressKey(HWND window, WORD virtualKey, bool shift) {
    // Shift goes down first and comes up last, so the key's own press and release both happen
    // while it is held. Shift+Tab is four events: Shift down, Tab down, Tab up, Shift up.
    std::vector<INPUT> inputs;
    if (shift) inputs.push_back(KeyInput(VK_SHIFT, false));
    inputs.push_back(KeyInput(virtualKey, false));
    inputs.push_back(KeyInput(virtualKey, true));
    if (shift) inputs.push_back(KeyInput(VK_SHIFT, true));
    Send(window, inputs);
}

void PressAltKey(HWND window, char letter) {
    // Virtual key codes of letters equal their upper-case ASCII codes: 'n' must become 0x4E, since
    // 0x6E is the numeric keypad's decimal key. toupper needs a non-negative value, hence the
    // inner cast.
    const auto key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(letter)));
    Send(window, {KeyInput(VK_MENU, false), KeyInput(key, false), KeyInput(key, true), KeyInput(VK_MENU, true)});
}

void TypeText(HWND window, const std::string& text) {
    // Each character gives a press and a release, so "ab" is four events. An empty text only
    // brings the window forward.
    std::vector<INPUT> inputs;
    for (char c : text) {
        inputs.push_back(CharInput(c, false));
        inputs.push_back(CharInput(c, true));
    }
    Send(window, inputs);
}

}  // namespace pellmark::e2e
