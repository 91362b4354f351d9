#include "win32/ui/yes_no_all.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pellmark::ui {
namespace {

constexpr WORD kTextId = 0xFFFF;  // where message boxes keep their text, so drivers read both alike
constexpr WORD kIconId = 20;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

// Dialog units of the layout; mapped to pixels when the dialog opens.
constexpr int kMargin = 7;
constexpr int kGap = 4;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMaxTextWidth = 240;

// A dialog template built in memory: a DLGTEMPLATE followed by WORD-aligned
// strings, each DLGITEMTEMPLATE starting on a DWORD boundary.
class DialogTemplate {
public:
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
        if (words_.size() % 2) AddWord(0);
        AddDword(style | WS_CHILD | WS_VISIBLE);
        AddDword(0);
        for (int i = 0; i < 4; ++i) AddWord(0);
        AddWord(id);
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
        AddWord(LOWORD(d));
        AddWord(HIWORD(d));
    }
    void AddText(const wchar_t* text) {
        for (; *text; ++text) AddWord(static_cast<WORD>(*text));
        AddWord(0);
    }

    std::vector<WORD> words_;  // WORD storage from operator new: aligned for DWORDs too
};

struct Question {
    const std::string& text;
    const std::string& caption;
};

RECT DialogUnits(HWND dialog, int left, int top, int right, int bottom) {
    RECT rect{left, top, right, bottom};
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
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    ReleaseDC(dialog, dc);
    return Extent{static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

void PlaceControl(HWND dialog, int id, int left, int top, int width, int height) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Icon left, text right of it, the three buttons centred below; the dialog
// sized to fit and centred over its owner (or the screen).
void Layout(HWND dialog, const std::string& text) {
    const RECT units = DialogUnits(dialog, kMargin, kGap, kButtonWidth, kButtonHeight);
    const int margin = units.left, gap = units.top, buttonWidth = units.right, buttonHeight = units.bottom;
    const int maxTextWidth = DialogUnits(dialog, kMaxTextWidth, 0, 0, 0).left;
    const int icon = GetSystemMetrics(SM_CXICON);

    const Extent textSize = TextSize(dialog, text, maxTextWidth);
    const int textLeft = margin + icon + 2 * gap;
    const int buttonsWidth = 3 * buttonWidth + 2 * gap;
    const int clientWidth = std::max(textLeft + textSize.width + margin, buttonsWidth + 2 * margin);
    const int bodyHeight = std::max(icon, textSize.height);
    const int buttonsTop = margin + bodyHeight + 2 * gap;
    const int clientHeight = buttonsTop + buttonHeight + margin;

    PlaceControl(dialog, kIconId, margin, margin, icon, icon);
    const int textTop = margin + std::max(0, (icon - textSize.height) / 2);
    PlaceControl(dialog, kTextId, textLeft, textTop, textSize.width, textSize.height);
    int left = (clientWidth - buttonsWidth) / 2;
    for (int id : {IDYES, IDNO, kIdAll}) {
        PlaceControl(dialog, id, left, buttonsTop, buttonWidth, buttonHeight);
        left += buttonWidth + gap;
    }

    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT area;
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &area))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Initialise(HWND dialog, const Question& question) {
    SetWindowTextA(dialog, question.caption.c_str());
    SetDlgItemTextA(dialog, kTextId, question.text.c_str());
    SendDlgItemMessageA(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_WARNING)), 0);
    Layout(dialog, question.text);
    SendMessageA(dialog, DM_SETDEFID, IDNO, 0);
    SetFocus(GetDlgItem(dialog, IDNO));
}

INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Initialise(dialog, *reinterpret_cast<const Question*>(lParam));
        return FALSE;  // the focus was set here
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDYES:
        case IDNO:
        case kIdAll:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case IDCANCEL:  // Esc, Alt+F4, the close box
            EndDialog(dialog, IDNO);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace

int AskYesNoAll(const std::string& text, const std::string& caption) {
    DialogTemplate dialog(DS_MODALFRAME | DS_SETFONT | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU, 5);
    dialog.AddItem(SS_ICON, kIconId, kStaticClass, L"");
    dialog.AddItem(SS_LEFT | SS_NOPREFIX, kTextId, kStaticClass, L"");
    dialog.AddItem(BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, IDYES, kButtonClass, L"&Yes");
    dialog.AddItem(BS_DEFPUSHBUTTON | WS_TABSTOP, IDNO, kButtonClass, L"&No");
    dialog.AddItem(BS_PUSHBUTTON | WS_TABSTOP, kIdAll, kButtonClass, L"&All");
    const Question question{text, caption};
    const INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialog.Get(), GetActiveWindow(),
                                                   QuestionProc, reinterpret_cast<LPARAM>(&question));
    return answer == IDYES || answer == kIdAll ? static_cast<int>(answer) : IDNO;
}

}  // namespace pellmark::ui
