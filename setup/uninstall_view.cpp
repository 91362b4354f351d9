/*
 * Shows an uninstall run on its page, and lets window messages through while the run is busy. Each
 * change to the controls ends in Repaint, which limits how often that happens. StepStarted and
 * Finished share current_, the number of the step in bold, or 0 for none.
 */
#include "setup/uninstall_view.h"

#include "setup/run_state.h"
#include "win32/ui/application.h"
#include "win32/ui/yes_no_all.h"

namespace pellmark::setupexe {
namespace {

ui::FontSpec StepFont(bool bold) { return ui::FontSpec{"MS Shell Dlg", 11, bold}; }

}  // namespace

// Called per file: the page is repainted and the Cancel press looked for a
// few times a second, not once a file.
void UninstallPageView::Repaint() {
    if (pace_.Due() && ui::Application::Exists()) ui::Application::Current().ProcessMessages();
}

void UninstallPageView::StatusText(const std::string& text) {
    c_.status.SetText(text);
    Repaint();
}

void UninstallPageView::Progress(size_t position, size_t maximum) {
    c_.progress.ShowCount(position, maximum);
    Repaint();
}

void UninstallPageView::StepStarted(int step) {
    // Steps count from 1 and the arrays from 0, so step 3 uses index 2; other numbers would index
    // outside the four entries.
    if (step < 1 || step > 4) return;
    if (current_ >= 1) c_.steps[current_ - 1]->SetFont(StepFont(false));
    current_ = step;
    c_.steps[step - 1]->SetFont(StepFont(true));
    c_.marks[step - 1]->SetVisible(true);
    Repaint();
}

void UninstallPageView::Finished() {
    if (current_ >= 1) c_.steps[current_ - 1]->SetFont(StepFont(false));
    // With 0 here, a second call changes no font.
    current_ = 0;
    Repaint();
}

install::SystemFileAnswer UninstallPageView::AskSystemFile(const std::string& path) {
    switch (ui::AskYesNoAll(install::SystemFileQuestion(path), kUninstallTitle)) {
    case IDYES:
        return install::SystemFileAnswer::Yes;
    case ui::kIdAll:
        return install::SystemFileAnswer::All;
    default:
        return install::SystemFileAnswer::No;
    }
}

}  // namespace pellmark::setupexe
