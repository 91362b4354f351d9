// Observers that write a run's actions to a log while passing everything on,
// answers included, to the observer they wrap (the page that shows the run).
#pragma once

#include "engine/install/action_log.h"
#include "engine/install/install_run.h"
#include "engine/install/uninstall_run.h"

namespace pellmark::install {

class LoggingInstallObserver : public InstallObserver {
public:
    LoggingInstallObserver(InstallObserver& inner, ActionLog& log) : inner_(inner), log_(log) {}

    void PhaseText(const std::string& text) override { inner_.PhaseText(text); }
    void FileText(const std::string& text) override { inner_.FileText(text); }
    void ShortcutText(const std::string& text) override { inner_.ShortcutText(text); }
    void Progress(size_t position, size_t maximum) override { inner_.Progress(position, maximum); }
    void StepStarted(int step) override { inner_.StepStarted(step); }
    void Recorded(const JournalEntry& entry) override;
    void FileFailed(const FailedItem& item) override;
    bool CancelRequested() override;
    void Reached(std::string_view point) override { inner_.Reached(point); }

private:
    InstallObserver& inner_;
    ActionLog& log_;
    bool cancelLogged_ = false;
};

// What the run reports only at its end: the configuration lines it passed
// over, the error that ended it, and the outcome.
void LogInstallResult(ActionLog& log, const InstallResult& result);

class LoggingUninstallObserver : public UninstallObserver {
public:
    LoggingUninstallObserver(UninstallObserver& inner, ActionLog& log) : inner_(inner), log_(log) {}

    void StatusText(const std::string& text) override { inner_.StatusText(text); }
    void Progress(size_t position, size_t maximum) override { inner_.Progress(position, maximum); }
    void StepStarted(int step) override { inner_.StepStarted(step); }
    SystemFileAnswer AskSystemFile(const std::string& path) override;
    void Removed(RemovedKind kind, const std::string& what) override;
    void NotRemoved(const FailedItem& item) override;
    void Kept(const std::string& path) override;
    void LeftInPlace(const FailedItem& item) override;
    void Skipped(const std::string& key, const std::string& why) override;

private:
    UninstallObserver& inner_;
    ActionLog& log_;
};

void LogUninstallResult(ActionLog& log, const UninstallResult& result);

}  // namespace pellmark::install
