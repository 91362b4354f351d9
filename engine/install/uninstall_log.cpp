/*
 * Holds what installations record for the uninstaller and moves it between memory and profile
 * text. Section keys, kept files and written values enter through the Add methods, which fold
 * duplicates without regard to case; Render writes them out, and Parse feeds what it reads through
 * the same Add methods, so a text read back obeys the same rules. Record fields are escaped on the
 * way out and decoded on the way in, and a record that does not decode is dropped whole. Merge
 * lays a newer log over an earlier one and relies on the earlier records being added first.
 */
#include "engine/install/uninstall_log.h"

#include <array>
#include <cstdio>

#include "engine/core/text.h"
#include "engine/install/ini_reg_entry.h"
#include "engine/install/safe_names.h"
#include "engine/setup/config_values.h"
#include "engine/setup/memory_ini.h"
#include "engine/setup/section_entries.h"

namespace pellmark::install {

namespace {

// Name is left out on purpose: Parse takes the entries of these sections as keys, while [Name]
// holds settings that are read by their own names.
constexpr std::array<LogSection, 4> kKeySections = {LogSection::Files, LogSection::Folder, LogSection::Registry,
                                                    LogSection::Created};
constexpr const char* kTitleKey = "Title";
constexpr const char* kCodePageKey = "Code Page";

bool IsTrimmedByReader(char c) { return std::string_view(" \t\r\n\v\f\x1a").find(c) != std::string_view::npos; }

// The profile reader trims a value and removes one pair of enclosing
// quotes; a value it would change is written inside a pair of its own.
std::string TitleValueText(const std::string& title) {
    // An empty title returns here because front() and back() below need at least one character.
    if (title.empty()) return title;
    const bool trimmed = IsTrimmedByReader(title.front()) || IsTrimmedByReader(title.back());
    // The size test keeps a lone quote from counting as a pair. A title "App" that carries its own
    // quotes is written as ""App"", so the reader's removal of one pair leaves the title's own
    // quotes in place.
    const bool quoted = title.size() >= 2 && (title.front() == '"' || title.front() == '\'') &&
                        title.back() == title.front();
    return trimmed || quoted ? '"' + title + '"' : title;
}

// The "Code Page" of [Name]: a number of one to five digits, else none.
std::optional<int> CodePageValue(const setup::MemoryIni& ini) {
    const std::optional<std::string> value = ini.Value(LogSectionName(LogSection::Name), kCodePageKey);
    // Five digits give at most 99999, so the sum below cannot overflow an int.
    if (!value || value->empty() || value->size() > 5) return std::nullopt;
    int codePage = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return std::nullopt;
        codePage = codePage * 10 + (c - '0');
    }
    return codePage > 0 ? std::optional(codePage) : std::nullopt;
}

std::optional<LogSection> KeySectionNamed(const std::string& name) {
    for (const auto section : kKeySections)
        if (EqualsIgnoringCase(name, LogSectionName(section))) return section;
    return std::nullopt;
}

constexpr const char* kKeptFilesSection = "Kept Files";
constexpr const char* kValuesSection = "Values";

// A record field as it goes into a profile value: what the reader would
// trim, unquote, or take for a separator or a section is written as %XX.
std::string EncodeField(const std::string& text) {
    static constexpr std::string_view kSpecial = "%,\"';=[]";
    std::string out;
    for (const char c : text) {
        // Taken as unsigned, a byte such as 0xE4 prints as two digits, "%E4"; a negative char
        // would be widened and not fit the four-byte buffer, which holds "%", two digits and the
        // closing NUL. The result is plain ASCII, so "a,b" becomes "a%2Cb".
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || kSpecial.find(c) != std::string_view::npos) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> DecodeField(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the "%": in "%2C" the last index is 2 and passes, while "%2" is
        // refused. The loop's own step then moves past the second digit.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The fields of a record's value, decoded; nullopt when one does not decode.
std::optional<std::vector<std::string>> RecordFields(const std::string& value) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        // Commas inside a field are written as %2C, so each comma found here is a separator. An
        // empty value gives one empty field and a trailing comma adds one, which the callers'
        // field counts take into account.
        const size_t comma = value.find(',', start);
        const auto field = DecodeField(std::string_view(value).substr(start, comma - start));
        if (!field) return std::nullopt;
        fields.push_back(*field);
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

std::string JoinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + EncodeField(fields[i]);
    return out;
}

std::optional<uint32_t> TypeNumber(const std::string& text) {
    // At most ten digits reach stoull, so it can neither throw nor overflow; what exceeds 32 bits
    // is refused afterwards, before the cast.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long number = std::stoull(text);
    if (number > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(number);
}

std::optional<RegistryData> DataOf(const std::string& type, const std::string& hex) {
    const auto number = TypeNumber(type);
    const auto bytes = BytesOfHex(hex);
    if (!number || !bytes) return std::nullopt;
    return RegistryData{*number, *bytes};
}

std::optional<setup::RegistryRoot> RootNamed(const std::string& key, std::string& keyPath) {
    for (const auto root : {setup::RegistryRoot::LocalMachine, setup::RegistryRoot::CurrentUser}) {
        const std::string prefix = std::string(RegistryRootName(root)) + "\\";
        // The key must be longer than the prefix, so a bare root without a key path is refused.
        // keyPath is written only when a root matches.
        if (key.size() > prefix.size() && EqualsIgnoringCase(key.substr(0, prefix.size()), prefix)) {
            keyPath = key.substr(prefix.size());
            return root;
        }
    }
    return std::nullopt;
}

std::string RenderKeptFile(const KeptFile& kept) {
    return JoinFields({kept.path, kept.keptCopy, kept.installedDigest, kept.keptDigest});
}

std::optional<KeptFile> ParseKeptFile(const std::string& value) {
    const auto fields = RecordFields(value);
    if (!fields || fields->size() != 4) return std::nullopt;
    const auto& f = *fields;
    // All four fields must be filled; a record lacking the path, the copy or a digest is refused
    // as a whole.
    if (f[0].empty() || f[1].empty() || f[2].empty() || f[3].empty()) return std::nullopt;
    return KeptFile{f[0], f[1], f[2], f[3]};
}

std::string RenderWrittenValue(const WrittenValue& value) {
    std::vector<std::string> fields;
    // The second field tells the reader how many fields to expect: "was" adds the earlier data at
    // the end, one field for an INI value and two (type and bytes) for a registry value.
    // ParseWrittenValue must change along with this layout.
    const char* how = value.before ? "was" : "new";
    if (value.place == WrittenValue::Place::Ini) {
        fields = {"INI", how, value.iniFile, value.section, value.name, value.written.bytes};
        if (value.before) fields.push_back(value.before->bytes);
    } else {
        fields = {"REG", how, std::string(RegistryRootName(value.root)) + "\\" + value.keyPath, value.name,
                  std::to_string(value.written.type), HexOfBytes(value.written.bytes)};
        if (value.before) {
            fields.push_back(std::to_string(value.before->type));
            fields.push_back(HexOfBytes(value.before->bytes));
        }
    }
    return JoinFields(fields);
}

std::optional<WrittenValue> ParseWrittenValue(const std::string& text) {
    const auto fields = RecordFields(text);
    if (!fields || fields->size() < 2) return std::nullopt;
    const auto& f = *fields;
    const bool was = f[1] == "was";
    if (!was && f[1] != "new") return std::nullopt;
    WrittenValue value;
    if (f[0] == "INI") {
        // The file and the section must be named, and the count must fit the word exactly: seven
        // fields with "was", six with "new". The name and the text may be empty.
        if (f.size() != (was ? 7u : 6u) || f[2].empty() || f[3].empty()) return std::nullopt;
        value.place = WrittenValue::Place::Ini;
        value.iniFile = f[2];
        value.section = f[3];
        value.name = f[4];
        // Render writes no type for INI data, so reading sets it to 0 for both the written and the
        // earlier text.
        value.written = {0, f[5]};
        if (was) value.before = RegistryData{0, f[6]};
        return value;
    }
    if (f[0] != "REG" || f.size() != (was ? 8u : 6u)) return std::nullopt;
    value.place = WrittenValue::Place::Registry;
    const auto root = RootNamed(f[2], value.keyPath);
    const auto written = DataOf(f[4], f[5]);
    if (!root || !written) return std::nullopt;
    value.root = *root;
    value.name = f[3];
    value.written = *written;
    if (was) {
        value.before = DataOf(f[6], f[7]);
        // A damaged earlier value refuses the whole record. Left empty, before would make the
        // record read as "new", as if no value had been there.
        if (!value.before) return std::nullopt;
    }
    return value;
}

void RenderRecords(std::string& text, const char* section, const std::vector<std::string>& values) {
    if (values.empty()) return;
    text += std::string("[") + section + "]\r\n";
    // The numbers from 1 up serve as distinct keys; Parse uses them just to look up each record's
    // value.
    for (size_t i = 0; i < values.size(); ++i) text += std::to_string(i + 1) + "=" + values[i] + "\r\n";
}

}  // namespace

// Compares where a value lives, not its data: what was written and what stood there before play no
// part. AddWrittenValue depends on this to recognise a second write to the same place.
bool WrittenValue::SameValueAs(const WrittenValue& other) const {
    if (place != other.place || !EqualsIgnoringCase(name, other.name)) return false;
    if (place == Place::Ini)
        return EqualsIgnoringCase(iniFile, other.iniFile) && EqualsIgnoringCase(section, other.section);
    return root == other.root && EqualsIgnoringCase(keyPath, other.keyPath);
}

void UninstallLog::AddKeptFile(const KeptFile& kept) {
    for (auto& earlier : keptFiles_)
        if (EqualsIgnoringCase(earlier.path, kept.path)) {
            // For a path already recorded just the installed digest is renewed. The copy kept
            // first and its digest stay, so a later installation does not put its own copy in
            // their place.
            earlier.installedDigest = kept.installedDigest;
            return;
        }
    keptFiles_.push_back(kept);
}

// The pointer leads into keptFiles_, so adding another file may invalidate it; null means that no
// copy is recorded for the path.
const KeptFile* UninstallLog::KeptFileFor(const std::string& path) const {
    for (const auto& kept : keptFiles_)
        if (EqualsIgnoringCase(kept.path, path)) return &kept;
    return nullptr;
}

void UninstallLog::AddWrittenValue(const WrittenValue& value) {
    for (auto& earlier : writtenValues_)
        if (earlier.SameValueAs(value)) {
            // The earlier data stays as first recorded. If a value was "1", one run wrote "2" and
            // the next wrote "3", the record ends as before "1", written "3", and not as before
            // "2".
            earlier.written = value.written;
            return;
        }
    writtenValues_.push_back(value);
}

const WrittenValue* UninstallLog::WrittenValueLike(const WrittenValue& value) const {
    for (const auto& written : writtenValues_)
        if (written.SameValueAs(value)) return &written;
    return nullptr;
}

const char* LogSectionName(LogSection section) {
    switch (section) {
        case LogSection::Files: return "Files";
        case LogSection::Folder: return "Folder";
        case LogSection::Registry: return "Registry";
        case LogSection::Created: return "Created";
        case LogSection::Name: return "Name";
    }
    return "";
}

UninstallLog::Section* UninstallLog::Find(LogSection section) {
    for (auto& s : sections_)
        if (s.id == section) return &s;
    return nullptr;
}

const UninstallLog::Section* UninstallLog::Find(LogSection section) const {
    for (const auto& s : sections_)
        if (s.id == section) return &s;
    return nullptr;
}

// False means that the key was refused; a key already present in another case counts as added and
// keeps its first spelling and place. The section is created after the check, so a refused key
// leaves no empty section behind.
bool UninstallLog::Add(LogSection section, const std::string& key) {
    // [Name] holds the title only; it is set with SetTitle.
    if (section == LogSection::Name || !LogKeyReadsBack(key)) return false;
    Section* found = Find(section);
    if (!found) found = &sections_.emplace_back(Section{section, {}, {}});
    // upperKeys decides whether the key is new and keys keeps the order and spelling; both must
    // change together, or Contains and Keys would disagree.
    if (!found->upperKeys.insert(UpperCaseAscii(key)).second) return true;
    found->keys.push_back(key);
    return true;
}

bool UninstallLog::SetTitle(const std::string& title) {
    // A line break or NUL would cut the title's line in the profile text. When refused, the title
    // set earlier stays.
    if (title.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
    title_ = title;
    return true;
}

std::optional<std::string> UninstallLog::Title() const { return title_; }

const std::vector<std::string>& UninstallLog::Keys(LogSection section) const {
    // Gives the reference something lasting to point to when the section does not exist.
    static const std::vector<std::string> kNone;
    const Section* found = Find(section);
    return found ? found->keys : kNone;
}

bool UninstallLog::Contains(LogSection section, const std::string& key) const {
    const Section* found = Find(section);
    return found && found->upperKeys.count(UpperCaseAscii(key)) > 0;
}

// The title and the code page do not count: a log holding just these is still empty.
bool UninstallLog::Empty() const {
    for (const auto& s : sections_)
        if (!s.keys.empty()) return false;
    return keptFiles_.empty() && writtenValues_.empty();
}

std::string UninstallLog::Render() const {
    std::string text;
    // Sections come in the order in which they were first added to, then the two kinds of records,
    // then [Name].
    for (const auto& s : sections_) {
        text += std::string("[") + LogSectionName(s.id) + "]\r\n";
        for (const auto& key : s.keys) text += key + "=\r\n";
    }
    std::vector<std::string> records;
    for (const auto& kept : keptFiles_) records.push_back(RenderKeptFile(kept));
    RenderRecords(text, kKeptFilesSection, records);
    records.clear();
    for (const auto& value : writtenValues_) records.push_back(RenderWrittenValue(value));
    RenderRecords(text, kValuesSection, records);
    // The header is written once for both settings, and also for a title that is set but empty.
    if (title_ || codePage_) text += std::string("[") + LogSectionName(LogSection::Name) + "]\r\n";
    if (title_) text += std::string(kTitleKey) + "=" + TitleValueText(*title_) + "\r\n";
    if (codePage_) text += std::string(kCodePageKey) + "=" + std::to_string(*codePage_) + "\r\n";
    return text;
}

UninstallLog UninstallLog::Parse(std::string_view text) {
    const setup::MemoryIni ini(text);
    UninstallLog log;
    for (const auto& name : ini.SectionNames()) {
        const auto section = KeySectionNamed(name);
        if (!section) continue;
        // Going through Add applies the key check and drops duplicates; its result is ignored, so
        // a key it refuses is skipped and the rest is still read.
        for (const auto& key : setup::SectionEntryNames(ini, name)) log.Add(*section, key);
    }
    for (const auto& key : setup::SectionEntryNames(ini, kKeptFilesSection))
        if (const auto kept = ParseKeptFile(ini.Value(kKeptFilesSection, key).value_or("")))
            log.AddKeptFile(*kept);
    for (const auto& key : setup::SectionEntryNames(ini, kValuesSection))
        if (const auto value = ParseWrittenValue(ini.Value(kValuesSection, key).value_or("")))
            log.AddWrittenValue(*value);
    if (const auto title = ini.Value(LogSectionName(LogSection::Name), kTitleKey)) log.SetTitle(*title);
    if (const auto codePage = CodePageValue(ini)) log.SetCodePage(*codePage);
    return log;
}

// Reads the number from the raw bytes, so it can be asked before the text is converted; without a
// valid number the caller's system code page is the answer.
int LogCodePageOf(std::string_view logBytes, int systemLegacy) {
    return CodePageValue(setup::MemoryIni(logBytes)).value_or(systemLegacy);
}

std::optional<std::string> InstalledTextInProcess(std::string_view bytes, int from,
                                                  const text::ProcessCodePages& pages) {
    return text::ConvertText(text::PlatformCodePages(), bytes, from, pages.process);
}

std::string UnreadableInstalledText(const std::string& path, int from, const text::ProcessCodePages& pages) {
    return "Cannot read " + path + ": its text is not valid in code page " + std::to_string(from) +
           ", or holds a character that this program's code page " + std::to_string(pages.process) +
           " cannot hold.";
}

UninstallLog UninstallLog::Merge(const UninstallLog& earlier, const UninstallLog& now) {
    // Starting from the earlier log is essential: the Add methods keep the first record's copy and
    // earlier data and renew what was installed. With the two swapped, the state from before the
    // first installation would be lost.
    UninstallLog merged = earlier;
    for (const auto& s : now.sections_)
        for (const auto& key : s.keys) merged.Add(s.id, key);
    for (const auto& kept : now.keptFiles_) merged.AddKeptFile(kept);
    for (const auto& value : now.writtenValues_) merged.AddWrittenValue(value);
    // A title or code page missing from the newer log leaves the earlier one standing.
    if (now.title_) merged.title_ = now.title_;
    if (now.codePage_) merged.codePage_ = now.codePage_;
    return merged;
}

}  // namespace pellmark::install
