/*
 * Shows an uninstall run's progress on its page. Reports from the run's thread change a pending
 * state, and Show later compares that state with what the page already displays and touches only
 * the controls that differ. Reports can be merged on the way, so Show must cope with steps it
 * never saw.
 */
#include "setup/uninstall_view.h"

#include "setup/run_state.h"
#include "win32/ui/yes_no_all.h"

namespace pellmark::setupexe {
namespace {

ui::FontSpec StepFont(bool bold) { return ui::FontSpec{"MS Shell Dlg", 11, bold}; }

}  // namespace

UninstallPageView::UninstallPageView(UninstallPageControls controls, ui::UiCalls& calls)
    : c_(controls), calls_(calls), state_(calls, [this](const UninstallPageState& state) { Show(state); }) {}

void UninstallPageView::Show(const UninstallPageState& state) {
    if (state.status && state.status != shown_.status) {
        c_.status.SetText(*state.status);
        shown_.status = state.status;
    }
    if (state.progress && state.progress != shown_.progress) {
        c_.progress.ShowCount(state.progress->first, state.progress->second);
        shown_.progress = state.progress;
    }
    // Steps are passed in order; each one reached shows its mark, the one
    // under way its caption in bold.
    if (state.step != shown_.step) {
        // From step 1 to step 3 in one go, caption 1 turns normal, marks 2 and 3 appear and
        // caption 3 turns bold.
        if (shown_.step >= 1) c_.steps[shown_.step - 1]->SetFont(StepFont(false));
        for (int step = shown_.step + 1; step <= state.step; ++step) c_.marks[step - 1]->SetVisible(true);
        if (state.step >= 1) c_.steps[state.step - 1]->SetFont(StepFont(true));
        shown_.step = state.step;
    }
}

void UninstallPageView::StatusText(const std::string& text) {
    state_.Update([&](UninstallPageState& state) { state.status = text; });
}

void UninstallPageView::Progress(size_t position, size_t maximum) {
    state_.Update([&](UninstallPageState& state) { state.progress = std::make_pair(position, maximum); });
}

void UninstallPageView::StepStarted(int step) {
    // The step indexes arrays of four, so a number outside 1 to 4 is dropped here.
    if (step < 1 || step > 4) return;
    state_.Update([&](UninstallPageState& state) { state.step = step; });
}

void UninstallPageView::Finished() {
    // Flushed first, so that shown_.step is the last step reported and the right caption loses its
    // bold; the marks stay visible.
    state_.Flush();
    if (shown_.step >= 1) c_.steps[shown_.step - 1]->SetFont(StepFont(false));
    shown_.step = 0;
}

install::SystemFileAnswer UninstallPageView::AskSystemFile(const std::string& path) {
    return calls_.Call([&] {
        state_.Flush();  // the page behind the box names the file asked about
        switch (ui::AskYesNoAll(install::SystemFileQuestion(path), kUninstallTitle)) {
        case IDYES:
            return install::SystemFileAnswer::Yes;
        case ui::kIdAll:
            return install::SystemFileAnswer::All;
        // A box closed without a choice counts as No as well.
        default:
            return install::SystemFileAnswer::No;
        }
    });
}

}  // namespace pellmark::setupexe
