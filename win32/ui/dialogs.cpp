#include "win32/ui/dialogs.h"

#include "win32/ui/application.h"
#include "win32/ui/button.h"
#include "win32/ui/label.h"
#include "win32/ui/wide_text.h"

namespace pellmark::ui {
namespace {

// The window a message belongs over: the active one of this thread.
HWND OwnerWindow() { return GetActiveWindow(); }

// The input box's edit line.
class LineEdit : public Window {
public:
    LineEdit(Window& parent, const std::string& text, int left, int top, int width, int height) {
        CreateControl("Edit", text, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent, left, top,
                      width, height);
    }
};

}  // namespace

void ShowMessage(const std::string& text, MessageCoding coding) {
    MessageDialog(text, Application::Exists() ? Application::Current().Title() : std::string(), MB_OK, coding);
}

int MessageDialog(const std::string& text, const std::string& caption, UINT flags, MessageCoding coding) {
    const std::wstring wide = coding == MessageCoding::Utf8 ? WideFromUtf8(text) : Wide(text);
    return MessageBoxW(OwnerWindow(), wide.c_str(), Wide(caption).c_str(), flags | MB_SETFOREGROUND);
}

std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& initial) {
    FormOptions options;
    options.clientWidth = 320;
    options.clientHeight = 104;
    options.owner = OwnerWindow();
    Form box("TInputBox", caption, options);
    Label question(box, prompt, 8, 8, 304, 28);
    LineEdit line(box, initial, 8, 40, 304, 21);
    // The buttons end at the right margin of the 320 wide client area: 237 + 75 = 312, which
    // leaves 8.
    Button ok(box, "OK", 156, 72, 75, 25, true);
    Button cancel(box, "Cancel", 237, 72, 75, 25);
    box.AddDefaultButton(ok);
    box.AddCancelButton(cancel);
    ok.onClick = [&box] { box.EndModal(ModalResult::Ok); };
    cancel.onClick = [&box] { box.EndModal(ModalResult::Cancel); };
    line.Focus();
    // Selects the whole initial text, so typing replaces it.
    SendMessageA(line.Handle(), EM_SETSEL, 0, -1);
    if (box.ShowModal() != ModalResult::Ok) return std::nullopt;
    // The edit control still exists here, since the form and its controls are destroyed only on
    // return.
    return line.Text();
}

}  // namespace pellmark::ui
