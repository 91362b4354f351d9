/*
 * Gives a top-level window the keyboard, focus and closing behaviour of a dialog. Keyboard
 * messages enter at HandleKey, ClassifyKey turns them into a command for the kind of control that
 * has the focus, and RunKeyCommand carries it out. Show, activation and WM_SETFOCUS use
 * EnsureFocusIn to keep the focus on a usable control. Close and EndModal record their outcome in
 * the form's fields and then post an empty message, so that a waiting loop looks at them again.
 */
#include "win32/ui/form.h"

#include <cctype>

#include "engine/ui/keyboard.h"
#include "win32/ui/application.h"
#include "win32/ui/button.h"

namespace pellmark::ui {
namespace {

bool IsClass(HWND window, const char* name) {
    char className[32];
    return GetClassNameA(window, className, sizeof className) && lstrcmpiA(className, name) == 0;
}

FocusKind KindOf(HWND focus) {
    if (!focus) return FocusKind::None;
    const LONG style = GetWindowLongA(focus, GWL_STYLE);
    if (IsClass(focus, "Button")) {
        const LONG type = style & BS_TYPEMASK;
        return (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) ? FocusKind::PushButton : FocusKind::Other;
    }
    // An edit keeps Enter for itself only if it is multi-line, asks for returns and can be written
    // to; other edits leave the key to the form.
    if (IsClass(focus, "Edit") && (style & ES_MULTILINE) && (style & ES_WANTRETURN) && !(style & ES_READONLY))
        return FocusKind::WantsEnter;
    return FocusKind::Other;
}

bool CanTakeFocus(HWND window) { return window && IsWindowVisible(window) && IsWindowEnabled(window); }

bool IsTabStop(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_TABSTOP) != 0; }

struct MnemonicSearch {
    char letter;
    HWND found;
};

// Returning FALSE ends the enumeration, so the first usable button with the letter wins.
// EnumChildWindows also visits nested children, so buttons on panels inside the form are found.
BOOL CALLBACK FindMnemonicButton(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<MnemonicSearch*>(data);
    if (!IsClass(window, "Button") || !CanTakeFocus(window)) return TRUE;
    char caption[256];
    GetWindowTextA(window, caption, sizeof caption);
    if (!MatchesMnemonic(caption, search->letter)) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

Form::Form(const std::string& className, const std::string& caption, const FormOptions& options)
    : fullScreen_(options.fullScreen) {
    EnsureClass(className.c_str());
    DWORD style = WS_CLIPCHILDREN;
    RECT pixels{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (fullScreen_) {
        style |= WS_POPUP;
    } else {
        style |= WS_POPUP | (options.caption ? WS_CAPTION : WS_BORDER) | (options.systemMenu ? WS_SYSMENU : 0);
        // The client size is scaled first and the frame added around it, with the style and
        // extended style that Create gets below; if they differed, the client area would come out
        // the wrong size. When centred, a frame 640 wide on a 1920 wide screen starts at (1920 -
        // 640) / 2 = 640.
        RECT frame{0, 0, Scale(options.clientWidth), Scale(options.clientHeight)};
        AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME);
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        const int left = options.centred ? (pixels.right - width) / 2 : CW_USEDEFAULT;
        const int top = options.centred ? (pixels.bottom - height) / 2 : CW_USEDEFAULT;
        pixels = RECT{left, top, left + width, top + height};
    }
    Create(className.c_str(), caption, style, WS_EX_CONTROLPARENT | (fullScreen_ ? 0 : WS_EX_DLGMODALFRAME),
           options.owner, pixels);
}

void Form::Show() {
    closed_ = false;
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    EnsureFocusIn(hwnd_);
    UpdateWindow(hwnd_);
    if (onShow) onShow();
}

void Form::Hide() { ShowWindow(hwnd_, SW_HIDE); }

// Runs in a fixed order: ask, record the state, hide, onClose, then end the application if this is
// the main form. ExitCode is read after onClose, so a code set in that hook still counts.
void Form::Close() {
    if (onCloseQuery && !onCloseQuery()) {
        closeRequested_ = true;
        return;
    }
    closeRequested_ = false;
    closed_ = true;
    // A result already given by EndModal stays; only a close without an answer counts as Cancel.
    if (modal_ && result_ == ModalResult::None) result_ = ModalResult::Cancel;
    if (!modal_) Hide();  // a modal loop hides its form after enabling the others again
    if (onClose) onClose();
    if (Application::Exists() && Application::Current().MainForm() == this)
        Application::Current().Terminate(Application::Current().ExitCode());
    PostMessageA(nullptr, WM_NULL, 0, 0);  // wake the loop that waits for this form
}

ModalResult Form::ShowModal() {
    if (!Application::Exists()) return ModalResult::Cancel;  // no loop to run it in
    return Application::Current().RunModal(*this);
}

// Neither asks onCloseQuery nor hides the form. The message goes to the calling thread's own
// queue, so call this on the thread that runs the modal loop.
void Form::EndModal(ModalResult result) {
    result_ = result;
    PostMessageA(nullptr, WM_NULL, 0, 0);
}

int Form::ClientWidthPixels() const {
    RECT client;
    GetClientRect(hwnd_, &client);
    return client.right;
}

int Form::ClientHeightPixels() const {
    RECT client;
    GetClientRect(hwnd_, &client);
    return client.bottom;
}

// Only the pointer is kept, so the button must live as long as the form handles keys or focus.
void Form::AddDefaultButton(Button& button) { defaultButtons_.push_back(&button); }

void Form::AddCancelButton(Button& button) { cancelButtons_.push_back(&button); }

// The order of adding decides. Hidden and disabled buttons are passed over, so several can be
// registered and the one usable at the moment is taken.
Button* Form::FirstShown(const std::vector<Button*>& buttons) const {
    for (Button* button : buttons)
        if (CanTakeFocus(button->Handle())) return button;
    return nullptr;
}

Form* Form::FromRoot(HWND root) {
    if (!IsOurWindow(root)) return nullptr;
    return dynamic_cast<Form*>(FromHandle(root));
}

void Form::EnsureFocusIn(HWND inside) {
    HWND root = GetAncestor(inside, GA_ROOT);
    Form* form = FromRoot(root);
    if (!form) return;
    HWND focus = GetFocus();
    // A focus that is already on a usable tab stop of this form is left alone. The form's own
    // window is not its own child, so a focus on the bare form moves on to a control.
    if (focus && IsChild(root, focus) && CanTakeFocus(focus) && IsTabStop(focus)) return;
    HWND target = nullptr;
    if (Button* button = form->FirstShown(form->defaultButtons_)) target = button->Handle();
    if (!target) target = GetNextDlgTabItem(root, nullptr, FALSE);
    if (CanTakeFocus(target)) SetFocus(target);
}

bool Form::HandleKey(const MSG& message) {
    HWND focus = GetFocus();
    // A focus outside this form counts as none, so a foreign control has no say in what the key
    // means.
    if (focus && focus != hwnd_ && !IsChild(hwnd_, focus)) focus = nullptr;
    const FocusKind kind = KindOf(focus);
    KeyPress key;
    key.shift = GetKeyState(VK_SHIFT) < 0;
    key.ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (message.message) {
    case WM_KEYDOWN:
        key.virtualKey = static_cast<int>(message.wParam);
        return RunKeyCommand(ClassifyKey(key, kind), 0);
    case WM_CHAR: {
        // The character of a key handled at WM_KEYDOWN must not reach the control.
        const int vk = message.wParam == '\t' ? kKeyTab
                       : message.wParam == '\r' ? kKeyReturn
                       : message.wParam == 0x1B ? kKeyEscape
                                                : 0;
        key.virtualKey = vk;
        return vk != 0 && ClassifyKey(key, kind) != KeyCommand::None;
    }
    case WM_SYSCHAR: {
        // Mnemonics act on the character, as the dialog manager does, so a
        // real Alt+letter and a posted WM_SYSCHAR behave alike.
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(message.wParam)));
        // For letters and digits the virtual-key code equals the upper-case character: "o" becomes
        // "O", 0x4F, which is also the code of the O key.
        key.virtualKey = static_cast<unsigned char>(letter);
        key.alt = true;
        key.ctrl = false;
        return RunKeyCommand(ClassifyKey(key, kind), letter);
    }
    default:
        return false;
    }
}

bool Form::RunKeyCommand(KeyCommand command, char mnemonic) {
    HWND focus = GetFocus();
    switch (command) {
    case KeyCommand::FocusNext:
    case KeyCommand::FocusPrevious: {
        // With no starting control the search begins at the first tab stop, or at the last one
        // when going back.
        HWND from = (focus && IsChild(hwnd_, focus)) ? focus : nullptr;
        HWND next = GetNextDlgTabItem(hwnd_, from, command == KeyCommand::FocusPrevious);
        if (next) {
            SetFocus(next);
            // Tabbing into a single-line edit selects its text, as in a dialog; a multi-line edit
            // keeps its caret and selection.
            if (IsClass(next, "Edit") && !(GetWindowLongA(next, GWL_STYLE) & ES_MULTILINE))
                SendMessageA(next, EM_SETSEL, 0, -1);
        }
        return true;
    }
    case KeyCommand::PressFocused:
        SendMessageA(focus, BM_CLICK, 0, 0);
        return true;
    case KeyCommand::PressDefault:
        // The key counts as consumed even when no default button is usable, so it does not reach
        // the focused control.
        if (Button* button = FirstShown(defaultButtons_)) button->Click();
        return true;
    case KeyCommand::PressCancel:
        if (Button* button = FirstShown(cancelButtons_)) button->Click();
        return true;
    case KeyCommand::PressMnemonic: {
        // WM_KEYDOWN passes 0 because it carries no character; mnemonics are run from WM_SYSCHAR
        // alone.
        if (mnemonic == 0) return false;
        MnemonicSearch search{mnemonic, nullptr};
        EnumChildWindows(hwnd_, FindMnemonicButton, reinterpret_cast<LPARAM>(&search));
        if (!search.found) return false;
        // The focus moves before the click, so the control being left gets its focus-loss handling
        // before the button's handler runs.
        SetFocus(search.found);
        SendMessageA(search.found, BM_CLICK, 0, 0);
        return true;
    }
    case KeyCommand::None:
        return false;
    }
    return false;
}

void Form::FitScreen(int width, int height) {
    SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // Returning 0 keeps the default handling from destroying the window; Close at most hides
        // it.
        Close();
        return 0;
    case WM_QUERYENDSESSION:
        return onQueryEndSession ? (onQueryEndSession() ? TRUE : FALSE) : TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // Remembers the control as the window goes inactive, so that coming back does not
            // start again at the default button.
            if (focus && IsChild(hwnd_, focus)) savedFocus_ = focus;
        } else if (savedFocus_ && IsChild(hwnd_, savedFocus_) && CanTakeFocus(savedFocus_)) {
            SetFocus(savedFocus_);
        } else {
            EnsureFocusIn(hwnd_);
        }
        // Not passed on, because the default handling would set the focus to the form itself.
        return 0;
    case WM_SETFOCUS:
        EnsureFocusIn(hwnd_);
        return 0;
    case WM_SIZE:
        if (onResize) onResize();
        break;
    case WM_DISPLAYCHANGE:
        // lParam carries the new screen size, width in the low word and height in the high word.
        if (fullScreen_) FitScreen(LOWORD(lParam), HIWORD(lParam));
        break;
    default:
        break;
    }
    return Container::HandleMessage(message, wParam, lParam);
}

}  // namespace pellmark::ui
