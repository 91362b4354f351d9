// A report-style "SysListView32" with check boxes, read and changed from
// another process. Messages that carry an LVITEM pointer get one allocated in
// the target (both processes must have the same pointer size).
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::e2e {

int ListRowCount(HWND list);
bool IsListRowChecked(HWND list, int row);
// Sets the row's check box and checks that it reads back so.
void SetListRowChecked(HWND list, int row, bool checked);
void ToggleListRow(HWND list, int row);
// A cell's text, read as UTF-16 (LVM_GETITEMTEXTW) and given as UTF-8.
std::string ListRowText(HWND list, int row, int column = 0);

}  // namespace pellmark::e2e
