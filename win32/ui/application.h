// The application object: the one message loop of the UI thread, "process
// pending messages" for long work inside handlers, modal loops for forms, and
// the quit flag. Keyboard messages for our forms go through the form's
// dialog-style key handling before they are translated and dispatched.
#pragma once

#include <windows.h>

#include <string>

#include "win32/ui/form.h"

namespace pellmark::ui {

class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application of this process; only while an Application object lives.
    static Application& Current();
    static bool Exists();

    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }

    // Shows the main form and runs the message loop until Terminate, WM_QUIT
    // or the main form closes. Returns the exit code.
    int Run(Form& mainForm);
    // Dispatches every message waiting now and returns (long work calls it to
    // keep its windows painted and answering).
    void ProcessMessages();
    // Sets the quit flag and ends every loop as soon as it looks at it.
    void Terminate(int exitCode = 0);
    bool Terminated() const { return terminated_; }
    int ExitCode() const { return exitCode_; }

    ModalResult RunModal(Form& form);
    Form* MainForm() const { return mainForm_; }

private:
    // Handles one message: the form's keys first, then translate and dispatch.
    void Dispatch(MSG& message);
    void Quit(int exitCode);

    std::string title_;
    Form* mainForm_ = nullptr;
    bool terminated_ = false;
    int exitCode_ = 0;
};

}  // namespace pellmark::ui
