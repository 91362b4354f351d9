/*
 * Stacks pages of equal size and keeps the one at current_ visible: FitPages stretches them all
 * when a page is added or WM_SIZE arrives, so SetPageIndex need only swap visibility, move the
 * focus and raise onPageChanged.
 */
#include "win32/ui/notebook.h"

#include "win32/ui/form.h"

namespace pellmark::ui {
namespace {

constexpr char kNotebookClass[] = "TNotebook";
constexpr char kPageClass[] = "TPage";

}  // namespace

Page::Page(Window& notebook, const std::string& name)
    : Panel(kPageClass, name, notebook, 0, 0, 0, 0, PanelStyle{Bevel::None, Bevel::None, 0}) {
    // Panel creates its window with WS_VISIBLE; a new page stays hidden until the notebook shows
    // it.
    ShowWindow(hwnd_, SW_HIDE);
}

Notebook::Notebook(Window& parent, int left, int top, int width, int height) {
    EnsureClass(kNotebookClass);
    const RECT pixels{Scale(left), Scale(top), Scale(left) + Scale(width), Scale(top) + Scale(height)};
    Create(kNotebookClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
           parent.Handle(), pixels);
}

Page& Notebook::AddPage(const std::string& name) {
    pages_.push_back(std::make_unique<Page>(*this, name));
    FitPages();
    // The first page becomes current by itself, without onPageChanged.
    if (current_ < 0) {
        current_ = 0;
        ShowWindow(pages_.front()->Handle(), SW_SHOWNA);
    }
    return *pages_.back();
}

void Notebook::SetPageIndex(int index) {
    // Without pages PageCount() is 0 and any index is refused, so current_ is a valid index below.
    if (index < 0 || index >= PageCount() || index == current_) return;
    Page& leaving = *pages_[static_cast<size_t>(current_)];
    // Read before the page is hidden, while the focus can still be found inside it.
    const bool focusLeaves = leaving.ContainsFocus();
    current_ = index;
    ShowWindow(pages_[static_cast<size_t>(index)]->Handle(), SW_SHOWNA);
    ShowWindow(leaving.Handle(), SW_HIDE);
    if (focusLeaves) Form::EnsureFocusIn(hwnd_);
    // Comes last, so the handler already finds the new index and page in place.
    if (onPageChanged) onPageChanged();
}

void Notebook::FitPages() {
    RECT client;
    GetClientRect(hwnd_, &client);
    for (auto& page : pages_) page->SetBoundsPixels(0, 0, client.right, client.bottom);
}

LRESULT Notebook::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) FitPages();
    return Container::HandleMessage(message, wParam, lParam);
}

}  // namespace pellmark::ui
