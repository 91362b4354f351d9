#include "tests/win/support/folder_dialog.h"

#include <commctrl.h>

namespace pellmark::test {

// The name of the folder selected in the folder dialog's tree.
std::wstring SelectedFolderName(HWND box) {
    HWND tree = FindWindowExW(box, nullptr, WC_TREEVIEWW, nullptr);
    if (!tree) return {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetSelection(tree);
    wchar_t text[512] = L"";
    item.pszText = text;
    item.cchTextMax = 512;
    if (!item.hItem || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return {};
    return text;
}

}  // namespace pellmark::test
