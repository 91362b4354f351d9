// Whether the run on this thread has been told to stop, for work deep below
// it that takes long in one piece (the copy of a file of a hundred
// megabytes): the run names the question while such work goes on, and the
// work asks it between its chunks. Stopped so, the work takes back what it
// began and throws OperationCancelled. That is no Exception: no layer in
// between takes it for a failure of its own; the run that set the probe
// catches it.
#pragma once

#include <functional>

namespace pellmark {

struct OperationCancelled {};

// The question for this thread while the object lives; probes nest, the
// innermost one is asked.
class ScopedCancelProbe {
public:
    explicit ScopedCancelProbe(std::function<bool()> stop);
    ~ScopedCancelProbe();
    ScopedCancelProbe(const ScopedCancelProbe&) = delete;
    ScopedCancelProbe& operator=(const ScopedCancelProbe&) = delete;

private:
    friend bool StopRequested();
    std::function<bool()> stop_;
    const ScopedCancelProbe* outer_;
};

// True when this thread's innermost probe says stop; false without a probe.
bool StopRequested();

}  // namespace pellmark
