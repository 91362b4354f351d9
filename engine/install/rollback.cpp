#include "engine/install/rollback.h"

#include <algorithm>
#include <exception>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "engine/install/ini_reg_entry.h"

namespace pellmark::install {

namespace {

using Kind = JournalEntry::Kind;

std::string RegistryKeyText(const JournalEntry& entry) {
    return std::string(RegistryRootName(entry.root)) + "\\" + entry.path;
}

// What a change that could not be taken back is listed as.
std::string ChangedItem(const JournalEntry& entry) {
    switch (entry.kind) {
        case Kind::IniValueWritten: return entry.path + " [" + entry.section + "] " + entry.name;
        case Kind::RegistryKeyCreated: return RegistryKeyText(entry);
        case Kind::RegistryValueWritten: return RegistryKeyText(entry) + " " + entry.name;
        case Kind::FileReplacedAtRestart: return entry.staged;
        default: return entry.path;
    }
}

// The short name the page shows while a change is taken back.
std::string ShownName(const JournalEntry& entry) {
    switch (entry.kind) {
        case Kind::IniValueWritten:
        case Kind::RegistryValueWritten: return entry.name;
        case Kind::RegistryKeyCreated: {
            const size_t last = entry.path.find_last_of('\\');
            return last == std::string::npos ? entry.path : entry.path.substr(last + 1);
        }
        default: return FileNameOf(StripTrailingBackslash(entry.path));
    }
}

// Each Undo... takes one change back: nullopt when done, else why not.
// What the machine cannot do throws (and is listed by UndoChange).

// A file the run wrote: its earlier bytes back, or the file gone when there
// was none. An earlier file without a kept copy is left alone.
std::optional<std::string> UndoFileWrite(const JournalEntry& entry, InstallMachine& machine) {
    // A run killed while it replaced the file leaves the new one beside it.
    machine.RemoveFile(ReplacementPathOf(entry.path));
    if (!entry.backup.empty()) {
        machine.CopyFileOver(entry.backup, entry.path);
        return std::nullopt;
    }
    if (entry.existedBefore) return "no copy of the earlier file was kept";
    machine.RemoveFile(entry.path);
    return std::nullopt;
}

// An INI value: the whole file back when its first state was kept, else the
// earlier value set again or the value deleted; a file the run created goes
// once nothing is left in it.
std::optional<std::string> UndoIniWrite(const JournalEntry& entry, InstallMachine& machine) {
    if (!entry.backup.empty()) {
        machine.CopyFileOver(entry.backup, entry.path);
        return std::nullopt;
    }
    if (entry.before)
        machine.WriteIniValue(entry.path, entry.section, entry.name, *entry.before);
    else
        machine.DeleteIniValue(entry.path, entry.section, entry.name);
    if (!entry.existedBefore && machine.IniFileIsEmpty(entry.path)) machine.RemoveFile(entry.path);
    return std::nullopt;
}

std::optional<std::string> UndoRegistryWrite(const JournalEntry& entry, InstallMachine& machine) {
    if (entry.registryBefore) {
        machine.WriteRegistryData(entry.root, entry.path, entry.name, *entry.registryBefore);
        return std::nullopt;
    }
    if (entry.existedBefore) return "its earlier value was not kept";
    machine.DeleteRegistryValue(entry.root, entry.path, entry.name);
    return std::nullopt;
}

// A file in use: the move arranged for the restart is called off and the
// new file beside it goes (so a move that stays finds nothing to put over
// it), each tried even when the other fails. The file in use was never
// touched and stays as it is.
std::optional<std::string> UndoReplaceAtRestart(const JournalEntry& entry, InstallMachine& machine) {
    const auto notCalledOff = FailureOf([&] { machine.CancelReplaceAtRestart(entry.staged, entry.path); });
    const auto notRemoved = FailureOf([&] { machine.RemoveFile(entry.staged); });
    return notCalledOff ? notCalledOff : notRemoved;
}

std::optional<std::string> Undo(const JournalEntry& entry, InstallMachine& machine) {
    switch (entry.kind) {
        case Kind::FolderCreated:
            machine.RemoveEmptyFolder(entry.path);
            return std::nullopt;
        case Kind::FileWritten:
        case Kind::ShortcutWritten: return UndoFileWrite(entry, machine);
        case Kind::FileReplacedAtRestart: return UndoReplaceAtRestart(entry, machine);
        case Kind::IniValueWritten: return UndoIniWrite(entry, machine);
        case Kind::RegistryKeyCreated:
            machine.DeleteEmptyRegistryKey(entry.root, entry.path);
            return std::nullopt;
        case Kind::RegistryValueWritten: return UndoRegistryWrite(entry, machine);
        // A work-folder copy: the work folder goes as a whole afterwards.
        case Kind::FileRemoved: return std::nullopt;
    }
    return std::nullopt;
}

struct UndoFailure {
    FailedItem item;
    bool mayRetry = false;  // the machine refused; nothing says it always will
};

std::optional<UndoFailure> UndoChange(const JournalEntry& entry, InstallMachine& machine) {
    try {
        if (auto reason = Undo(entry, machine)) return UndoFailure{{ChangedItem(entry), *reason}, false};
        return std::nullopt;
    } catch (const std::exception& error) {
        return UndoFailure{{ChangedItem(entry), CauseText(error)}, true};
    }
}

}  // namespace

RollbackResult RollBackInstallation(const Journal& journal, InstallMachine& machine, InstallObserver& observer) {
    RollbackResult result;
    observer.PhaseText("Undoing the installation");
    observer.Progress(0, journal.size());
    size_t done = 0;
    for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry) {
        observer.FileText("Undoing : " + ShownName(*entry));
        if (auto failure = UndoChange(*entry, machine)) {
            result.notUndone.push_back(std::move(failure->item));
            if (failure->mayRetry) result.retry.push_back(static_cast<size_t>(journal.rend() - entry) - 1);
        }
        observer.Progress(++done, journal.size());
    }
    return result;
}

Journal StillToUndo(const Journal& journal, const RollbackResult& result) {
    std::vector<size_t> indices = result.retry;
    std::sort(indices.begin(), indices.end());
    Journal still;
    for (const size_t index : indices)
        if (index < journal.size()) still.push_back(journal[index]);
    return still;
}

}  // namespace pellmark::install
