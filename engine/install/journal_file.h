// The install run's journal on disk: one small record a line, each written
// (and flushed) before the change it names is made, so a run that is killed
// can be undone by the next one. A line is "R <crc> <fields>\r\n": the CRC-32
// of the fields as eight hex digits, then "key=value" pairs separated by
// ";", each value with "%", ";", "=" and control characters as %XX. The
// first record names the installation folder; a "retract" record takes back
// the one before it (a change announced that did not happen).
#pragma once

#include <optional>
#include <string>

#include "engine/install/journal.h"

namespace pellmark::install {

// Where the run's records go as it makes its changes. Append returns once
// the record is on disk, or throws pellmark::Exception: the change is then
// not made.
class JournalSink {
public:
    virtual ~JournalSink() = default;
    virtual void Append(const JournalEntry& entry) = 0;
    // The record appended last names a change that was not made after all.
    virtual void Retract() = 0;
};

// True when undoing the change puts back something that was there before
// it (a file, a value, an INI file's text, a file replaced at the restart),
// false when the undo only removes what the change created.
bool UndoPutsSomethingBack(const JournalEntry& entry);

// The lines of the file, each ending with "\r\n"; JournalLine is the line
// around given fields ("key=value;..."), without the line end.
std::string JournalLine(const std::string& fields);
std::string JournalHeaderLine(const std::string& installFolder);
std::string JournalRecordLine(const JournalEntry& entry);
std::string JournalRetractLine();
// A whole journal file: the header and one record an entry.
std::string JournalFileText(const std::string& installFolder, const Journal& journal);

struct JournalReadBack {
    std::string installFolder;  // the header's, ending with "\"
    Journal journal;            // in the order written
    bool tornTail = false;      // the last line was cut off while written, and is left out
    std::string refusal;        // "" when read; else why the file is not gone by
};

// Reads a journal file back. Every path it names must be a plain full path
// (as the uninstaller's), a registry key a plain key path, a backup a file
// directly in backupFolder (ending with "\"), a staged file the one beside
// its target. A last line without its line end or its checksum is a record
// cut off while written and is ignored; any other damaged, unknown or unsafe
// record refuses the whole file, naming the line. An empty file (a run
// killed before its first record) reads as a journal of nothing.
JournalReadBack ReadJournalFile(const std::string& text, const std::string& backupFolder);

// What an undo still has to do, one line an entry, newest first:
// "<backup> -> <path>" for a file put back from its copy, "remove <path>",
// "set <INI file> [<section>] <name>=<value>", "delete <INI file> [<section>]
// <name>", the same for registry values, "call off the replacement of
// <path>".
std::string RestoreListText(const Journal& journal);

}  // namespace pellmark::install
