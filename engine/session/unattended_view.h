// The view of a run nobody attends (/S): no window and no box; every
// question answered with the configured default. A disk that is not there
// fails the run (GiveUp, no cancel: nobody was asked); the destination is
// /D= or the proposed folder, with the shortcuts' defaults; a refusal ends
// the run; a file that cannot be installed ends it and it is undone; a system
// file is removed as with "All"; the Finished page's choice is /LAUNCH, and a
// restart when a file waits for one, the product offers it and /NORESTART
// is absent.
#pragma once

#include "engine/session/session.h"
#include "engine/setup/run_switches.h"

namespace pellmark::session {

class UnattendedView : public SessionObserver {
public:
    explicit UnattendedView(setup::RunSwitches switches) : switches_(std::move(switches)) {}

    std::optional<InstallChoices> ChooseInstallation(const ChoiceQuestion& question) override;
    FinishAnswer ChooseFinish(const FinishQuestion& question) override;
    bool ConfirmRemoval(const UninstallInfo&) override { return true; }

private:
    setup::RunSwitches switches_;
};

}  // namespace pellmark::session
