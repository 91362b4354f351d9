#include "win32/ui/ui_calls.h"

#include <memory>

namespace pellmark::ui {
namespace {

constexpr char kCallsClass[] = "PellmarkUiCalls";
constexpr UINT kRunCall = WM_APP + 1;  // lParam: a std::function<void()> the window owns

}  // namespace

UiCalls::UiCalls() : uiThread_(GetCurrentThreadId()) {
    EnsureClass(kCallsClass, 0);
    Create(kCallsClass, "", 0, 0, HWND_MESSAGE, RECT{0, 0, 0, 0});
}

UiCalls::~UiCalls() {
    // Calls still queued are dropped unrun: nobody waits for them any more.
    MSG message;
    while (hwnd_ && PeekMessageA(&message, hwnd_, kRunCall, kRunCall, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(message.lParam);
}

bool UiCalls::OnUiThread() const { return GetCurrentThreadId() == uiThread_; }

bool UiCalls::Post(std::function<void()> call) {
    auto owned = std::make_unique<std::function<void()>>(std::move(call));
    if (!hwnd_ || !PostMessageA(hwnd_, kRunCall, 0, reinterpret_cast<LPARAM>(owned.get()))) return false;
    owned.release();  // the window's now
    return true;
}

LRESULT UiCalls::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunCall) {
        std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
        (*call)();
        return 0;
    }
    return CustomWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace pellmark::ui
