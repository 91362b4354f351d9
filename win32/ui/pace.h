// Paces the repaints of long work: a run that reports progress per file or
// per buffer reports far more often than a screen can show, and each
// message round and repaint costs more than the work it reports.
#pragma once

#include <windows.h>

namespace pellmark::ui {

class Pace {
public:
    explicit Pace(ULONGLONG intervalMs = 40) : interval_(intervalMs) {}

    // True at the first call and then at most once per interval.
    bool Due() {
        const ULONGLONG now = GetTickCount64();
        if (started_ && now - last_ < interval_) return false;
        started_ = true;
        last_ = now;
        return true;
    }

    // Milliseconds until Due would say yes; 0 when it would now.
    ULONGLONG Remaining() const {
        const ULONGLONG now = GetTickCount64();
        return started_ && now - last_ < interval_ ? interval_ - (now - last_) : 0;
    }

private:
    ULONGLONG interval_;
    ULONGLONG last_ = 0;
    bool started_ = false;
};

}  // namespace pellmark::ui
