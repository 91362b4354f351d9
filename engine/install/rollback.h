// Undoing an installation run: what its journal records is taken back,
// newest first, so the machine is as it was before the run.
#pragma once

#include <vector>

#include "engine/install/install_machine.h"
#include "engine/install/install_run.h"
#include "engine/install/journal.h"

namespace pellmark::install {

struct RollbackResult {
    std::vector<FailedItem> notUndone;  // changes that could not be taken back, and why
    // The journal's entries (by index) whose undo the machine refused (a
    // file held open, a full disk): a later try may still take them back.
    // The rest of notUndone can never be (nothing of the earlier state kept).
    std::vector<size_t> retry;
    bool Complete() const { return notUndone.empty(); }
};

// The entries of journal a later undo still has to take back, in the
// journal's order.
Journal StillToUndo(const Journal& journal, const RollbackResult& result);

// Takes back every change of the journal, newest first: written files
// removed or restored from their backups, shortcuts removed, INI and
// registry values set back or deleted, created keys and folders removed
// when empty. The observer hears the progress. Never throws for the
// machine's failures.
RollbackResult RollBackInstallation(const Journal& journal, InstallMachine& machine, InstallObserver& observer);

}  // namespace pellmark::install
