/*
 * Reads and changes the rows of a list view that belongs to another process by sending it LVM_
 * messages. Functions that take a row first go through CheckRow, which asks the control for its
 * current count, so a bad index fails with a clear message. Messages that carry plain numbers go
 * straight to the control, while those that take an LVITEM pointer need the structure in the
 * target's memory, held by a RemoteMemory for the length of the call.
 */
#include "tests/win/driver/list_view.h"

#include <commctrl.h>

#include <vector>

#include "tests/win/driver/remote_memory.h"
#include "tests/win/driver/wait.h"
#include "tests/win/driver/window_query.h"

namespace pellmark::e2e {

namespace {

void CheckRow(HWND list, int row) {
    const int count = ListRowCount(list);
    if (row < 0 || row >= count)
        throw DriverError("list row " + std::to_string(row) + " does not exist (the list has " +
                          std::to_string(count) + " rows)");
}

}  // namespace

int ListRowCount(HWND list) { return static_cast<int>(SendToWindow(list, LVM_GETITEMCOUNT, 0, 0)); }

bool IsListRowChecked(HWND list, int row) {
    CheckRow(list, row);
    // The state image number sits in bits 12 to 15, so INDEXTOSTATEIMAGEMASK(2) is 0x2000 for a
    // checked box and 0x1000 stands for an empty one.
    const auto state = static_cast<UINT>(SendToWindow(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    // State image 1 is the empty box, 2 the checked one.
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void SetListRowChecked(HWND list, int row, bool checked) {
    CheckRow(list, row);
    LVITEMA item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    RemoteMemory remote(list, sizeof item);
    remote.Write(&item, sizeof item);
    // The row travels in the message itself, so iItem stays 0; stateMask limits the change to the
    // check box and leaves selection and focus alone.
    SendToWindow(list, LVM_SETITEMSTATE, row, remote.Address());
    if (IsListRowChecked(list, row) != checked)
        throw DriverError("list row " + std::to_string(row) + " did not become " + (checked ? "checked" : "unchecked"));
}

void ToggleListRow(HWND list, int row) { SetListRowChecked(list, row, !IsListRowChecked(list, row)); }

std::string ListRowText(HWND list, int row, int column) {
    // In UTF-16, given as UTF-8: an ...A message would be answered in the
    // target's own code page, whichever that is.
    CheckRow(list, row);
    constexpr size_t kTextSize = 1024;  // characters
    RemoteMemory remote(list, sizeof(LVITEMW) + kTextSize * sizeof(wchar_t));
    LVITEMW item{};
    item.iSubItem = column;
    // One remote block holds the structure and, right behind it, the text buffer. pszText must be
    // the target's address of that buffer, since the control writes there.
    item.pszText = reinterpret_cast<LPWSTR>(remote.Address(sizeof item));
    item.cchTextMax = kTextSize;
    remote.Write(&item, sizeof item);
    const auto length = static_cast<size_t>(SendToWindow(list, LVM_GETITEMTEXTW, row, remote.Address()));
    std::vector<wchar_t> text(kTextSize);
    remote.Read(text.data(), text.size() * sizeof(wchar_t), sizeof item);
    // The length is cut to the buffer: an answer of 1024 or more gives 1023 characters, so the
    // string never reads past text.
    return Utf8Of(std::wstring(text.data(), length < kTextSize ? length : kTextSize - 1));
}


}  // namespace pellmark::e2e
