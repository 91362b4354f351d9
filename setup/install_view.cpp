#include "setup/install_view.h"

namespace pellmark::setupexe {
namespace {

// Sets a label's text only when it changed: an unchanged text is not repainted.
void Apply(ui::Label& label, const std::optional<std::string>& now, std::optional<std::string>& shown) {
    if (!now || now == shown) return;
    label.SetText(*now);
    shown = now;
}

}  // namespace

InstallPageView::InstallPageView(InstallPageControls controls, ui::UiCalls& calls)
    : c_(controls), state_(calls, [this](const InstallPageState& state) { Show(state); }) {}

void InstallPageView::Show(const InstallPageState& state) {
    Apply(c_.registry, state.phase, shown_.phase);
    Apply(c_.dest, state.file, shown_.file);
    Apply(c_.icons, state.shortcut, shown_.shortcut);
    if (state.progress && state.progress != shown_.progress) {
        c_.progress.ShowCount(state.progress->first, state.progress->second);
        shown_.progress = state.progress;
    }
    // A step's mark shows once the step is under way, as the page always did.
    for (int i = 0; i < 3; ++i) {
        if (state.stepStarted[i] && !shown_.stepStarted[i] && c_.marks[i]) c_.marks[i]->SetVisible(true);
        shown_.stepStarted[i] = state.stepStarted[i];
    }
}

void InstallPageView::PhaseText(const std::string& text) {
    state_.Update([&](InstallPageState& state) { state.phase = text; });
}

void InstallPageView::FileText(const std::string& text) {
    state_.Update([&](InstallPageState& state) { state.file = text; });
}

void InstallPageView::ShortcutText(const std::string& text) {
    state_.Update([&](InstallPageState& state) { state.shortcut = text; });
}

void InstallPageView::Progress(size_t position, size_t maximum) {
    state_.Update([&](InstallPageState& state) { state.progress = std::make_pair(position, maximum); });
}

void InstallPageView::StepStarted(int step) {
    if (step < 1 || step > 3) return;
    state_.Update([&](InstallPageState& state) { state.stepStarted[step - 1] = true; });
}

bool InstallPageView::CancelRequested() { return c_.cancel && c_.cancel->load(); }

}  // namespace pellmark::setupexe
