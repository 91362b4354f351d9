#include "win32/ui/folder_edit.h"

#include <objbase.h>
#include <shlobj.h>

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
    if (message == BFFM_INITIALIZED && data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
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

bool FolderEdit::Browse() {
    ComApartment com;
    std::string start = Text();
    while (start.size() > 3 && start.back() == '\\') start.pop_back();  // the dialog wants no trailing "\"
    char display[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = GetAncestor(hwnd_, GA_ROOT);
    info.pszDisplayName = display;
    info.lpszTitle = title_.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = SelectInitialFolder;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (!chosen) return false;
    char path[MAX_PATH] = "";
    const bool ok = SHGetPathFromIDListA(chosen, path) && path[0];
    CoTaskMemFree(chosen);
    if (ok) SetText(path);
    return ok;
}

}  // namespace pellmark::ui
