// A folder field: an "Edit" with a browse button ("Button", caption "...")
// beside it that opens the shell's folder dialog (which can make a new
// folder). Both are children of the given parent; the button's hint and
// the dialog's title are "Browse for Directory".
#pragma once

#include <string>

#include "win32/ui/button.h"
#include "win32/ui/window.h"

namespace pellmark::ui {

class FolderEdit : public Window {
public:
    // The bounds cover edit and button; the button takes the right end.
    FolderEdit(Window& parent, const std::string& text, int left, int top, int width, int height);

    // Opens the folder dialog at the current text; a chosen folder replaces
    // the text. Returns whether one was chosen. A folder whose name the
    // process code page cannot hold (older Windows) is refused with a
    // message naming it, and the text stays.
    bool Browse();
    std::string DialogTitle() const { return title_; }
    void SetDialogTitle(const std::string& title) {
        title_ = title;
        browse_.SetHint(title);
    }
    Button& BrowseButton() { return browse_; }

private:
    Button browse_;
    std::string title_ = "Browse for Directory";
};

}  // namespace pellmark::ui
