// The Uninstaller page as the uninstall run's observer: the status line,
// the progress bar, the four steps' bold captions and marks, and the
// question about files in Windows' own folders. The run goes on a worker
// thread: its reports are kept as the page's newest state and shown by the
// UI thread a few times a second; the question is asked there and the run
// waits for the answer.
#pragma once

#include <optional>
#include <string>

#include "engine/install/uninstall_run.h"
#include "win32/ui/image.h"
#include "win32/ui/label.h"
#include "win32/ui/progress_bar.h"
#include "win32/ui/ui_calls.h"

namespace pellmark::setupexe {

struct UninstallPageControls {
    ui::Label* steps[4];  // Start1 .. Start4
    ui::Image* marks[4];  // UninstallStepMark1 .. 4
    ui::Label& status;    // Label5
    ui::ProgressBar& progress;
};

struct UninstallPageState {
    std::optional<std::string> status;
    std::optional<std::pair<size_t, size_t>> progress;  // position, maximum
    int step = 0;                                        // the step under way, 0 before the first
};

// Made on the UI thread; its observer calls come from the run's thread.
class UninstallPageView : public install::UninstallObserver {
public:
    UninstallPageView(UninstallPageControls controls, ui::UiCalls& calls);

    void StatusText(const std::string& text) override;
    void Progress(size_t position, size_t maximum) override;
    void StepStarted(int step) override;
    install::SystemFileAnswer AskSystemFile(const std::string& path) override;
    // On the UI thread once the run has ended: everything reported is shown
    // and the last step's caption is back to normal.
    void Finished();

private:
    void Show(const UninstallPageState& state);  // on the UI thread
    UninstallPageControls c_;
    ui::UiCalls& calls_;
    UninstallPageState shown_;
    ui::Coalesced<UninstallPageState> state_;
};

}  // namespace pellmark::setupexe
