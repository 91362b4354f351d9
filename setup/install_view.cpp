#include "setup/install_view.h"

#include "win32/ui/application.h"

namespace pellmark::setupexe {

// Called per file: the page is repainted and the Cancel press looked for a
// few times a second, not once a file.
void InstallPageView::Repaint() {
    if (pace_.Due() && ui::Application::Exists()) ui::Application::Current().ProcessMessages();
}

void InstallPageView::PhaseText(const std::string& text) {
    c_.registry.SetText(text);
    Repaint();
}

void InstallPageView::FileText(const std::string& text) {
    c_.dest.SetText(text);
    Repaint();
}

void InstallPageView::ShortcutText(const std::string& text) {
    c_.icons.SetText(text);
    Repaint();
}

void InstallPageView::Progress(size_t position, size_t maximum) {
    c_.progress.ShowCount(position, maximum);
    Repaint();
}

void InstallPageView::StepStarted(int step) {
    // A step's mark shows once the step is under way, as the page always did.
    if (step >= 1 && step <= 3 && c_.marks[step - 1]) c_.marks[step - 1]->SetVisible(true);
    Repaint();
}

bool InstallPageView::CancelRequested() {
    Repaint();  // the "&Cancel" press arrives through the message queue
    return c_.cancel && *c_.cancel;
}

}  // namespace pellmark::setupexe
