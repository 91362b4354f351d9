// Message boxes (the system's MessageBoxW, class "#32770", usual button ids)
// and an input box, owned by the active window of the application.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace pellmark::ui {

// What a message's text is in: the process code page, as every text of the
// program; or UTF-8 for a message that names a text the process code page
// cannot hold (a name refused on older Windows, where that page is not
// UTF-8), so the box still shows it as written.
enum class MessageCoding { ProcessCodePage, Utf8 };

// A plain message with OK, titled with the application's title.
void ShowMessage(const std::string& text, MessageCoding coding = MessageCoding::ProcessCodePage);
// A message box with the given buttons and icon flags; returns the button id
// (IDOK, IDCANCEL, ...). The caption is in the process code page.
int MessageDialog(const std::string& text, const std::string& caption, UINT flags,
                  MessageCoding coding = MessageCoding::ProcessCodePage);

// Asks for a line of text; the text when OK was pressed, nothing on Cancel,
// Esc or closing. Enter is OK.
std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& initial);

}  // namespace pellmark::ui
