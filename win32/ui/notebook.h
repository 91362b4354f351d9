// A page notebook without tabs: every page is a child window of class "TPage"
// whose text is the page's name, filling the notebook; only the current page
// is visible. Switching to another page raises onPageChanged; switching to
// the page already shown does not.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/ui/panel.h"

namespace pellmark::ui {

class Page : public Panel {
public:
    Page(Window& notebook, const std::string& name);
    std::string Name() const { return Text(); }
};

class Notebook : public Container {
public:
    Notebook(Window& parent, int left, int top, int width, int height);

    Page& AddPage(const std::string& name);
    Page& PageAt(int index) { return *pages_.at(static_cast<size_t>(index)); }
    int PageCount() const { return static_cast<int>(pages_.size()); }

    int PageIndex() const { return current_; }
    // Shows the page and hides the others; raises onPageChanged when the page
    // changes. The keyboard focus moves on when it was on the page left.
    void SetPageIndex(int index);

    std::function<void()> onPageChanged;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FitPages();

    std::vector<std::unique_ptr<Page>> pages_;
    int current_ = -1;
};

}  // namespace pellmark::ui
