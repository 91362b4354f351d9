#include "engine/install/rollback.h"

namespace pellmark::install {

RollbackResult RollBackInstallation(const Journal& journal, InstallMachine& machine, InstallObserver& observer) {
    RollbackResult result;
    for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry)
        result.notUndone.push_back({entry->path, "not undone"});
    return result;
}

}  // namespace pellmark::install
