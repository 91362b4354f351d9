#include "win32/os/test_hold.h"

#include <windows.h>

namespace pellmark::win32 {

void HoldHereIfAsked(std::string_view point) {
    char wanted[128];
    const DWORD length = GetEnvironmentVariableA("PELLMARK_HOLD_AT", wanted, sizeof wanted);
    if (length == 0 || length >= sizeof wanted || std::string_view(wanted, length) != point) return;
    // Made before the run says it is held, so a go signalled at once is not lost.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, GoEventName(point).c_str());
    if (HANDLE held = CreateEventA(nullptr, TRUE, FALSE, HeldEventName(point).c_str())) SetEvent(held);
    if (go && WaitForSingleObject(go, INFINITE) == WAIT_OBJECT_0) {
        CloseHandle(go);
        return;
    }
    for (;;) Sleep(INFINITE);
}

}  // namespace pellmark::win32
