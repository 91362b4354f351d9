/*
 * Creates push buttons, check boxes and radio buttons from the same system control, differing in
 * style bits, and turns its click notifications into callbacks. The checked state lives in the
 * control and is asked for each time. A press from code sends BM_CLICK, so it takes the same route
 * as a mouse click.
 */
#include "win32/ui/button.h"

namespace pellmark::ui {

Button::Button(Window& parent, const std::string& caption, int left, int top, int width, int height,
               bool isDefault) {
    CreateButton(parent, caption, (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), left, top, width, height);
}

void Button::CreateButton(Window& parent, const std::string& caption, DWORD style, int left, int top, int width,
                          int height) {
    CreateControl("Button", caption, style | WS_VISIBLE | WS_TABSTOP, 0, parent, left, top, width, height);
}

void Button::Click() {
    // A button that is disabled or hidden, also through a hidden parent, ignores the call.
    if (IsWindowVisible(hwnd_) && IsWindowEnabled(hwnd_)) SendMessageA(hwnd_, BM_CLICK, 0, 0);
}

bool Button::OnCommand(WORD notification) {
    if (notification != BN_CLICKED) return false;
    if (onClick) onClick();
    // A click counts as handled even when no callback is set.
    return true;
}

CheckBox::CheckBox(Window& parent, const std::string& caption, int left, int top, int width, int height) {
    // The automatic style toggles the box before it notifies, so onClick already sees the new
    // state.
    CreateButton(parent, caption, BS_AUTOCHECKBOX, left, top, width, height);
}

bool CheckBox::Checked() const { return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) { SendMessageA(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

RadioButton::RadioButton(Window& parent, const std::string& caption, int left, int top, int width, int height,
                         bool startsGroup) {
    CreateButton(parent, caption, BS_AUTORADIOBUTTON | (startsGroup ? WS_GROUP : 0), left, top, width, height);
}

bool RadioButton::Checked() const { return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void RadioButton::SetChecked(bool checked) {
    // Unchecking touches only this button, which can leave its group with none checked.
    if (!checked) {
        SendMessageA(hwnd_, BM_SETCHECK, BST_UNCHECKED, 0);
        return;
    }
    // BM_SETCHECK alone leaves the others of the group checked; walk the group.
    HWND first = hwnd_;
    while (!(GetWindowLongA(first, GWL_STYLE) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous) break;
        first = previous;
    }
    for (HWND sibling = first; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        // The first button carries WS_GROUP itself and must not end the walk. With A and D
        // starting groups in A, B, C, D, checking C goes back to A, clears A and B, and stops at
        // D.
        if (sibling != first && (GetWindowLongA(sibling, GWL_STYLE) & WS_GROUP)) break;
        // The type is a number in the low style bits, not a flag, so it is masked and compared.
        if ((GetWindowLongA(sibling, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(sibling, BM_SETCHECK, sibling == hwnd_ ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

}  // namespace pellmark::ui
