/*
 * Each logging override has a helper turn the event into text, writes that to the log and then
 * calls the wrapped observer. Questions run the other way round: the wrapped observer is asked
 * first, since its answer is what gets logged. The two free functions write the result texts of a
 * finished run. The observers hold references only, so the wrapped observer and the log must
 * outlive them.
 */
#include "engine/install/logging_observers.h"

#include "engine/install/action_texts.h"

namespace pellmark::install {

// Logged before it is passed on, so the line is written even if the wrapped observer throws.
void LoggingInstallObserver::Recorded(const JournalEntry& entry) {
    log_.Write(JournalEntryText(entry));
    inner_.Recorded(entry);
}

void LoggingInstallObserver::FileFailed(const FailedItem& item) {
    log_.Write(FailedFileText(item));
    inner_.FileFailed(item);
}

// Asked between all changes: only the first yes is worth a line.
bool LoggingInstallObserver::CancelRequested() {
    const bool cancel = inner_.CancelRequested();
    // The flag limits the log only; the caller gets the current answer each time. Answers of no,
    // yes, yes write one line.
    if (cancel && !cancelLogged_) {
        log_.Write("The user cancelled the installation");
        cancelLogged_ = true;
    }
    return cancel;
}

void LogInstallResult(ActionLog& log, const InstallResult& result) {
    for (const std::string& text : InstallResultTexts(result)) log.Write(text);
}

SystemFileAnswer LoggingUninstallObserver::AskSystemFile(const std::string& path) {
    const SystemFileAnswer answer = inner_.AskSystemFile(path);
    log_.Write(SystemFileAnswerText(path, answer));
    return answer;
}

void LoggingUninstallObserver::Removed(RemovedKind kind, const std::string& what) {
    log_.Write(RemovedText(kind, what));
    inner_.Removed(kind, what);
}

void LoggingUninstallObserver::NotRemoved(const FailedItem& item) {
    log_.Write(NotRemovedText(item));
    inner_.NotRemoved(item);
}

void LoggingUninstallObserver::Kept(const std::string& path) {
    log_.Write(KeptText(path));
    inner_.Kept(path);
}

void LoggingUninstallObserver::LeftInPlace(const FailedItem& item) {
    log_.Write(LeftInPlaceText(item));
    inner_.LeftInPlace(item);
}

void LoggingUninstallObserver::Skipped(const std::string& key, const std::string& why) {
    log_.Write(SkippedKeyText(key, why));
    inner_.Skipped(key, why);
}

void LogUninstallResult(ActionLog& log, const UninstallResult& result) {
    for (const std::string& text : UninstallResultTexts(result)) log.Write(text);
}

}  // namespace pellmark::install
