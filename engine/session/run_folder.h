// The folder an install run keeps on disk while it changes the machine: its
// journal (every change announced before it is made), the copies of what it
// replaces, and a marker naming its process. It outlives a run that is
// killed or whose undo stays incomplete, so the next run can finish the
// undo; a run that ends normally removes it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/install/journal_file.h"

namespace pellmark::session {

// The restore list's file name in a run folder that is kept.
inline constexpr const char* kRestoreListName = "restore.txt";

class RunFolder : public install::JournalSink {
public:
    // The folder, ending with "\".
    virtual std::string Path() const = 0;
    // One line of the journal file, written through to the system when this
    // returns (a killed process loses none); with toDisk also flushed to the
    // disk, with every line before it (a power cut loses none). Throws
    // pellmark::Exception when it cannot be written.
    virtual void AppendLine(const std::string& line, bool toDisk) = 0;
    // A change whose undo puts something back is on the disk before it is
    // made, so no power cut loses what it replaces. One that only creates
    // (most files) is not flushed on its own: lost, it leaves something new
    // behind, never something old gone.
    void Append(const install::JournalEntry& entry) override {
        AppendLine(install::JournalRecordLine(entry), install::UndoPutsSomethingBack(entry));
    }
    void Retract() override { AppendLine(install::JournalRetractLine(), false); }
    // Where the run's copies go: a folder below Path(), ending with "\".
    std::string BackupFolder() const { return Path() + "backups\\"; }
    // Keeps the folder for a later undo: its journal replaced by text (what
    // is still to be undone) and the restore list beside it. Throws
    // pellmark::Exception when it cannot be written.
    virtual void Keep(const std::string& journalText, const std::string& restoreList) = 0;
    // The folder with everything in it, its registration and the empty
    // folders above it that hold runs: the machine as before the run.
    virtual void Remove() = 0;
};

// A run folder left by a run whose process has ended, and its journal as
// read from it (nullopt when it cannot be read).
struct EndedRun {
    std::unique_ptr<RunFolder> folder;
    std::optional<std::string> journalText;
};

}  // namespace pellmark::session
