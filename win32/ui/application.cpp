/*
 * Runs the UI thread's main loop, its modal loops and the draining of waiting messages, all
 * through one dispatch step that offers keys to the form first. The loops share the quit flag and
 * exit code: whichever takes WM_QUIT off the queue records it there, so the outer loops end as
 * well. A modal run also disables the thread's other windows until its loop is over.
 */
#include "win32/ui/application.h"

#include <commctrl.h>

#include <vector>

namespace pellmark::ui {
namespace {

// Current() dereferences this without a check, so callers that may run outside an Application's
// lifetime must ask Exists() first.
Application* current = nullptr;

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_CHAR || message == WM_SYSCHAR;
}

// The enabled, visible top-level windows of this thread, disabled while a
// modal form runs and enabled again afterwards.
class DisabledThreadWindows {
public:
    explicit DisabledThreadWindows(HWND except) : except_(except) {
        EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(this));
        // Only windows that were enabled are in the list. A nested modal form therefore skips
        // those its outer form disabled, and does not enable them when it ends.
        for (HWND window : windows_) EnableWindow(window, FALSE);
    }
    ~DisabledThreadWindows() {
        // A window may have been destroyed while the modal form ran.
        for (HWND window : windows_)
            if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    DisabledThreadWindows(const DisabledThreadWindows&) = delete;
    DisabledThreadWindows& operator=(const DisabledThreadWindows&) = delete;

private:
    static BOOL CALLBACK Collect(HWND window, LPARAM data) {
        auto* self = reinterpret_cast<DisabledThreadWindows*>(data);
        if (window != self->except_ && IsWindowVisible(window) && IsWindowEnabled(window))
            self->windows_.push_back(window);
        return TRUE;
    }

    HWND except_;
    std::vector<HWND> windows_;
};

}  // namespace

Application::Application() {
    current = this;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

Application::~Application() {
    if (current == this) current = nullptr;
}

Application& Application::Current() { return *current; }

bool Application::Exists() { return current != nullptr; }

void Application::Dispatch(MSG& message) {
    if (IsKeyMessage(message.message)) {
        // Key messages go to the focused control, so the form is looked up from its top-level
        // window. A key the form handles is not translated and yields no character message.
        if (Form* form = Form::FromRoot(GetAncestor(message.hwnd, GA_ROOT)); form && form->HandleKey(message))
            return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

void Application::Quit(int exitCode) {
    terminated_ = true;
    exitCode_ = exitCode;
}

int Application::Run(Form& mainForm) {
    mainForm_ = &mainForm;
    if (!terminated_) mainForm.Show();
    MSG message;
    while (!terminated_ && !mainForm.Closed()) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        // 0 means WM_QUIT and brings its exit code; -1 is a failure and keeps the code already
        // set.
        if (got == 0 || got == -1) {
            Quit(got == 0 ? static_cast<int>(message.wParam) : exitCode_);
            break;
        }
        Dispatch(message);
    }
    mainForm_ = nullptr;
    return exitCode_;
}

void Application::ProcessMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PM_REMOVE has consumed the message, so without the flag the calling loop would go on
            // waiting.
            Quit(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

void Application::Terminate(int exitCode) {
    Quit(exitCode);
    // The flag stops loops that test it; the posted message wakes one blocked in GetMessageA.
    PostQuitMessage(exitCode);
}

ModalResult Application::RunModal(Form& form) {
    form.modal_ = true;
    // A result left from an earlier run would end the loop at once.
    form.result_ = ModalResult::None;
    HWND previouslyActive = GetActiveWindow();
    {
        DisabledThreadWindows others(form.Handle());
        form.Show();
        MSG message;
        while (!terminated_ && !form.Closed() && form.result_ == ModalResult::None) {
            const BOOL got = GetMessageA(&message, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                Quit(got == 0 ? static_cast<int>(message.wParam) : exitCode_);
                break;
            }
            Dispatch(message);
        }
    }
    // The other windows are enabled again before the form goes, so the
    // activation returns to them rather than to another program.
    if (previouslyActive && IsWindow(previouslyActive)) SetActiveWindow(previouslyActive);
    form.Hide();
    form.modal_ = false;
    // The form was closed or the application is quitting without a choice; callers get Cancel, not
    // None.
    if (form.result_ == ModalResult::None) form.result_ = ModalResult::Cancel;
    return form.result_;
}

}  // namespace pellmark::ui
