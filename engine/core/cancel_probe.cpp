/*
 * Keeps a per-thread chain of stop questions: each probe saves the one before it and restores it
 * when destroyed, so probes must end in reverse order.
 */
#include "engine/core/cancel_probe.h"

#include <utility>

namespace pellmark {
namespace {

thread_local const ScopedCancelProbe* current = nullptr;

}  // namespace

ScopedCancelProbe::ScopedCancelProbe(std::function<bool()> stop) : stop_(std::move(stop)), outer_(current) {
    current = this;
}

ScopedCancelProbe::~ScopedCancelProbe() { current = outer_; }

bool StopRequested() { return current && current->stop_ && current->stop_(); }

}  // namespace pellmark
