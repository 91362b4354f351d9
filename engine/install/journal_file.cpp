/*
 * Turns the journal of an install run into text, one checksummed line per change, and reads such
 * text back so an interrupted run can be undone. Writing goes from an entry through the field
 * table, which gives each field's key and text, to escaped key=value pairs and then a line with
 * its CRC-32. Reading takes the same steps backwards through the same table, so the two directions
 * share one definition of the format. Entries read back are also checked against what their kind
 * may name, and one bad line before the end refuses the whole journal. The rest describes, newest
 * change first, how a journal would be undone.
 */
#include "engine/install/journal_file.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "engine/core/crc32.h"
#include "engine/core/paths.h"
#include "engine/core/text.h"
#include "engine/install/ini_reg_entry.h"
#include "engine/install/safe_names.h"

namespace pellmark::install {

namespace {

using Kind = JournalEntry::Kind;

// Indexed by the enum's numeric value, so the order must match JournalEntry::Kind exactly. The
// names are also the words stored in journals on disk: renaming one makes an existing journal
// unreadable.
constexpr const char* kKindNames[] = {"FolderCreated",         "FileWritten",    "ShortcutWritten",
                                      "IniValueWritten",       "RegistryKeyCreated", "RegistryValueWritten",
                                      "FileRemoved",           "FileReplacedAtRestart"};
constexpr size_t kKinds = sizeof kKindNames / sizeof *kKindNames;

// A kind outside the table becomes "?", which KindNamed does not find, so such a record is refused
// on reading instead of passing as another kind.
const char* KindName(Kind kind) {
    const auto index = static_cast<size_t>(kind);
    return index < kKinds ? kKindNames[index] : "?";
}

std::optional<Kind> KindNamed(const std::string& name) {
    for (size_t k = 0; k < kKinds; ++k)
        if (name == kKindNames[k]) return static_cast<Kind>(k);
    return std::nullopt;
}

constexpr const char* kHex = "0123456789ABCDEF";

// The two separators and the escape sign itself, plus control characters: an unescaped CR LF
// inside a value would end the record early. Bytes from 0x80 up pass unchanged.
bool Escaped(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%' || c == ';' || c == '='; }

std::string Escape(const std::string& value) {
    std::string text;
    // Read as unsigned: as a negative char, a byte such as 0xE9 would count as below 0x20 and its
    // shift would give a negative index into kHex.
    for (const unsigned char c : value) {
        if (!Escaped(c)) {
            text += static_cast<char>(c);
            continue;
        }
        text += '%';
        // High half first: ";" is 0x3B and becomes "%3B".
        text += kHex[c >> 4];
        text += kHex[c & 15];
    }
    return text;
}

std::optional<std::string> Unescape(const std::string& text) {
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            // Takes only what Escape can produce. A raw "=" in a value, as in "name=a=b",
            // therefore makes the line unreadable, because PairsOf splits at the first "=" only.
            if (Escaped(static_cast<unsigned char>(text[i]))) return std::nullopt;
            value += text[i];
            continue;
        }
        // Both hex digits must be there: "%41" has size 3 and passes at i = 0, while "%4" has size
        // 2 and is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto byte = BytesOfHex(text.substr(i + 1, 2), true);
        if (!byte || byte->size() != 1) return std::nullopt;
        value += *byte;
        // Steps over the two digits; the loop's own increment steps over the "%".
        i += 2;
    }
    return value;
}

std::string Flag(bool on) { return on ? "1" : "0"; }

std::optional<bool> FlagOf(const std::string& text) {
    if (text == "1") return true;
    if (text == "0") return false;
    return std::nullopt;
}

std::optional<setup::RegistryRoot> RootNamed(const std::string& name) {
    // A root missing from this list can be written but not read back, so a new one must be added
    // here too.
    for (const auto root : {setup::RegistryRoot::LocalMachine, setup::RegistryRoot::CurrentUser})
        if (name == RegistryRootName(root)) return root;
    return std::nullopt;
}

// "<type>:<hex bytes>".
std::string RegistryDataText(const RegistryData& data) { return std::to_string(data.type) + ":" + HexOfBytes(data.bytes, true); }

std::optional<RegistryData> RegistryDataOf(const std::string& text) {
    const size_t colon = text.find(':');
    // At least one digit and at most ten, enough for 4294967295. The limit also keeps the sum
    // below from overflowing 64 bits.
    if (colon == std::string::npos || colon == 0 || colon > 10) return std::nullopt;
    uint64_t type = 0;
    for (size_t i = 0; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        type = type * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // Ten digits can still exceed 32 bits, as 9999999999 does; without this check the cast would
    // quietly cut the type down to another one.
    if (type > 0xFFFFFFFFu) return std::nullopt;
    const auto bytes = BytesOfHex(text.substr(colon + 1), true);
    if (!bytes) return std::nullopt;
    return RegistryData{static_cast<uint32_t>(type), *bytes};
}

// Every field of an entry, by its key in the record. A field that is not
// there reads as its default; write returns nullopt for "leave it out". A
// new field of JournalEntry is one more row here.
struct Field {
    const char* key;
    std::function<std::optional<std::string>(const JournalEntry&)> write;
    std::function<bool(JournalEntry&, const std::string&)> read;  // false: not a value of this field
};

// Leaves the field untouched when the text did not parse, and passes the failure on as the false
// that a Field's read returns.
template <class T>
bool Set(T& field, const std::optional<T>& value) {
    if (!value) return false;
    field = *value;
    return true;
}

// Built once, on first use. Row order is the order of fields in a written record, so "kind" has to
// stay the first row; reading looks keys up by name and accepts them in any order.
const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        {"kind", [](const JournalEntry& e) { return std::optional<std::string>(KindName(e.kind)); },
         [](JournalEntry& e, const std::string& v) { return Set(e.kind, KindNamed(v)); }},
        {"path", [](const JournalEntry& e) { return std::optional<std::string>(e.path); },
         [](JournalEntry& e, const std::string& v) { return e.path = v, true; }},
        {"section", [](const JournalEntry& e) { return std::optional<std::string>(e.section); },
         [](JournalEntry& e, const std::string& v) { return e.section = v, true; }},
        {"name", [](const JournalEntry& e) { return std::optional<std::string>(e.name); },
         [](JournalEntry& e, const std::string& v) { return e.name = v, true; }},
        {"existed", [](const JournalEntry& e) { return std::optional<std::string>(Flag(e.existedBefore)); },
         [](JournalEntry& e, const std::string& v) { return Set(e.existedBefore, FlagOf(v)); }},
        {"before", [](const JournalEntry& e) { return e.before; },
         [](JournalEntry& e, const std::string& v) { return e.before = v, true; }},
        {"value", [](const JournalEntry& e) { return std::optional<std::string>(e.value); },
         [](JournalEntry& e, const std::string& v) { return e.value = v, true; }},
        {"number", [](const JournalEntry& e) { return std::optional<std::string>(Flag(e.numberValue)); },
         [](JournalEntry& e, const std::string& v) { return Set(e.numberValue, FlagOf(v)); }},
        {"root", [](const JournalEntry& e) { return std::optional<std::string>(RegistryRootName(e.root)); },
         [](JournalEntry& e, const std::string& v) { return Set(e.root, RootNamed(v)); }},
        {"backup", [](const JournalEntry& e) { return std::optional<std::string>(e.backup); },
         [](JournalEntry& e, const std::string& v) { return e.backup = v, true; }},
        {"registryBefore",
         [](const JournalEntry& e) {
             // An absent earlier value writes no field at all, which keeps "was not there"
             // distinct from "was there but empty". The "before" row works the same way.
             return e.registryBefore ? std::optional<std::string>(RegistryDataText(*e.registryBefore)) : std::nullopt;
         },
         [](JournalEntry& e, const std::string& v) {
             e.registryBefore = RegistryDataOf(v);
             return e.registryBefore.has_value();
         }},
        {"staged", [](const JournalEntry& e) { return std::optional<std::string>(e.staged); },
         [](JournalEntry& e, const std::string& v) { return e.staged = v, true; }},
    };
    return fields;
}

std::string Checksum(const std::string& fields) {
    // Eight hex digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(Crc32(fields.data(), fields.size())));
    return text;
}

std::string Line(const std::string& fields) { return JournalLine(fields) + "\r\n"; }

std::string Pair(const std::string& key, const std::string& value) { return key + "=" + Escape(value); }

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The fields of a line whose checksum holds; nullopt for a damaged line.
std::optional<Pairs> PairsOf(const std::string& line) {
    // "R ", eight checksum digits and a space make 11 characters. The size test comes first so
    // that line[10] exists.
    if (line.size() < 11 || line.compare(0, 2, "R ") != 0 || line[10] != ' ') return std::nullopt;
    const std::string fields = line.substr(11);
    // Compared as text, so the digits must be upper case, as Checksum writes them. The checksum
    // covers the fields alone, not the "R " in front.
    if (Checksum(fields) != line.substr(2, 8)) return std::nullopt;
    Pairs pairs;
    size_t start = 0;
    // With "<=", a trailing ";" or an empty field list yields one more, empty pair, which has no
    // "=" and so refuses the line.
    while (start <= fields.size()) {
        // The last pair has no ";" after it: find then gives npos, and min turns that into the end
        // of the text.
        const size_t end = std::min(fields.find(';', start), fields.size());
        const std::string pair = fields.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) return std::nullopt;
        const auto value = Unescape(pair.substr(equals + 1));
        if (!value) return std::nullopt;
        pairs.emplace_back(pair.substr(0, equals), *value);
        start = end + 1;
    }
    return pairs;
}

bool HasControl(const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// A key below a registry root: no leading, trailing or doubled "\".
bool IsPlainKeyPath(const std::string& key) {
    // The empty test must stay first, since front() and back() need at least one character.
    return !key.empty() && key.front() != '\\' && key.back() != '\\' && key.find("\\\\") == std::string::npos &&
           !HasControl(key);
}

bool IsPlainFile(const std::string& path) { return IsPlainFullPath(path) && !HasControl(path); }

// What an entry of its kind may name; "" when it is safe to act on.
std::string UnsafeField(const JournalEntry& e, const std::string& backupFolder) {
    const bool registry = e.kind == Kind::RegistryKeyCreated || e.kind == Kind::RegistryValueWritten;
    if (registry ? !IsPlainKeyPath(e.path) : !IsPlainFile(e.path)) return "the path \"" + e.path + "\"";
    if (!e.backup.empty()) {
        // backupFolder must end with "\": the comparison is a plain prefix test ignoring case.
        // With an empty folder, an entry that names a backup is refused.
        const bool inFolder = !backupFolder.empty() && e.backup.size() > backupFolder.size() &&
                              EqualsIgnoringCase(e.backup.substr(0, backupFolder.size()), backupFolder);
        // The rest after the folder is checked as a relative name: with "C:\W\B\" as the folder,
        // "C:\W\B\3.bak" leaves "3.bak".
        const std::string name = inFolder ? e.backup.substr(backupFolder.size()) : "";
        if (!inFolder || CheckRelativeName(name, false) != NameProblem::None || !IsPlainFile(e.backup))
            return "the backup \"" + e.backup + "\"";
    }
    if (!e.staged.empty()) {
        const std::string beside = e.path + ".pellmark-restart";
        // The staged name must be the entry's own path, the suffix and then nothing but digits, or
        // none. For "C:\App\a.dll", "C:\App\a.dll.pellmark-restart2" is accepted and
        // "C:\App\b.dll.pellmark-restart2" is not.
        const bool besidePath = e.staged.size() >= beside.size() &&
                                EqualsIgnoringCase(e.staged.substr(0, beside.size()), beside) &&
                                e.staged.find_first_not_of("0123456789", beside.size()) == std::string::npos;
        if (!besidePath) return "the staged file \"" + e.staged + "\"";
    }
    if (e.kind == Kind::FileReplacedAtRestart && e.staged.empty()) return "no staged file";
    return "";
}

// Starts from a fresh result, so entries read before the bad line are dropped and a refused
// journal is never partly returned.
JournalReadBack Refused(size_t lineNumber, const std::string& why) {
    JournalReadBack read;
    read.refusal = "line " + std::to_string(lineNumber) + " of the journal " + why;
    return read;
}

}  // namespace

// Gives the line without its CR LF; Line adds that for the writers here.
std::string JournalLine(const std::string& fields) { return "R " + Checksum(fields) + " " + fields; }

std::string JournalHeaderLine(const std::string& installFolder) { return Line(Pair("run", installFolder)); }

std::string JournalRecordLine(const JournalEntry& entry) {
    // A field at its default is left out, so records stay small; the kind
    // always leads.
    static const JournalEntry defaults{};
    std::string fields;
    for (const Field& field : Fields()) {
        const auto value = field.write(entry);
        // The default kind is the enum's first, FolderCreated. Without the exception, a created
        // folder would be written without a kind and refused on reading. The comparison is between
        // optionals, so an earlier value that was empty still differs from the default and is
        // written as "before=".
        if (!value || (field.key != std::string("kind") && value == field.write(defaults))) continue;
        fields += (fields.empty() ? "" : ";") + Pair(field.key, *value);
    }
    return Line(fields);
}

// On reading, this removes the newest record still standing, so two in a row take back two
// records.
std::string JournalRetractLine() { return Line(Pair("retract", "1")); }

std::string JournalFileText(const std::string& installFolder, const Journal& journal) {
    std::string text = JournalHeaderLine(installFolder);
    for (const JournalEntry& entry : journal) text += JournalRecordLine(entry);
    return text;
}

JournalReadBack ReadJournalFile(const std::string& text, const std::string& backupFolder) {
    JournalReadBack read;
    size_t start = 0, lineNumber = 0;
    while (start < text.size()) {
        ++lineNumber;
        const size_t end = text.find("\r\n", start);
        // True for text without a final CR LF as well as for a complete last line. Only there does
        // damage count as a torn tail; anywhere earlier it refuses the journal.
        const bool last = end == std::string::npos || end + 2 == text.size();
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 2;
        // A line without its CR LF counts as unfinished even if its checksum would hold.
        const std::optional<Pairs> pairs = end == std::string::npos ? std::nullopt : PairsOf(line);
        if (!pairs) {
            // Killed while writing it: the change it was about to announce
            // was never made.
            if (last) {
                read.tornTail = true;
                break;
            }
            return Refused(lineNumber, "is damaged");
        }
        if (lineNumber == 1) {
            if (pairs->size() != 1 || (*pairs)[0].first != "run" || !IsPlainFile((*pairs)[0].second))
                return Refused(lineNumber, "does not name the installation folder");
            read.installFolder = IncludeTrailingBackslash((*pairs)[0].second);
            continue;
        }
        // Must come before the field lookup, because "retract" is not in the table and would be
        // refused as an unknown field.
        if (pairs->size() == 1 && (*pairs)[0].first == "retract") {
            if (read.journal.empty()) return Refused(lineNumber, "takes back a record that is not there");
            read.journal.pop_back();
            continue;
        }
        JournalEntry entry;
        std::map<std::string, bool> seen;
        bool hasKind = false;
        for (const auto& pair : *pairs) {
            const std::string& key = pair.first;
            const std::string& value = pair.second;
            const auto field = std::find_if(Fields().begin(), Fields().end(),
                                            [&key](const Field& f) { return key == f.key; });
            if (field == Fields().end()) return Refused(lineNumber, "holds an unknown field \"" + key + "\"");
            // A second value would silently replace the first. seen[key] adds a missing key as
            // false, so the first occurrence passes.
            if (seen[key]) return Refused(lineNumber, "holds the field \"" + key + "\" twice");
            seen[key] = true;
            if (!field->read(entry, value)) return Refused(lineNumber, "holds a bad " + key + " \"" + value + "\"");
            hasKind = hasKind || key == std::string("kind");
        }
        if (!hasKind) return Refused(lineNumber, "names no kind of change");
        // Runs after all fields are read, since the check depends on the kind and path together
        // and the fields may come in any order.
        if (const std::string unsafe = UnsafeField(entry, backupFolder); !unsafe.empty())
            return Refused(lineNumber, "names " + unsafe + ", which an installation could not have changed");
        read.journal.push_back(std::move(entry));
    }
    return read;
}

std::string RestoreListText(const Journal& journal) {
    std::string text;
    // Backwards, because later changes rest on earlier ones: a file has to go before the folder
    // created for it.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        const JournalEntry& e = *it;
        std::string line;
        const std::string key = std::string(RegistryRootName(e.root)) + "\\" + e.path;
        switch (e.kind) {
            case Kind::FolderCreated:
            case Kind::FileWritten:
            case Kind::ShortcutWritten:
                line = e.backup.empty() ? "remove " + e.path : e.backup + " -> " + e.path;
                break;
            case Kind::IniValueWritten:
                // The backup holds the whole file from before the run's first write, so it takes
                // precedence over the single earlier value.
                if (!e.backup.empty())
                    line = e.backup + " -> " + e.path;
                else if (e.before)
                    line = "set " + e.path + " [" + e.section + "] " + e.name + "=" + *e.before;
                else
                    line = "delete " + e.path + " [" + e.section + "] " + e.name;
                break;
            case Kind::RegistryKeyCreated: line = "remove " + key; break;
            case Kind::RegistryValueWritten:
                line = e.registryBefore ? "set " + key + " " + e.name + " (its earlier value)"
                                        : "delete " + key + " " + e.name;
                break;
            case Kind::FileReplacedAtRestart:
                line = "call off the replacement of " + e.path + " and remove " + e.staged;
                break;
            // Lists nothing for a removed work-folder copy; the continue goes to the next entry
            // and skips the append below.
            case Kind::FileRemoved: continue;
        }
        text += line + "\r\n";
    }
    return text;
}

// True if undoing restores earlier content or calls off a pending replacement, false if it merely
// removes what the run added, such as a new folder or a new file without a backup.
bool UndoPutsSomethingBack(const JournalEntry& entry) {
    return entry.existedBefore || entry.before.has_value() || entry.registryBefore.has_value() ||
           !entry.backup.empty() || entry.kind == JournalEntry::Kind::FileReplacedAtRestart;
}

}  // namespace pellmark::install
