// Bounded waiting for the end-to-end driver: every wait polls with short
// sleeps and gives up after its timeout with a message naming what it awaited,
// so a scenario fails instead of hanging.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace pellmark::e2e {

using Milliseconds = std::chrono::milliseconds;

// Long enough for a slow, loaded machine (a wait that succeeds returns at
// once); short enough that a failure is quick.
inline constexpr Milliseconds kDefaultTimeout{10000};
// For a program's first window: starting a GUI program under Wine, the first
// one in a fresh prefix above all, takes seconds more.
inline constexpr Milliseconds kStartTimeout{30000};
inline constexpr DWORD kPollMs = 10;

// Everything the driver cannot do (a window that never came, a control that is
// missing, a call into the target that failed) is reported by this exception.
class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void ThrowTimeout(const std::string& what, Milliseconds timeout) {
    throw DriverError("timed out after " + std::to_string(timeout.count()) + " ms waiting for " + what);
}

// Calls probe() until it returns a value (a non-empty optional, or a
// non-null pointer/handle) and returns that value; throws DriverError naming
// `what` when the timeout passes first.
template <class Probe>
auto WaitFor(const std::string& what, Milliseconds timeout, Probe probe) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    for (;;) {
        auto found = probe();
        if (found) return found;
        if (GetTickCount64() >= deadline) ThrowTimeout(what, timeout);
        Sleep(kPollMs);
    }
}

// Waits until ready() is true.
template <class Ready>
void WaitUntil(const std::string& what, Milliseconds timeout, Ready ready) {
    WaitFor(what, timeout, [&] { return ready(); });
}

}  // namespace pellmark::e2e
