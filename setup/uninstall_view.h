// The Uninstaller page as the uninstall run's observer: the status line,
// the progress bar, the four steps' bold captions and marks, and the
// question about files in Windows' own folders.
#pragma once

#include <string>

#include "engine/install/uninstall_run.h"
#include "win32/ui/image.h"
#include "win32/ui/label.h"
#include "win32/ui/pace.h"
#include "win32/ui/progress_bar.h"

namespace pellmark::setupexe {

struct UninstallPageControls {
    ui::Label* steps[4];  // Start1 .. Start4
    ui::Image* marks[4];  // UninstallStepMark1 .. 4
    ui::Label& status;    // Label5
    ui::ProgressBar& progress;
};

class UninstallPageView : public install::UninstallObserver {
public:
    explicit UninstallPageView(UninstallPageControls controls) : c_(controls) {}

    void StatusText(const std::string& text) override;
    void Progress(size_t position, size_t maximum) override;
    void StepStarted(int step) override;
    install::SystemFileAnswer AskSystemFile(const std::string& path) override;
    // The last step's caption back to normal once the run has ended.
    void Finished();

private:
    void Repaint();
    UninstallPageControls c_;
    ui::Pace pace_;
    int current_ = 0;
};

}  // namespace pellmark::setupexe
