/*
 * Answers the install run's reads and changes from tables keyed by name. A change first looks up
 * its name in the fault sets and checks what must already exist, and only then touches the tables.
 * INI values have no table of their own: reads parse the file's text, and changes go through
 * EditIni, which writes the whole text anew. A registry value belongs to its key only through its
 * name, so keys_ and values_ must be kept in step. The Add and Set methods skip the fault sets,
 * and Snapshot turns the tables into lines that can be compared before and after a run.
 */
#include "tests/native/install/fake_machine.h"

#include <algorithm>
#include <cctype>

#include "engine/core/cancel_probe.h"
#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "engine/fs/file_system.h"
#include "engine/install/empty_ini.h"

namespace pellmark::install::testing {

namespace {

constexpr const char* kAccessDenied = "Access is denied.";
constexpr const char* kNoFile = "The system cannot find the file specified.";
constexpr const char* kNoPath = "The system cannot find the path specified.";
constexpr const char* kNotEmpty = "The directory is not empty.";
constexpr const char* kSharingViolation =
    "The process cannot access the file because it is being used by another process.";

// Equal means that neither name sorts before the other, so this agrees exactly with lookups in the
// sets and maps, which order by CaseLess too.
bool SameName(const std::string& a, const std::string& b) { return !CaseLess()(a, b) && !CaseLess()(b, a); }

// Plain text comparison: "C:\App" is also a prefix of "C:\Apple\x". A caller that means one folder
// or key must end the prefix with its separator.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone has to leave here, as substr would throw when given npos as its start.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits at "\n" and drops one "\r" before it, so "a\r\nb" and "a\nb\n" both give "a" and "b". A
// final line break adds no empty line, which keeps repeated edits by EditIni from growing the
// text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // Without a last line break, end is the text's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return lines;
}

bool IsHeaderOf(const std::string& line, const std::string& section) {
    const std::string trimmed = Trimmed(line);
    // The size test must come first: front() and back() may not be called on an empty line. Blanks
    // inside the brackets count as part of the name.
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']' &&
           SameName(trimmed.substr(1, trimmed.size() - 2), section);
}

// Looser than IsHeaderOf: "[Unclosed" ends the section before it, though it can never be found as
// a section itself.
bool IsHeader(const std::string& line) { return !Trimmed(line).empty() && Trimmed(line).front() == '['; }

// The line's key when it is "key=value".
std::optional<std::string> KeyOf(const std::string& line) {
    // The first "=" divides the line, so "a=b=c" has the key "a".
    const size_t equals = line.find('=');
    if (equals == std::string::npos || IsHeader(line)) return std::nullopt;
    return Trimmed(line.substr(0, equals));
}

// Where the section's lines are: [first, end) after its header; nullopt without one.
std::optional<std::pair<size_t, size_t>> SectionLines(const std::vector<std::string>& lines,
                                                      const std::string& section) {
    // The first section of that name wins; lines under a second header of the same name are not
    // reached.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!IsHeaderOf(lines[i], section)) continue;
        size_t end = i + 1;
        while (end < lines.size() && !IsHeader(lines[end])) ++end;
        // A header on the last line gives an empty range with both ends at lines.size(), still a
        // valid place to insert.
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // The unsigned type matters: a byte such as 0xff in a signed char would give a negative index
    // into the digits.
    for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

RegistryData DwordData(uint32_t value) {
    std::string bytes;
    // Lowest byte first, as Windows stores it: 0x102 becomes 02 01 00 00. RegistryDword reads it
    // back in the opposite order.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return {kRegistryDword, bytes};
}

// Keeps the final backslash, because the names in folders_ end with one: "C:\A\f.txt" gives
// "C:\A\".
std::string ParentFolder(const std::string& path) {
    const auto last = path.find_last_of('\\');
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

Exception Failure(const std::string& message, const std::string& path, const std::string& cause) {
    return WithContext(Exception(message), path, cause);
}

// "C:\A\B\" -> "C:\", "C:\A\", "C:\A\B\".
std::vector<std::string> FolderPrefixes(const std::string& folder) {
    std::vector<std::string> prefixes;
    for (size_t at = folder.find('\\'); at != std::string::npos; at = folder.find('\\', at + 1))
        prefixes.push_back(folder.substr(0, at + 1));
    return prefixes;
}

}  // namespace

bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // toupper is undefined for negative values, hence the casts. Folding to upper case also
        // settles the order of other characters: "_" sorts after the letters.
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

// The drive has to be put in directly, since CreateFolderPath refuses to make a missing one.
FakeMachine::FakeMachine() { folders_.insert("C:\\"); }

void FakeMachine::AddFolder(const std::string& folder) {
    for (const auto& prefix : FolderPrefixes(IncludeTrailingBackslash(folder))) folders_.insert(prefix);
}

void FakeMachine::AddFile(const std::string& path, const std::string& content) {
    AddFolder(ParentFolder(path));
    files_[path] = content;
}

void FakeMachine::SetIni(const std::string& iniFile, const std::string& section, const std::string& key,
                         const std::string& value) {
    // AddFile makes the parent folders as well; EditIni alone would put the file into the table
    // without them.
    if (!files_.count(iniFile)) AddFile(iniFile, "");
    EditIni(iniFile, section, key, value);
}

void FakeMachine::SetRegistry(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                              const std::string& value) {
    // The string is stored with its closing zero, so "A" takes two bytes; ReadRegistryValue cuts
    // it off again.
    SetRegistryData(root, keyPath, name, {kRegistryString, value + '\0'});
}

void FakeMachine::SetRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                  const RegistryData& data) {
    // The key must be entered too, as ReadRegistryValue and RegistryKeyIsEmpty look in keys_
    // before they look at values.
    CreateKeys(root, keyPath);
    values_[KeyName(root, keyPath) + "|" + name] = data;
}

void FakeMachine::EditIni(const std::string& iniFile, const std::string& section, const std::string& key,
                          const std::optional<std::string>& value) {
    // The lookup itself creates an empty file when there is none, so a caller that must not make
    // one has to check beforehand.
    std::vector<std::string> lines = Lines(files_[iniFile]);
    const auto where = SectionLines(lines, section);
    if (!where) {
        // Deleting from a section that is not there leaves the lines as they are; setting adds the
        // header and the entry at the end.
        if (value) {
            lines.push_back("[" + section + "]");
            lines.push_back(key + "=" + *value);
        }
    } else {
        // The search stops at the key's line or at end. A found line is replaced or erased; a new
        // key goes in at end, just before the next header and after any blank lines that precede
        // it. Erasing the last entry leaves the header standing.
        auto [first, end] = *where;
        size_t at = first;
        while (at < end && !(KeyOf(lines[at]) && SameName(*KeyOf(lines[at]), key))) ++at;
        if (at < end && value)
            lines[at] = key + "=" + *value;
        else if (at < end)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        else if (value)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), key + "=" + *value);
    }
    // Each line gets "\r\n" whatever it had before, so even an edit that changes no entry can
    // alter the text of a file with bare "\n" breaks.
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    files_[iniFile] = text;
}

// Looks past the faults: a file held by another program still shows its content here, while
// ReadTextFile gives nullopt for it.
std::optional<std::string> FakeMachine::Content(const std::string& path) const {
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

std::optional<uint32_t> FakeMachine::RegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name) const {
    const RegistryData* value = FindValue(root, keyPath, name);
    // The type is checked as well as the size, so four bytes of text are not taken for a number.
    if (!value || value->type != kRegistryDword || value->bytes.size() != 4) return std::nullopt;
    uint32_t number = 0;
    // Starts at the highest byte: 02 01 00 00 gives 0, 0, 1 and then 0x102.
    for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value->bytes[i]);
    return number;
}

std::vector<std::string> FakeMachine::Snapshot(const std::string& leaveOut) const {
    std::vector<std::string> lines;
    // Applies to files, folders and shortcuts; keys, values and moves at restart are listed
    // whatever leaveOut says. An empty prefix would match every path, so it is tested first.
    const auto kept = [&](const std::string& path) { return leaveOut.empty() || !StartsWith(path, leaveOut); };
    for (const auto& [path, content] : files_)
        if (kept(path)) lines.push_back("file " + path + " = " + content);
    for (const auto& folder : folders_)
        if (kept(folder)) lines.push_back("folder " + folder);
    for (const auto& key : keys_) lines.push_back("key " + key);
    // Bytes are written in hex because they may hold zeros: the string "A" ends in ":4100". The
    // type goes along, so a change of type alone shows too.
    for (const auto& [name, data] : values_)
        lines.push_back("value " + name + " = " + std::to_string(data.type) + ":" + Hex(data.bytes));
    for (const auto& [path, link] : shortcuts_)
        if (kept(path)) lines.push_back("shortcut " + path + " -> " + link.target);
    for (const auto& [staged, dest] : pendingRenames_) lines.push_back("rename at restart " + staged + " -> " + dest);
    return lines;
}

std::string FakeMachine::KeyName(setup::RegistryRoot root, const std::string& keyPath) {
    return std::string(root == setup::RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
           keyPath;
}

void FakeMachine::RequireFolderOf(const std::string& path) const {
    if (!folders_.count(ParentFolder(path))) throw CreateFailure(path, kNoPath);
}

// Null when there is no such value. The pointer leads into values_ and holds only until that value
// is erased.
const RegistryData* FakeMachine::FindValue(setup::RegistryRoot root, const std::string& keyPath,
                                                       const std::string& name) const {
    const auto found = values_.find(KeyName(root, keyPath) + "|" + name);
    return found == values_.end() ? nullptr : &found->second;
}

// True for saved shortcuts as well, since SaveShortcut also enters them in files_.
bool FakeMachine::FileExists(const std::string& path) const { return files_.count(path) != 0; }

bool FakeMachine::FolderExists(const std::string& path) const {
    return folders_.count(IncludeTrailingBackslash(path)) != 0;
}

std::optional<uint64_t> FakeMachine::FileSize(const std::string& path) const {
    const auto content = Content(path);
    if (!content) return std::nullopt;
    return content->size();
}

// Returns only the folders made by this call, outermost first. Taking them away again must go from
// the back, as RemoveEmptyFolder refuses a folder that still holds another.
std::vector<std::string> FakeMachine::CreateFolderPath(const std::string& folder) {
    const std::string whole = IncludeTrailingBackslash(folder);
    // Takes only paths that begin with a drive letter and colon; the length is tested first so
    // that whole[1] can be read.
    if (whole.size() < 3 || whole[1] != ':') throw Failure("Cannot create the folder " + whole, whole, kNoPath);
    std::vector<std::string> created;
    for (const auto& prefix : FolderPrefixes(whole)) {
        // Folders already there are passed over before the faults are looked at, so failFolders
        // matters only for those still to be made.
        if (folders_.count(prefix)) continue;
        // A missing drive cannot be made; a folder may be refused.
        if (prefix.size() == 3) throw Failure("Cannot create the folder " + whole, whole, kNoPath);
        // A file of the same name blocks the folder too. Outer folders made earlier in this call
        // stay: refusing "C:\A\B\" leaves a new "C:\A\" behind.
        if (failFolders.count(prefix) || files_.count(StripTrailingBackslash(prefix)))
            throw Failure("Cannot create the folder " + prefix, prefix, kAccessDenied);
        folders_.insert(prefix);
        created.push_back(prefix);
    }
    return created;
}

void FakeMachine::CopyFileOver(const std::string& source, const std::string& dest) {
    // Takes a copy, so whatever duringLongCopy does to the source no longer changes what is
    // written. The order of the checks below decides which exception is seen when several faults
    // apply.
    const auto content = Content(source);
    if (!content) throw OpenFailure(source, kNoFile);
    if (heldExclusively.count(source))
        throw WithContext(EFileHeldExclusively("Cannot open file " + source), source, kSharingViolation);
    if (failCopyTo.count(dest)) throw CreateFailure(dest, kAccessDenied);
    // A busy destination gets its own exception type, so a caller can tell it from one where
    // access is denied.
    if (inUse.count(dest) || heldExclusively.count(dest))
        throw WithContext(EFileInUse("Cannot create file " + dest), dest, kSharingViolation);
    RequireFolderOf(dest);
    if (longCopies.count(dest)) {
        if (duringLongCopy) duringLongCopy();
        // Asked after the callback, which may be what requests the stop, and before the table is
        // written, so a cancelled copy leaves the old destination untouched.
        if (StopRequested()) throw OperationCancelled{};
    }
    files_[dest] = *content;
    // A copy of a saved shortcut is a shortcut; a copy of anything else is not.
    if (const auto link = shortcuts_.find(source); link != shortcuts_.end())
        shortcuts_[dest] = link->second;
    else
        shortcuts_.erase(dest);
}

void FakeMachine::RemoveFile(const std::string& path) {
    if (failRemovals.count(path)) throw Failure("Cannot remove the file", path, kAccessDenied);
    if (heldExclusively.count(path)) throw Failure("Cannot remove the file", path, kSharingViolation);
    // A missing file is no error and is not entered in removed_, but a fault set for its name
    // throws even then.
    if (!files_.erase(path)) return;
    shortcuts_.erase(path);
    removed_.push_back(path);
}

void FakeMachine::ReplaceAtRestart(const std::string& staged, const std::string& dest) {
    // The staged file must exist by now, the destination need not. The move is only noted; files_
    // stays as it is.
    if (!files_.count(staged)) throw CreateFailure(dest, kNoFile);
    if (failRestartMoves.count(dest))
        throw Failure("Cannot replace the file when Windows restarts", dest, kAccessDenied);
    pendingRenames_.emplace_back(staged, dest);
}

void FakeMachine::CancelReplaceAtRestart(const std::string& staged, const std::string& dest) {
    if (failRestartCancels.count(staged))
        throw Failure("Cannot call off the replacement at restart", dest, kAccessDenied);
    // Matches by the staged file alone; dest serves only the error message. Finding nothing to
    // call off is no error.
    pendingRenames_.erase(std::remove_if(pendingRenames_.begin(), pendingRenames_.end(),
                                         [&](const auto& rename) { return SameName(rename.first, staged); }),
                          pendingRenames_.end());
}

std::optional<uint64_t> FakeMachine::FreeSpace(const std::string& folder) const {
    // Noted even on a const machine, which is why the list is mutable.
    freeSpaceAsked.push_back(folder);
    return freeBytes;
}

std::optional<std::string> FakeMachine::ReadTextFile(const std::string& path) const {
    // Held and missing files both give nullopt, so a caller cannot tell them apart by this answer.
    if (heldExclusively.count(path)) return std::nullopt;
    return Content(path);
}

void FakeMachine::WriteTextFile(const std::string& path, const std::string& text) {
    if (failWrites.count(path)) throw CreateFailure(path, kAccessDenied);
    RequireFolderOf(path);
    files_[path] = text;
}

std::optional<std::string> FakeMachine::ReadIniValue(const std::string& iniFile, const std::string& section,
                                                     const std::string& key) const {
    const auto content = Content(iniFile);
    if (!content) return std::nullopt;
    const std::vector<std::string> lines = Lines(*content);
    const auto where = SectionLines(lines, section);
    if (!where) return std::nullopt;
    // The first matching key wins. An entry "Key=" gives an empty string, not nullopt, and blanks
    // around the value are dropped.
    for (size_t at = where->first; at < where->second; ++at)
        if (KeyOf(lines[at]) && SameName(*KeyOf(lines[at]), key))
            return Trimmed(lines[at].substr(lines[at].find('=') + 1));
    return std::nullopt;
}

void FakeMachine::WriteIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                                const std::string& value) {
    if (failIniFiles.count(iniFile)) throw CreateFailure(iniFile, kAccessDenied);
    // Must come before EditIni, which would make the file whether or not its folder exists.
    RequireFolderOf(iniFile);
    EditIni(iniFile, section, key, value);
}

bool FakeMachine::RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const {
    return keys_.count(KeyName(root, keyPath)) != 0;
}

setup::RegistryValue FakeMachine::ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                    const std::string& name) const {
    setup::RegistryValue result;
    // For a missing key the result goes back as it was constructed; ValueMissing means that the
    // key is there without the value.
    if (!RegistryKeyExists(root, keyPath)) return result;
    const RegistryData* value = FindValue(root, keyPath, name);
    if (!value) {
        result.kind = setup::RegistryValue::Kind::ValueMissing;
    } else if (value->type != kRegistryString) {
        result.kind = setup::RegistryValue::Kind::NotString;
    } else {
        result.kind = setup::RegistryValue::Kind::String;
        // Ends at the first zero; with none, find gives npos and the whole text is kept.
        result.text = value->bytes.substr(0, value->bytes.find('\0'));
    }
    return result;
}

std::vector<std::string> FakeMachine::CreateKeys(setup::RegistryRoot root, const std::string& keyPath) {
    std::vector<std::string> created;
    // The added backslash lets the loop reach the last key as well: "Software\Acme" gives
    // "Software" and then "Software\Acme".
    const std::string whole = keyPath + "\\";
    for (size_t at = whole.find('\\'); at != std::string::npos; at = whole.find('\\', at + 1)) {
        const std::string key = whole.substr(0, at);
        // insert tells whether the key was new, so keys already there are left out of the result.
        // Names are returned without the root, outermost first.
        if (keys_.insert(KeyName(root, key)).second) created.push_back(key);
    }
    return created;
}

std::vector<std::string> FakeMachine::WriteRegistryString(setup::RegistryRoot root, const std::string& keyPath,
                                                          const std::string& name, const std::string& value) {
    // Checked before CreateKeys, so a refused write leaves no new keys behind.
    if (failRegistry.count(KeyName(root, keyPath))) throw Failure("Cannot write the registry value " + name,
                                                                  KeyName(root, keyPath), kAccessDenied);
    auto created = CreateKeys(root, keyPath);
    values_[KeyName(root, keyPath) + "|" + name] = {kRegistryString, value + '\0'};
    return created;
}

std::vector<std::string> FakeMachine::WriteRegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                         const std::string& name, uint32_t value) {
    if (failRegistry.count(KeyName(root, keyPath))) throw Failure("Cannot write the registry value " + name,
                                                                  KeyName(root, keyPath), kAccessDenied);
    auto created = CreateKeys(root, keyPath);
    values_[KeyName(root, keyPath) + "|" + name] = DwordData(value);
    return created;
}

void FakeMachine::SaveShortcut(const ShortcutLink& link, const std::string& linkFile) {
    if (failShortcuts.count(linkFile)) throw Failure("Cannot save the shortcut", linkFile, kAccessDenied);
    RequireFolderOf(linkFile);
    shortcuts_[linkFile] = link;
    // The second entry makes the link an ordinary file to FileExists, CopyFileOver and RemoveFile,
    // which keep both tables in step.
    files_[linkFile] = "shortcut to " + link.target;
}

}  // namespace pellmark::install::testing

namespace pellmark::install::testing {

// Gives type and bytes unchanged, in the form WriteRegistryData takes, where ReadRegistryValue
// returns text only for strings.
std::optional<RegistryData> FakeMachine::ReadRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                                          const std::string& name) const {
    const RegistryData* value = FindValue(root, keyPath, name);
    if (!value) return std::nullopt;
    return *value;
}

void FakeMachine::WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                    const RegistryData& data) {
    const std::string key = KeyName(root, keyPath);
    if (failRegistry.count(key)) throw Failure("Cannot write the registry value " + name, key, kAccessDenied);
    // Unlike the string and DWORD writes, this one makes no keys: a missing key is a failure.
    if (!keys_.count(key)) throw Failure("Cannot write the registry value " + name, key, kNoFile);
    values_[key + "|" + name] = data;
}

bool FakeMachine::FolderIsEmpty(const std::string& folder) const {
    const std::string whole = IncludeTrailingBackslash(folder);
    // A folder that does not exist is not called empty.
    if (!folders_.count(whole)) return false;
    for (const auto& [path, content] : files_)
        if (StartsWith(path, whole)) return false;
    // The size test leaves out the folder itself, which StartsWith would match as well.
    for (const auto& other : folders_)
        if (other.size() > whole.size() && StartsWith(other, whole)) return false;
    return true;
}

void FakeMachine::RemoveEmptyFolder(const std::string& folder) {
    const std::string whole = IncludeTrailingBackslash(folder);
    // A path of three characters or fewer, such as "C:\", is a drive and is refused like a fault.
    if (failRemovals.count(whole) || whole.size() <= 3) throw Failure("Cannot remove the folder", whole, kAccessDenied);
    if (!folders_.count(whole)) return;
    if (!FolderIsEmpty(whole)) throw Failure("Cannot remove the folder", whole, kNotEmpty);
    folders_.erase(whole);
}

bool FakeMachine::IniFileIsEmpty(const std::string& iniFile) const {
    const std::optional<std::string> text = ReadTextFile(iniFile);
    // A missing or held file has no text to judge and counts as not empty.
    return text && IniTextIsEmpty(*text);
}

void FakeMachine::DeleteIniValue(const std::string& iniFile, const std::string& section, const std::string& key) {
    if (failRemovals.count(iniFile))
        throw Failure("Cannot delete the INI value " + section + "\\" + key, iniFile, kAccessDenied);
    // Without this check EditIni would create the missing file just to delete a value from it.
    if (files_.count(iniFile)) EditIni(iniFile, section, key, std::nullopt);
}

void FakeMachine::DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath, const std::string& name) {
    const std::string key = KeyName(root, keyPath);
    if (failRemovals.count(key)) throw Failure("Cannot delete the registry value " + name, key, kAccessDenied);
    // The key stays even when its last value goes; DeleteEmptyRegistryKey has to be called for it.
    values_.erase(key + "|" + name);
}

bool FakeMachine::RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const {
    const std::string key = KeyName(root, keyPath);
    if (!keys_.count(key)) return false;
    // The "|" keeps the values of a key "Acme2" from counting for "Acme". Values in subkeys do not
    // match here, but the subkeys themselves are found below.
    for (const auto& [name, data] : values_)
        if (StartsWith(name, key + "|")) return false;
    for (const auto& other : keys_)
        if (StartsWith(other, key + "\\")) return false;
    return true;
}

void FakeMachine::DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) {
    const std::string key = KeyName(root, keyPath);
    if (failRemovals.count(key)) throw Failure("Cannot delete the registry key", key, kAccessDenied);
    if (!keys_.count(key)) return;
    // Erasing a key that still has values would leave them in values_ with no key to belong to.
    if (!RegistryKeyIsEmpty(root, keyPath)) throw Failure("Cannot delete the registry key", key, kNotEmpty);
    keys_.erase(key);
}

}  // namespace pellmark::install::testing
