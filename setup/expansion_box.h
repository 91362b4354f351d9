// The expansion box: a small modal window (class "TUNZIP", caption
// "PLM2000 - Setup") with a text and a progress bar that runs the bootstrap
// expansion about a second after it has appeared, answers its questions with
// message boxes, and closes itself when the work is done.
#pragma once

#include <windows.h>

#include "engine/bootstrap/bootstrap.h"
#include "win32/ui/form.h"
#include "win32/ui/label.h"
#include "win32/ui/pace.h"
#include "win32/ui/progress_bar.h"
#include "win32/ui/timer.h"

namespace pellmark::setupexe {

class ExpansionBox : public BootstrapUi {
public:
    ExpansionBox(HWND owner, BootstrapRequest request);
    // Shows the box modally until the expansion has ended; returns whether
    // it failed (the person has then seen "Error Expanding Files!!").
    bool Run();
    // The failure was the person's Cancel at a disk prompt.
    bool Cancelled() const { return result_.Cancelled; }
    // What the expansion did, once Run has returned.
    const BootstrapResult& Result() const { return result_; }

    void ShowMessage(const std::string& text) override;
    MountReply ConfirmMount(const std::string& message) override;
    void SetProgress(int position, int max) override;
    void ProcessMessages() override;

private:
    void Expand();

    ui::Form form_;
    ui::Label text_;
    ui::ProgressBar bar_;
    ui::OneShotTimer timer_;
    ui::Pace pace_;
    int position_ = 0;  // progress as reported, shown when the pace allows
    int max_ = 100;
    BootstrapRequest request_;
    BootstrapResult result_;
    bool running_ = false;
    bool failed_ = true;
};

}  // namespace pellmark::setupexe
