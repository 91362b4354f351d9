/*
 * Wraps a report-style list view whose rows carry check boxes. Nothing about the rows is stored
 * here: captions, check marks and counts are written to and read from the control by messages, and
 * only the number of columns is tracked. Check marks live in the state image bits of each row,
 * which SetRowChecked writes, RowChecked reads and OnNotify compares to report a flip through
 * onCheckChanged.
 */
#include "win32/ui/list_view.h"

#include <commctrl.h>
#include <shellapi.h>

namespace pellmark::ui {
namespace {

// State image 1 is the unchecked box, 2 the checked one.
constexpr UINT kCheckedState = INDEXTOSTATEIMAGEMASK(2);
// The macro shifts the index left by 12 bits, so unchecked is 0x1000 and checked 0x2000 within
// LVIS_STATEIMAGEMASK (0xF000).
constexpr UINT kUncheckedState = INDEXTOSTATEIMAGEMASK(1);

}  // namespace

CheckListView::CheckListView(Window& parent, int left, int top, int width, int height) {
    CreateControl(WC_LISTVIEWA, "",
                  WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                  WS_EX_CLIENTEDGE, parent, left, top, width, height);
    const DWORD extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
    SendMessageA(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
}

void CheckListView::AddColumn(const std::string& caption, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char*>(caption.c_str());
    column.cx = Scale(width);
    // The first column gets subitem 0, the row's caption; the second shows subItems[0] of AddRow,
    // and so on.
    column.iSubItem = columns_;
    SendMessageA(hwnd_, LVM_INSERTCOLUMNA, columns_, reinterpret_cast<LPARAM>(&column));
    ++columns_;
}

bool CheckListView::UseSystemSmallIcons(const std::string& anyPath) {
    SHFILEINFOA info{};
    const auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA(anyPath.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    // The call returns the system image list itself. The icon index found for anyPath is left
    // unused in info, as each row brings its own index.
    if (!list) return false;
    // LVS_SHAREIMAGELISTS: the list view never destroys the system's list.
    SendMessageA(hwnd_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list));
    return true;
}

int CheckListView::AddRow(const std::string& caption, const std::vector<std::string>& subItems, int iconIndex,
                          bool checked) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // The current count as index puts the row at the end.
    item.iItem = RowCount();
    item.pszText = const_cast<char*>(caption.c_str());
    item.iImage = iconIndex;
    const int row = static_cast<int>(SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return row;
    for (size_t i = 0; i < subItems.size(); ++i) {
        LVITEMA sub{};
        sub.iSubItem = static_cast<int>(i + 1);
        sub.pszText = const_cast<char*>(subItems[i].c_str());
        SendMessageA(hwnd_, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
    }
    // Set separately because a list view with check boxes ignores the state image on insertion and
    // starts the row unchecked. A row added as checked therefore goes from 0x1000 to 0x2000, which
    // OnNotify treats as a flip.
    SetRowChecked(row, checked);
    if (row == 0) {
        // A focused row from the start, so Space has a row to toggle.
        LVITEMA focus{};
        focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        focus.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageA(hwnd_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
    }
    return row;
}

void CheckListView::Clear() { SendMessageA(hwnd_, LVM_DELETEALLITEMS, 0, 0); }

int CheckListView::RowCount() const { return static_cast<int>(SendMessageA(hwnd_, LVM_GETITEMCOUNT, 0, 0)); }

bool CheckListView::RowChecked(int row) const {
    const auto state = static_cast<UINT>(SendMessageA(hwnd_, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    // A row that does not exist yields state 0 and so counts as unchecked.
    return (state & LVIS_STATEIMAGEMASK) == kCheckedState;
}

void CheckListView::SetRowChecked(int row, bool checked) {
    LVITEMA item{};
    // The mask limits the change to the check mark; focus and selection stay as they are.
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = checked ? kCheckedState : kUncheckedState;
    SendMessageA(hwnd_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

std::string CheckListView::CellText(int row, int column) const {
    // Holds 1023 characters and the terminator; longer text is cut. The buffer starts empty, so a
    // cell that cannot be read gives an empty string.
    char buffer[1024] = "";
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(hwnd_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
}

bool CheckListView::OnNotify(NMHDR& header, LRESULT& result) {
    if (header.code != LVN_ITEMCHANGED || !onCheckChanged) return false;
    // The code checked above guarantees that header is the first member of an NMLISTVIEW, which
    // makes this cast valid.
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // Selection and focus changes pass this test too, but they leave the state image alone and are
    // dropped by the comparison below.
    if (!(change.uChanged & LVIF_STATE)) return false;
    const UINT oldImage = change.uOldState & LVIS_STATEIMAGEMASK;
    const UINT newImage = change.uNewState & LVIS_STATEIMAGEMASK;
    // A row just inserted has no state image yet; only a real flip counts.
    if (oldImage == 0 || newImage == 0 || oldImage == newImage) return false;
    onCheckChanged(change.iItem, newImage == kCheckedState);
    result = 0;
    return true;
}

}  // namespace pellmark::ui
