#include "win32/ui/progress_bar.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

namespace pellmark::ui {

ProgressBar::ProgressBar(Window& parent, int left, int top, int width, int height) {
    CreateControl(PROGRESS_CLASSA, "", WS_VISIBLE, 0, parent, left, top, width, height);
    SetRange(0, 100);
}

// Only changes go to the control: each one repaints it, and progress comes
// far more often than it changes.
void ProgressBar::SetRange(int minimum, int maximum) {
    maximum = std::max(minimum, maximum);
    if (rangeSent_ && minimum == minimum_ && maximum == maximum_) return;
    rangeSent_ = true;
    minimum_ = minimum;
    maximum_ = maximum;
    SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(minimum_), maximum_);
    // The control keeps its position within the new range itself.
    position_ = std::clamp(position_, minimum_, maximum_);
}

void ProgressBar::SetPosition(int position) {
    position = std::clamp(position, minimum_, maximum_);
    if (position == position_) return;
    position_ = position;
    SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void ProgressBar::ShowCount(size_t position, size_t maximum) {
    const auto clamp = [](size_t value) { return static_cast<int>(std::min<size_t>(value, INT_MAX)); };
    SetRange(0, clamp(maximum));
    SetPosition(clamp(position));
}

void ProgressBar::StepBy(int delta) {
    // Widened so that a huge step cannot overflow before the clamp.
    const long long target = static_cast<long long>(position_) + delta;
    SetPosition(static_cast<int>(std::clamp<long long>(target, minimum_, maximum_)));
}

}  // namespace pellmark::ui
