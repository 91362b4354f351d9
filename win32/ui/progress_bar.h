// A "msctls_progress32" bar whose position stays within its range: steps
// past the end leave it full.
#pragma once

#include <cstddef>

#include "win32/ui/window.h"

namespace pellmark::ui {

class ProgressBar : public Window {
public:
    ProgressBar(Window& parent, int left, int top, int width, int height);

    void SetRange(int minimum, int maximum);
    void SetPosition(int position);
    void StepBy(int delta);
    // Range 0..maximum and the position, for counts that may exceed an int.
    void ShowCount(size_t position, size_t maximum);
    int Position() const { return position_; }
    int Maximum() const { return maximum_; }

private:
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    bool rangeSent_ = false;
};

}  // namespace pellmark::ui
