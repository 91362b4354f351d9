// A top-level window of a class whose name the caller gives ("TDisplayScreen",
// "TUNZIP"); its window text is its caption. A form runs the keyboard the way
// a dialog does (Tab, Enter, Esc, Alt+letter; see engine/ui/keyboard.h),
// may refuse or defer a close request, and answers the end of the session
// through a hook. Closing hides the form; the object that owns it destroys it
// later, never under a running handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/keyboard.h"
#include "win32/ui/container.h"

namespace pellmark::ui {

class Button;

enum class ModalResult { None, Ok, Cancel };

struct FormOptions {
    int clientWidth = 0;   // design pixels
    int clientHeight = 0;
    bool fullScreen = false;   // borderless over the whole screen, following display changes
    bool caption = true;       // title bar (when not full screen)
    bool systemMenu = true;    // close box and system menu on the title bar
    bool centred = true;
    HWND owner = nullptr;      // stays above its owner
};

class Form : public Container {
public:
    Form(const std::string& className, const std::string& caption, const FormOptions& options = {});

    void Show();
    void Hide();
    // Asks onCloseQuery; when it agrees, hides the form, runs onClose and ends
    // its modal loop (or the application, for the main form). When it
    // refuses, the request is remembered (CloseRequested) for the running
    // work to honour once it can stop, by calling Close again.
    void Close();
    bool Closed() const { return closed_; }
    bool CloseRequested() const { return closeRequested_; }

    // Shows the form modally; returns when it is closed or EndModal is called.
    ModalResult ShowModal();
    void EndModal(ModalResult result);
    ModalResult Result() const { return result_; }

    int ClientWidthPixels() const;
    int ClientHeightPixels() const;

    // Enter presses the first of these that is shown and enabled (unless the
    // focus is on another push button); Esc the first shown Cancel button.
    void AddDefaultButton(Button& button);
    void AddCancelButton(Button& button);

    // Keyboard messages for any window of this form; true when consumed.
    bool HandleKey(const MSG& message);
    // The form whose top-level window is `root`, or nullptr.
    static Form* FromRoot(HWND root);
    // Gives the focus a visible, enabled tab stop of the form that holds
    // `inside` when no such control has it (a hidden control's focus falls
    // back to its container): the default button, else the first tab stop.
    static void EnsureFocusIn(HWND inside);

    std::function<bool()> onCloseQuery;       // false: stay open for now
    std::function<void()> onClose;
    std::function<bool()> onQueryEndSession;  // false refuses to let the session end
    std::function<void()> onShow;
    std::function<void()> onResize;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class Application;
    bool RunKeyCommand(KeyCommand command, char mnemonic);
    Button* FirstShown(const std::vector<Button*>& buttons) const;
    void FitScreen(int width, int height);

    std::vector<Button*> defaultButtons_;
    std::vector<Button*> cancelButtons_;
    HWND savedFocus_ = nullptr;
    bool fullScreen_ = false;
    bool closed_ = false;
    bool closeRequested_ = false;
    bool modal_ = false;
    ModalResult result_ = ModalResult::None;
};

}  // namespace pellmark::ui
