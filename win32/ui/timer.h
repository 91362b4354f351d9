// A one-shot timer: Start(ms) fires onTimer once, on the UI thread, unless
// Stop comes first. It is stopped before onTimer runs, so a handler that runs
// a long time or a modal loop never sees it fire again. A hidden
// message-only window carries it, with the object in its user data.
#pragma once

#include <functional>

#include "win32/ui/window.h"

namespace pellmark::ui {

class OneShotTimer : public CustomWindow {
public:
    OneShotTimer();
    ~OneShotTimer() override;

    void Start(unsigned milliseconds);
    void Stop();
    bool Running() const { return running_; }

    std::function<void()> onTimer;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool running_ = false;
};

}  // namespace pellmark::ui
