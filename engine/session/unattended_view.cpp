#include "engine/session/unattended_view.h"

namespace pellmark::session {

std::optional<InstallChoices> UnattendedView::ChooseInstallation(const ChoiceQuestion& question) {
    return InstallChoices{switches_.destination.value_or(question.folder), question.shortcuts};
}

FinishAnswer UnattendedView::ChooseFinish(const FinishQuestion& question) {
    FinishAnswer answer;
    answer.launch = switches_.launch;
    answer.restart = question.restartNeeded && question.offersRestart && !switches_.noRestart;
    return answer;
}

}  // namespace pellmark::session
