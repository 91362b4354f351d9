#include "setup/expansion_box.h"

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

ExpansionBox::ExpansionBox(HWND owner, ui::UiCalls& calls)
    : form_(kBoxClass, kBoxCaption, BoxOptions(owner)),
      text_(form_, kBoxText, 16, 8, 313, 33),
      bar_(form_, 16, 48, 313, 17),
      progress_(calls, [this](const std::pair<int, int>& now) {
          bar_.SetRange(0, now.second);
          bar_.SetPosition(now.first);
      }) {
    bar_.SetRange(0, 100);
    // A close request while the expansion runs waits until it has ended.
    form_.onCloseQuery = [this] { return !running_; };
    form_.onShow = [this] { timer_.Start(kStartDelayMs); };
    timer_.onTimer = [this] {
        if (started_) started_();
    };
}

void ExpansionBox::Run(std::function<void()> started) {
    started_ = std::move(started);
    running_ = true;
    form_.ShowModal();
}

void ExpansionBox::Finish() {
    timer_.Stop();
    progress_.Flush();
    running_ = false;
    form_.Close();
}

void ExpansionBox::SetProgress(int position, int max) {
    progress_.Update([&](std::pair<int, int>& now) { now = {position, max}; });
}

}  // namespace pellmark::setupexe
