// The expansion box: a small modal window (class "TUNZIP", caption
// "PLM2000 - Setup") with a text and a progress bar that runs the bootstrap
// expansion about a second after it has appeared, answers its questions with
// message boxes, and closes itself when the work is done. The expansion goes
// on a worker thread; the box paints its bar and answers meanwhile, and the
// worker waits for each question's answer.
#pragma once

#include <windows.h>

#include <exception>
#include <thread>
#include <utility>

#include "engine/bootstrap/bootstrap.h"
#include "win32/ui/form.h"
#include "win32/ui/label.h"
#include "win32/ui/progress_bar.h"
#include "win32/ui/timer.h"
#include "win32/ui/ui_calls.h"

namespace pellmark::setupexe {

class ExpansionBox : public BootstrapUi {
public:
    ExpansionBox(HWND owner, BootstrapRequest request);
    ~ExpansionBox() override;
    // Shows the box modally until the expansion has ended; returns whether
    // it failed (the person has then seen "Error Expanding Files!!"). What
    // the expansion threw unexpectedly is thrown here.
    bool Run();
    // The failure was the person's Cancel at a disk prompt.
    bool Cancelled() const { return result_.Cancelled; }
    // What the expansion did, once Run has returned.
    const BootstrapResult& Result() const { return result_; }

    // Called by the expansion on its worker thread.
    void ShowMessage(const std::string& text) override;
    MountReply ConfirmMount(const std::string& message) override;
    void SetProgress(int position, int max) override;
    void ProcessMessages() override {}  // the box's own loop runs meanwhile

private:
    void Expand();
    void Expanded(const BootstrapResult& result, std::exception_ptr error);

    ui::UiCalls calls_;
    ui::Form form_;
    ui::Label text_;
    ui::ProgressBar bar_;
    ui::OneShotTimer timer_;
    ui::Coalesced<std::pair<int, int>> progress_;  // position, maximum
    BootstrapRequest request_;
    BootstrapResult result_;
    std::exception_ptr error_;
    std::thread worker_;
    bool running_ = false;
    bool failed_ = true;
};

}  // namespace pellmark::setupexe
