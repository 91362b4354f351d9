// The install page as the installation run's observer: the phase and file
// texts, the progress bar and the step marks, repainted as the run goes.
#pragma once

#include <string>

#include "engine/install/install_run.h"
#include "win32/ui/image.h"
#include "win32/ui/label.h"
#include "win32/ui/pace.h"
#include "win32/ui/progress_bar.h"

namespace pellmark::setupexe {

struct InstallPageControls {
    ui::Label& dest;      // Dest1: the file being installed
    ui::Label& icons;     // Label1: shortcut status
    ui::Label& registry;  // Label2: the phase
    ui::ProgressBar& progress;
    ui::Image* marks[3];  // beside the three step captions
    const bool* cancel = nullptr;  // set when the person has asked to stop
};

class InstallPageView : public install::InstallObserver {
public:
    explicit InstallPageView(InstallPageControls controls) : c_(controls) {}

    void PhaseText(const std::string& text) override;
    void FileText(const std::string& text) override;
    void ShortcutText(const std::string& text) override;
    void Progress(size_t position, size_t maximum) override;
    void StepStarted(int step) override;
    bool CancelRequested() override;

private:
    void Repaint();
    InstallPageControls c_;
    ui::Pace pace_;
};

}  // namespace pellmark::setupexe
