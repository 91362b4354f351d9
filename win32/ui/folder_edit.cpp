#include "win32/ui/folder_edit.h"

#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "engine/core/code_pages.h"
#include "win32/ui/dialogs.h"
#include "win32/ui/wide_text.h"

namespace pellmark::ui {
namespace {

// COM for the folder dialog, for as long as it is open (an apartment that was
// already there is left as it was).
class ComApartment {
public:
    ComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_;
};

int CALLBACK SelectInitialFolder(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

constexpr int kButtonWidth = 24;

}  // namespace

FolderEdit::FolderEdit(Window& parent, const std::string& text, int left, int top, int width, int height)
    : browse_(parent, "...", left + width - kButtonWidth, top, kButtonWidth, height) {
    CreateControl("Edit", text, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent, left, top,
                  width - kButtonWidth - 2, height);
    // The button comes after the edit in the tab order.
    SetWindowPos(browse_.Handle(), hwnd_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    browse_.onClick = [this] { Browse(); };
    browse_.SetHint(title_);
}

// The dialog speaks UTF-16: its "...A" form would hand the folder back in a
// buffer of MAX_PATH bytes, which a UTF-8 path outgrows long before MAX_PATH
// characters.
bool FolderEdit::Browse() {
    ComApartment com;
    std::string start = Text();
    while (start.size() > 3 && start.back() == '\\') start.pop_back();  // the dialog wants no trailing "\"
    const std::wstring startWide = Wide(start);
    const std::wstring title = Wide(title_);
    wchar_t display[MAX_PATH] = L"";
    BROWSEINFOW info{};
    info.hwndOwner = GetAncestor(hwnd_, GA_ROOT);
    info.pszDisplayName = display;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = SelectInitialFolder;
    info.lParam = reinterpret_cast<LPARAM>(startWide.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return false;
    wchar_t path[MAX_PATH] = L"";
    const bool ok = SHGetPathFromIDListW(chosen, path) && path[0];
    CoTaskMemFree(chosen);
    if (!ok) return false;
    // On older Windows the process code page may lack a character of the
    // chosen folder's name: refused, naming it, never shown with "?".
    const int codePage = static_cast<int>(GetACP());
    const std::string utf8 = Utf8FromWide(path);
    if (const auto lacking = text::FirstCharacterNotIn(text::PlatformCodePages(), utf8, codePage)) {
        ShowMessage(text::NotHeldMessage("The folder", utf8, *lacking, codePage), MessageCoding::Utf8);
        return false;
    }
    SetText(Narrow(path));
    return true;
}

}  // namespace pellmark::ui
