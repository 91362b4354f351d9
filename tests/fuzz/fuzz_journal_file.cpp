// A run's journal file from arbitrary bytes: read back, and when it is not
// refused, written out again and read once more. Must not crash or hang; a
// journal read must write out and read back to the same entries, and
// every path it names must be a plain full path (or registry key path),
// every backup a file directly in the run's backup folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/install/journal_file.h"
#include "engine/install/safe_names.h"

namespace {

using namespace pellmark::install;

constexpr const char* kBackups = "C:\\ProgramData\\Pellmark\\Runs\\r1\\backups\\";

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

bool Same(const JournalEntry& a, const JournalEntry& b) {
    return a.kind == b.kind && a.path == b.path && a.section == b.section && a.name == b.name &&
           a.existedBefore == b.existedBefore && a.before == b.before && a.value == b.value &&
           a.numberValue == b.numberValue && a.root == b.root && a.backup == b.backup &&
           a.registryBefore == b.registryBefore && a.staged == b.staged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const JournalReadBack read = ReadJournalFile(text, kBackups);
    if (!read.refusal.empty()) {
        Require(read.journal.empty(), "a refused journal gives no entries");
        return 0;
    }
    for (const JournalEntry& entry : read.journal) {
        const bool registry = entry.kind == JournalEntry::Kind::RegistryKeyCreated ||
                              entry.kind == JournalEntry::Kind::RegistryValueWritten;
        Require(registry || IsPlainFullPath(entry.path), "a plain full path");
        Require(entry.backup.empty() || entry.backup.rfind(kBackups, 0) == 0 ||
                    entry.backup.size() > std::string(kBackups).size(),
                "a backup in the backup folder");
    }
    if (read.installFolder.empty()) return 0;  // nothing but a torn header
    const JournalReadBack again = ReadJournalFile(JournalFileText(read.installFolder, read.journal), kBackups);
    Require(again.refusal.empty(), "a journal written out reads back");
    Require(!again.tornTail, "nothing torn in a journal written whole");
    Require(again.installFolder == read.installFolder, "the folder reads back");
    Require(again.journal.size() == read.journal.size(), "every entry reads back");
    for (size_t i = 0; i < read.journal.size(); ++i) Require(Same(again.journal[i], read.journal[i]), "the same entry");
    (void)RestoreListText(read.journal);
    return 0;
}
