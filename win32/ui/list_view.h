// A report-style "SysListView32" with a check box on every row
// (LVS_EX_CHECKBOXES), whole-row selection, never sorted. Its small icons
// come from the shell's system image list, shared and never destroyed here.
// Space toggles the check box of the focused row (the control's own key).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/ui/window.h"

namespace pellmark::ui {

class CheckListView : public Window {
public:
    CheckListView(Window& parent, int left, int top, int width, int height);

    void AddColumn(const std::string& caption, int width);
    // Uses the system's small-icon list (SHGetFileInfo on `anyPath`, say the
    // Windows drive's root); false when the shell gives none.
    bool UseSystemSmallIcons(const std::string& anyPath);

    // Appends a row; returns its index. `subItems` fill the columns after the first.
    int AddRow(const std::string& caption, const std::vector<std::string>& subItems, int iconIndex, bool checked);
    void Clear();
    int RowCount() const;
    bool RowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    std::string CellText(int row, int column) const;

    // A row's check box changed (by a click, Space or SetRowChecked).
    std::function<void(int row, bool checked)> onCheckChanged;

    bool OnNotify(NMHDR& header, LRESULT& result) override;

private:
    int columns_ = 0;
};

}  // namespace pellmark::ui
