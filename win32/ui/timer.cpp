/*
 * Makes a one-shot of the repeating system timer by killing it at its first WM_TIMER, with
 * running_ telling a live timer from a stopped one.
 */
#include "win32/ui/timer.h"

namespace pellmark::ui {
namespace {

constexpr char kTimerClass[] = "PellmarkTimer";
constexpr UINT_PTR kTimerId = 1;

}  // namespace

OneShotTimer::OneShotTimer() {
    EnsureClass(kTimerClass, 0);
    Create(kTimerClass, "", 0, 0, HWND_MESSAGE, RECT{0, 0, 0, 0});
}

OneShotTimer::~OneShotTimer() { Stop(); }

void OneShotTimer::Start(unsigned milliseconds) {
    // The same id replaces a pending timer, so a second Start begins the wait anew.
    running_ = SetTimer(hwnd_, kTimerId, milliseconds, nullptr) != 0;
}

void OneShotTimer::Stop() {
    if (running_ && hwnd_) KillTimer(hwnd_, kTimerId);
    running_ = false;
}

LRESULT OneShotTimer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimerId) {
        // KillTimer leaves an already posted WM_TIMER in the queue; after a Stop this flag
        // silences it.
        const bool wasRunning = running_;
        Stop();
        if (wasRunning && onTimer) onTimer();
        return 0;
    }
    return CustomWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace pellmark::ui
