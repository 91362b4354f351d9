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
      progress_(calls_,
                [this](const std::pair<int, int>& now) {
                    bar_.SetRange(0, now.second);
                    bar_.SetPosition(now.first);
                }),
      request_(std::move(request)) {
    bar_.SetRange(0, 100);
    // A close request while the expansion runs waits until it has ended.
    form_.onCloseQuery = [this] { return !running_; };
    form_.onShow = [this] { timer_.Start(kStartDelayMs); };
    timer_.onTimer = [this] { Expand(); };
}

ExpansionBox::~ExpansionBox() {
    if (worker_.joinable()) worker_.join();
}

bool ExpansionBox::Run() {
    form_.ShowModal();
    if (error_) std::rethrow_exception(error_);
    return failed_;
}

void ExpansionBox::Expand() {
    running_ = true;
    progress_.Update([](std::pair<int, int>& now) { now = {0, 100}; });
    worker_ = std::thread([this] {
        BootstrapResult result;
        std::exception_ptr error;
        try {
            result = RunBootstrapExpansion(request_, *this);
        } catch (...) {
            error = std::current_exception();
        }
        calls_.Post([this, result, error] { Expanded(result, error); });
    });
}

void ExpansionBox::Expanded(const BootstrapResult& result, std::exception_ptr error) {
    worker_.join();
    progress_.Flush();
    result_ = result;
    error_ = error;
    failed_ = error || result_.ExpandFailed;
    running_ = false;
    form_.Close();
}

void ExpansionBox::ShowMessage(const std::string& text) {
    calls_.Call([&] { ui::ShowMessage(text); });
}

MountReply ExpansionBox::ConfirmMount(const std::string& message) {
    return calls_.Call([&] {
        return ui::MessageDialog(message, ui::Application::Current().Title(), MB_OKCANCEL | MB_ICONWARNING) == IDOK
                   ? MountReply::Ok
                   : MountReply::Cancel;
    });
}

void ExpansionBox::SetProgress(int position, int max) {
    progress_.Update([&](std::pair<int, int>& now) { now = {position, max}; });
}

}  // namespace pellmark::setupexe
