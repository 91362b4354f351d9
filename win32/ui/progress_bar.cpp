#include "win32/ui/progress_bar.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

namespace pellmark::ui {

ProgressBar::ProgressBar(Window& parent, int left, int top, int width, int height) {
    CreateControl(PROGRESS_CLASSA, "", WS_VISIBLE, 0, parent, left, top, width, height);
    SetRange(0, 100);
}

void ProgressBar::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(minimum_), maximum_);
    SetPosition(position_);
}

void ProgressBar::SetPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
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
