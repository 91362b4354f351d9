// The install page as the installation run's observer. The run goes on a
// worker thread: what it reports is kept as the page's newest state and
// shown by the UI thread a few times a second (the phase and file texts,
// the progress bar, the step marks); the page's "&Cancel" is a flag the run
// reads between files.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "engine/install/install_run.h"
#include "win32/ui/image.h"
#include "win32/ui/label.h"
#include "win32/ui/progress_bar.h"
#include "win32/ui/ui_calls.h"

namespace pellmark::setupexe {

struct InstallPageControls {
    ui::Label& dest;      // Dest1: the file being installed
    ui::Label& icons;     // Label1: shortcut status
    ui::Label& registry;  // Label2: the phase
    ui::ProgressBar& progress;
    ui::Image* marks[3];  // beside the three step captions
    const std::atomic<bool>* cancel = nullptr;  // set when the person has asked to stop
};

// What the run has reported so far; a text it has not set yet stays as the page shows it.
struct InstallPageState {
    std::optional<std::string> phase, file, shortcut;
    std::optional<std::pair<size_t, size_t>> progress;  // position, maximum
    bool stepStarted[3] = {};
};

// Made on the UI thread; its observer calls come from the run's thread.
class InstallPageView : public install::InstallObserver {
public:
    InstallPageView(InstallPageControls controls, ui::UiCalls& calls);

    void PhaseText(const std::string& text) override;
    void FileText(const std::string& text) override;
    void ShortcutText(const std::string& text) override;
    void Progress(size_t position, size_t maximum) override;
    void StepStarted(int step) override;
    bool CancelRequested() override;

    // On the UI thread: the page shows everything reported until now.
    void Flush() { state_.Flush(); }

private:
    void Show(const InstallPageState& state);  // on the UI thread
    InstallPageControls c_;
    InstallPageState shown_;
    ui::Coalesced<InstallPageState> state_;
};

}  // namespace pellmark::setupexe
