#include "engine/session/session.h"

namespace pellmark::session {

const char* PhaseName(Phase phase) {
    switch (phase) {
    case Phase::Expanding: return "Expanding";
    case Phase::Configured: return "Configured";
    case Phase::Choosing: return "Choosing";
    case Phase::Prepared: return "Prepared";
    case Phase::Installing: return "Installing";
    case Phase::RolledBack: return "RolledBack";
    case Phase::Installed: return "Installed";
    case Phase::Finishing: return "Finishing";
    case Phase::Reading: return "Reading";
    case Phase::Confirming: return "Confirming";
    case Phase::Removing: return "Removing";
    case Phase::Removed: return "Removed";
    case Phase::Done: return "Done";
    }
    return "?";
}

SessionResult RunSetupSession(const SetupSessionRequest&, SessionHost&, SessionObserver& observer, install::ActionLog&) {
    SessionResult result;
    result.phases.push_back(Phase::Done);
    observer.PhaseEntered(Phase::Done);
    return result;
}

SessionResult RunUninstallSession(const UninstallSessionRequest&, SessionHost&, SessionObserver& observer,
                                  install::ActionLog&) {
    SessionResult result;
    result.phases.push_back(Phase::Done);
    observer.PhaseEntered(Phase::Done);
    return result;
}

}  // namespace pellmark::session
