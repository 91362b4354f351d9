// Holding a run at a named point, for the tests that kill setup.exe there
// from outside and then check that the next run clears up after it. With
// PELLMARK_HOLD_AT=<point> in its environment, a run that reaches that point
// signals the named event "pellmark-held-<point>" and waits there until the
// event "pellmark-go-<point>" is signalled; the test, waiting on the first,
// then ends the process or does what it must before the run goes on.
// Without the variable (every real run) nothing happens. Holding can only
// make a run of one's own hang, which its starter can do anyway.
#pragma once

#include <string>
#include <string_view>

namespace pellmark::win32 {

void HoldHereIfAsked(std::string_view point);

// The event's name for a point: what a test opens to wait for the run.
inline std::string HeldEventName(std::string_view point) { return "pellmark-held-" + std::string(point); }
// The event that lets a held run go on.
inline std::string GoEventName(std::string_view point) { return "pellmark-go-" + std::string(point); }

}  // namespace pellmark::win32
