// Buttons of class "Button" whose window text is their caption: push buttons
// (a "&" marks the mnemonic), check boxes and radio buttons. onClick runs on
// a click, a key (Space, Enter for the default, Alt+letter) or Click().
#pragma once

#include <functional>
#include <string>

#include "win32/ui/window.h"

namespace pellmark::ui {

class Button : public Window {
public:
    // A push button; `isDefault` draws it as the default button (the form's
    // AddDefaultButton makes Enter press it).
    Button(Window& parent, const std::string& caption, int left, int top, int width, int height,
           bool isDefault = false);

    // Presses the button as a click does (toggles a check box, selects a radio button).
    void Click();

    std::function<void()> onClick;

    bool OnCommand(WORD notification) override;

protected:
    Button() = default;
    void CreateButton(Window& parent, const std::string& caption, DWORD style, int left, int top, int width,
                      int height);
};

class CheckBox : public Button {
public:
    CheckBox(Window& parent, const std::string& caption, int left, int top, int width, int height);
    bool Checked() const;
    void SetChecked(bool checked);
};

// Radio buttons of one parent form a group from a button made with
// `startsGroup` up to the next such button: checking one unchecks the others.
class RadioButton : public Button {
public:
    RadioButton(Window& parent, const std::string& caption, int left, int top, int width, int height,
                bool startsGroup = false);
    bool Checked() const;
    void SetChecked(bool checked);
};

}  // namespace pellmark::ui
