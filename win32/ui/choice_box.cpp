/*
 * Asks a question in a modal dialog with freely chosen buttons, laid out like a message box.
 * AskChoice builds a template in memory whose controls have neither size nor text, and passes the
 * question to QuestionProc as the dialog's parameter. On WM_INITDIALOG, Initialise fills in texts
 * and icon, and Layout measures them in the dialog's font and places everything. A press ends the
 * dialog with the button's id, and any other way out gives closeId. AskYesNoAll is a ready-made
 * question on top of this.
 */
#include "win32/ui/choice_box.h"
#include "win32/ui/yes_no_all.h"
#include "win32/ui/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pellmark::ui {
namespace {

constexpr WORD kTextId = 0xFFFF;  // where message boxes keep their text, so drivers read both alike
// Controls are looked up by id, so no button may use this id or kTextId.
constexpr WORD kIconId = 20;
// These two are the predefined class numbers a dialog template uses for buttons and static
// controls.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

// Dialog units of the layout; mapped to pixels when the dialog opens.
constexpr int kMargin = 7;
constexpr int kGap = 4;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMaxTextWidth = 240;
constexpr int kButtonPadding = 12;  // around a caption wider than a standard button

// A dialog template built in memory: a DLGTEMPLATE followed by WORD-aligned
// strings, each DLGITEMTEMPLATE starting on a DWORD boundary.
class DialogTemplate {
public:
    // Field order and widths are fixed by the template format. itemCount has to match the number
    // of AddItem calls, and style must contain DS_SETFONT, or the font words at the end would be
    // read as the first item.
    DialogTemplate(DWORD style, WORD itemCount) {
        AddDword(style);
        AddDword(0);  // extended style
        AddWord(itemCount);
        for (int i = 0; i < 4; ++i) AddWord(0);  // x, y, cx, cy: the layout is done on WM_INITDIALOG
        AddWord(0);                              // no menu
        AddWord(0);                              // the dialog class, "#32770"
        AddText(L"");                            // the caption comes later, in the ANSI code page
        AddWord(8);                              // DS_SETFONT: point size and face
        AddText(L"MS Shell Dlg");
    }

    void AddItem(DWORD style, WORD id, WORD windowClass, const wchar_t* text) {
        // Restores DWORD alignment. The header takes 26 words, so the first item needs no padding;
        // an item without text takes 13, so the second would start at word 39 and is moved to 40.
        if (words_.size() % 2) AddWord(0);
        AddDword(style | WS_CHILD | WS_VISIBLE);
        AddDword(0);
        for (int i = 0; i < 4; ++i) AddWord(0);
        AddWord(id);
        // 0xFFFF announces that the class follows as a number instead of a name.
        AddWord(0xFFFF);
        AddWord(windowClass);
        AddText(text);
        AddWord(0);  // no creation data
    }

    // Aligned for DWORD access, as DialogBoxIndirect expects.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void AddWord(WORD w) { words_.push_back(w); }
    void AddDword(DWORD d) {
        // The low word goes first, as a DWORD lies in memory on Windows.
        AddWord(LOWORD(d));
        AddWord(HIWORD(d));
    }
    void AddText(const wchar_t* text) {
        for (; *text; ++text) AddWord(static_cast<WORD>(*text));
        AddWord(0);
    }

    std::vector<WORD> words_;  // WORD storage from operator new: aligned for DWORDs too
};


RECT DialogUnits(HWND dialog, int left, int top, int right, int bottom) {
    RECT rect{left, top, right, bottom};
    // Left and right are converted by the font's width, top and bottom by its height, so the place
    // in which a value is passed decides its scale.
    MapDialogRect(dialog, &rect);
    return rect;
}

struct Extent {
    int width;
    int height;
};

// The text's size in pixels in the dialog's font, wrapped at maxWidth.
Extent TextSize(HWND dialog, const std::string& text, int maxWidth) {
    HDC dc = GetDC(dialog);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    RECT rect{0, 0, maxWidth, 0};
    // DT_CALCRECT draws nothing and only sets the rectangle to the size the text needs.
    DrawProcessText(dc, text, rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    ReleaseDC(dialog, dc);
    return Extent{static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

void PlaceControl(HWND dialog, int id, int left, int top, int width, int height) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A button wide enough for its caption, never narrower than the standard one.
int ButtonWidth(HWND dialog, const std::string& caption, int standardWidth, int padding) {
    std::string shown;
    // The "&" marks the mnemonic and is not shown, but the measuring counts it as a character;
    // "&Yes" is therefore measured as "Yes".
    for (char c : caption)
        if (c != '&') shown += c;
    // The limit of 10000 pixels keeps a caption on one line.
    return std::max(standardWidth, TextSize(dialog, shown, 10000).width + 2 * padding);
}

// Icon left, text right of it, the buttons centred below in their order;
// the dialog sized to fit and centred over its owner (or the screen).
void Layout(HWND dialog, const ChoiceQuestion& question) {
    // Not a real rectangle, just four measures converted in one call: margin and button width
    // horizontally, gap and button height vertically. Margin and gap are then used in both
    // directions.
    const RECT units = DialogUnits(dialog, kMargin, kGap, kButtonWidth, kButtonHeight);
    const int margin = units.left, gap = units.top, buttonHeight = units.bottom;
    const int padding = DialogUnits(dialog, kButtonPadding, 0, 0, 0).left;
    const int maxTextWidth = DialogUnits(dialog, kMaxTextWidth, 0, 0, 0).left;
    const int icon = GetSystemMetrics(SM_CXICON);

    std::vector<int> widths;
    int buttonsWidth = 0;
    for (const ChoiceButton& button : question.buttons) {
        widths.push_back(ButtonWidth(dialog, button.caption, units.right, padding));
        // A gap goes before each button but the first: three of 75 pixels with gaps of 8 make 241.
        buttonsWidth += widths.back() + (widths.size() > 1 ? gap : 0);
    }
    const Extent textSize = TextSize(dialog, question.text, maxTextWidth);
    const int textLeft = margin + icon + 2 * gap;
    // The wider row decides. With margin 10, icon 32 and gap 8 the text starts at 58; if it is 100
    // wide that row needs 168, but buttons of 241 need 261, so the client area is 261 wide and the
    // buttons start at 10.
    const int clientWidth = std::max(textLeft + textSize.width + margin, buttonsWidth + 2 * margin);
    const int bodyHeight = std::max(icon, textSize.height);
    const int buttonsTop = margin + bodyHeight + 2 * gap;
    const int clientHeight = buttonsTop + buttonHeight + margin;

    PlaceControl(dialog, kIconId, margin, margin, icon, icon);
    // Text lower than the icon is centred beside it: 16 pixels against 32 moves it down by 8.
    // Taller text starts at the margin.
    const int textTop = margin + std::max(0, (icon - textSize.height) / 2);
    PlaceControl(dialog, kTextId, textLeft, textTop, textSize.width, textSize.height);
    int left = (clientWidth - buttonsWidth) / 2;
    for (size_t i = 0; i < question.buttons.size(); ++i) {
        PlaceControl(dialog, question.buttons[i].id, left, buttonsTop, widths[i], buttonHeight);
        left += widths[i] + gap;
    }

    RECT frame{0, 0, clientWidth, clientHeight};
    // The sizes so far are for the client area; this adds the caption and borders, which
    // SetWindowPos counts in.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT area;
    HWND owner = GetWindow(dialog, GW_OWNER);
    // The last test also fills area with the owner's rectangle. An absent or hidden owner gives no
    // useful place, so the work area is used instead.
    if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &area))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LPCSTR IconResource(ChoiceIcon icon) {
    switch (icon) {
    case ChoiceIcon::Warning:
        return IDI_WARNING;
    case ChoiceIcon::Error:
        return IDI_ERROR;
    case ChoiceIcon::Question:
        return IDI_QUESTION;
    }
    // Reached only by a value outside the named ones.
    return IDI_WARNING;
}

void Initialise(HWND dialog, const ChoiceQuestion& question) {
    SetWindowTextA(dialog, question.caption.c_str());
    SetDlgItemTextA(dialog, kTextId, question.text.c_str());
    for (const ChoiceButton& button : question.buttons) SetDlgItemTextA(dialog, button.id, button.caption.c_str());
    // System icons are shared, so the loaded one must not be destroyed.
    SendDlgItemMessageA(dialog, kIconId, STM_SETICON,
                        reinterpret_cast<WPARAM>(LoadIconA(nullptr, IconResource(question.icon))), 0);
    Layout(dialog, question);
    // Makes Enter press this button, while the next line gives it the focus. defaultId has to be
    // the id of one of the buttons, or there is nothing to focus.
    SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(question.defaultId), 0);
    SetFocus(GetDlgItem(dialog, question.defaultId));
}

bool IsButtonOf(const ChoiceQuestion& question, int id) {
    return std::any_of(question.buttons.begin(), question.buttons.end(),
                       [id](const ChoiceButton& button) { return button.id == id; });
}

INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Still null for messages that arrive before WM_INITDIALOG stores the pointer, and during that
    // message too, which is why it uses lParam.
    const auto* question = reinterpret_cast<const ChoiceQuestion*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        Initialise(dialog, *reinterpret_cast<const ChoiceQuestion*>(lParam));
        return FALSE;  // the focus was set here
    case WM_COMMAND:
        if (!question) return FALSE;
        // If the question has its own IDCANCEL button, Esc and the close box count as pressing it
        // and the answer is IDCANCEL, not closeId.
        if (LOWORD(wParam) == IDCANCEL && !IsButtonOf(*question, IDCANCEL)) {  // Esc, Alt+F4, the close box
            EndDialog(dialog, question->closeId);
            return TRUE;
        }
        if (IsButtonOf(*question, LOWORD(wParam))) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

int AskChoice(const ChoiceQuestion& question) {
    // The two extra items are the icon and the text.
    const WORD items = static_cast<WORD>(2 + question.buttons.size());
    DialogTemplate dialog(DS_MODALFRAME | DS_SETFONT | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU, items);
    dialog.AddItem(SS_ICON, kIconId, kStaticClass, L"");
    dialog.AddItem(SS_LEFT | SS_NOPREFIX, kTextId, kStaticClass, L"");
    bool first = true;
    for (const ChoiceButton& button : question.buttons) {
        // Ids travel as 16-bit words in the template and in WM_COMMAND, so a button id must fit in
        // one to be recognised.
        DWORD style = (button.id == question.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
        // Only the first button opens a group, so the arrow keys move among all the buttons.
        if (first) style |= WS_GROUP;
        first = false;
        dialog.AddItem(style, static_cast<WORD>(button.id), kButtonClass, L"");
    }
    // The call returns only after the dialog has closed, so handing over the address of the
    // caller's question is enough. The thread's active window becomes the owner and is disabled
    // meanwhile.
    const INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialog.Get(), GetActiveWindow(),
                                                   QuestionProc, reinterpret_cast<LPARAM>(&question));
    // A dialog that could not be opened returns -1 or 0; unless a button has that id, the caller
    // gets closeId, as if the question had been closed.
    return IsButtonOf(question, static_cast<int>(answer)) ? static_cast<int>(answer) : question.closeId;
}

int AskYesNoAll(const std::string& text, const std::string& caption) {
    ChoiceQuestion question;
    question.text = text;
    question.caption = caption;
    question.buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {kIdAll, "&All"}};
    // Enter straight away, Esc, the close box and a dialog that fails to open all answer No.
    question.defaultId = question.closeId = IDNO;
    question.icon = ChoiceIcon::Warning;
    return AskChoice(question);
}

}  // namespace pellmark::ui
