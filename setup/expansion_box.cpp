/*
 * Runs the bootstrap expansion from inside a modal window. Run shows the form, its onShow starts a
 * one-shot timer, and the timer calls Expand, which passes this object to the expansion as its
 * interface, keeps the result and closes the form so that Run can return. Progress is stored by
 * SetProgress and drawn later by ProcessMessages.
 */
#include "setup/expansion_box.h"

#include "win32/ui/application.h"
#include "win32/ui/dialogs.h"

namespace pellmark::setupexe {
namespace {

constexpr char kBoxClass[] = "TUNZIP";
constexpr char kBoxCaption[] = "PLM2000 - Setup";
constexpr char kBoxText[] = "Pellmark is De-Compressing files needed to Setup the Wizard. Please Standby.";
constexpr unsigned kStartDelayMs = 1000;

ui::FormOptions BoxOptions(HWND owner) {
    ui::FormOptions options;
    options.clientWidth = 339;
    options.clientHeight = 71;
    options.systemMenu = false;
    options.owner = owner;
    return options;
}

}  // namespace

ExpansionBox::ExpansionBox(HWND owner, BootstrapRequest request)
    : form_(kBoxClass, kBoxCaption, BoxOptions(owner)),
      text_(form_, kBoxText, 16, 8, 313, 33),
      bar_(form_, 16, 48, 313, 17),
      request_(std::move(request)) {
    bar_.SetRange(0, 100);
    // A close request while the expansion runs waits until it has ended.
    form_.onCloseQuery = [this] { return !running_; };
    form_.onShow = [this] { timer_.Start(kStartDelayMs); };
    timer_.onTimer = [this] { Expand(); };
}

// failed_ starts as true and only Expand changes it, so a box closed before the timer has fired
// counts as a failure.
bool ExpansionBox::Run() {
    form_.ShowModal();
    return failed_;
}

void ExpansionBox::Expand() {
    running_ = true;
    ProcessMessages();
    result_ = RunBootstrapExpansion(request_, *this);
    failed_ = result_.ExpandFailed;
    running_ = false;
    // running_ has to be false by now, or onCloseQuery would refuse this Close and Run would not
    // return.
    form_.Close();
}

void ExpansionBox::ShowMessage(const std::string& text) { ui::ShowMessage(text); }

MountReply ExpansionBox::ConfirmMount(const std::string& message) {
    return ui::MessageDialog(message, ui::Application::Current().Title(), MB_OKCANCEL | MB_ICONWARNING) == IDOK ? MountReply::Ok
                                                                                        : MountReply::Cancel;
}

void ExpansionBox::SetProgress(int position, int max) {
    position_ = position;
    max_ = max;
}

// Called per member and per buffer read: the bar and the messages are seen
// to a few times a second, not thousands.
void ExpansionBox::ProcessMessages() {
    if (!pace_.Due()) return;
    // The range goes before the position because max_ may have changed since the last draw.
    bar_.SetRange(0, max_);
    bar_.SetPosition(position_);
    if (ui::Application::Exists()) ui::Application::Current().ProcessMessages();
}

}  // namespace pellmark::setupexe
