// The expansion box: a small modal window (class "TUNZIP", caption
// "PLM2000 - Setup") with a text and a progress bar, shown while the setup
// session expands the medium on its worker thread. About a second after it
// has appeared it lets the expansion begin; the session's progress reaches
// its bar coalesced, and it closes when the session says the expansion is over.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "win32/ui/form.h"
#include "win32/ui/label.h"
#include "win32/ui/progress_bar.h"
#include "win32/ui/timer.h"
#include "win32/ui/ui_calls.h"

namespace pellmark::setupexe {

class ExpansionBox {
public:
    ExpansionBox(HWND owner, ui::UiCalls& calls);
    // Shows the box modally until Finish; started runs once it has been up a second.
    void Run(std::function<void()> started);
    // The expansion is over: the box goes.
    void Finish();
    // From the session's thread.
    void SetProgress(int position, int max);

private:
    ui::Form form_;
    ui::Label text_;
    ui::ProgressBar bar_;
    ui::OneShotTimer timer_;
    ui::Coalesced<std::pair<int, int>> progress_;  // position, maximum
    std::function<void()> started_;
    bool running_ = false;
};

}  // namespace pellmark::setupexe
