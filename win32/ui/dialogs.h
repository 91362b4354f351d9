// Message boxes (the system's MessageBoxA, class "#32770", usual button ids)
// and an input box, owned by the active window of the application.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace pellmark::ui {

// A plain message with OK, titled with the application's title.
void ShowMessage(const std::string& text);
// MessageBoxA with the given buttons and icon flags; returns the button id (IDOK, IDCANCEL, ...).
int MessageDialog(const std::string& text, const std::string& caption, UINT flags);

// Asks for a line of text; the text when OK was pressed, nothing on Cancel,
// Esc or closing. Enter is OK.
std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& initial);

}  // namespace pellmark::ui
