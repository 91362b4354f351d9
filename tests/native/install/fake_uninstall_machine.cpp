/*
 * Plays a Windows machine from sorted tables of files, folders, INI values, registry keys and
 * registry values. The uninstall calls work on these tables directly, while the nested InstallSide
 * forwards the shared calls and writes its own results into the same tables, so each side sees at
 * once what the other did. Compound names are joined with "|" and "\", which puts everything below
 * a file or key in one run of the order that WithPrefix can collect. Methods that can fail make
 * their checks first and throw before they change a table, so a failed call leaves the machine as
 * it was.
 */
#include "tests/native/install/fake_uninstall_machine.h"

#include <algorithm>
#include <cctype>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "engine/fs/file_system.h"
#include "tests/native/install/forwarding_machine.h"

namespace pellmark::install::testing {

namespace {

// Cause texts in the wording Windows gives its system errors, so a failure here reads like one
// from a real machine.
constexpr const char* kAccessDenied = "Access is denied.";
constexpr const char* kNotEmpty = "The directory is not empty.";
constexpr const char* kNoFile = "The system cannot find the file specified.";
constexpr const char* kNoPath = "The system cannot find the path specified.";

// Keeps the closing backslash, because folders_ stores its names that way: "C:\A\b.txt" gives
// "C:\A\". The trailing backslash is stripped before the search so that a folder's own ending is
// not taken for its parent's. A path without a backslash gives "".
std::string ParentFolder(const std::string& path) {
    const auto last = StripTrailingBackslash(path).find_last_of('\\');
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// Two texts are equal under NoCaseLess when neither sorts before the other, so "C:\ACME\x" starts
// with "c:\acme\". An empty prefix matches every text.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && !NoCaseLess()(text.substr(0, prefix.size()), prefix) &&
           !NoCaseLess()(prefix, text.substr(0, prefix.size()));
}

// These two overloads let WithPrefix read the name from a set's entry and from a map's entry
// alike.
const std::string& Name(const std::string& entry) { return entry; }
template <class T>
const std::string& Name(const std::pair<const std::string, T>& entry) {
    return entry.first;
}

// Every entry of an ordered table whose name starts with the prefix.
template <class Table>
auto WithPrefix(Table& table, const std::string& prefix) {
    // Iterators are collected rather than names, so a caller can erase them one after another:
    // erasing from a set or map leaves the iterators to other entries valid.
    std::vector<decltype(table.begin())> found;
    // Names sharing a prefix stand together in the NoCaseLess order, beginning at lower_bound, so
    // the first name that does not match ends the search.
    for (auto it = table.lower_bound(prefix); it != table.end() && StartsWith(Name(*it), prefix); ++it)
        found.push_back(it);
    return found;
}

// "." and ".." resolved as the system does before it opens a path.
std::string Resolved(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Running while start <= size gives a path that ends in "\" one last empty part, which keeps
    // its closing backslash when the parts are joined. Thus "C:\A\..\b.txt" becomes "C:\b.txt",
    // and "C:\A\" stays as it is.
    for (size_t end; start <= path.size(); start = end + 1) {
        end = std::min(path.find('\\', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // The first part, the drive, is never popped: "C:\..\x" gives "C:\x".
            if (parts.size() > 1) parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
    }
    std::string whole;
    for (size_t i = 0; i < parts.size(); ++i) whole += (i ? "\\" : "") + parts[i];
    return whole;
}

// The terminating null is stored with the text, as registry strings usually have it; readers of
// the text cut at the first null.
RegistryData StringData(const std::string& text) { return {kRegistryString, text + '\0'}; }

RegistryData DwordData(uint32_t number) {
    std::string bytes;
    // Lowest byte first, as Windows stores a DWORD: 258 (0x0102) becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
    return {kRegistryDword, bytes};
}

// How a value shows in a snapshot: a string as its text, a number after
// "#", any other type as its number and bytes in hex.
std::string ShownData(const RegistryData& data) {
    if (data.type == kRegistryString) return " = " + data.bytes.substr(0, data.bytes.find('\0'));
    // A DWORD that is not four bytes long falls through to the hex form, so odd data still shows
    // in full.
    if (data.type == kRegistryDword && data.bytes.size() == 4) {
        uint32_t number = 0;
        // Goes from the highest byte down, undoing DwordData: 02 01 00 00 gives 258. The cast
        // keeps bytes from 0x80 up from being sign-extended into the number.
        for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(data.bytes[i]);
        return " # " + std::to_string(number);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : data.bytes) {
        // Without the cast a byte from 0x80 up could be a negative char, and the shift would give
        // an index before the digits. 0xAF shows as "af".
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[c & 15];
    }
    return " type " + std::to_string(data.type) + ": " + hex;
}

// Only builds the exception; the caller throws it.
Exception Failure(const std::string& message, const std::string& path, const std::string& cause) {
    return WithContext(Exception(message), path, cause);
}

}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    // Every table is ordered by this comparison, so it also decides which names are the same
    // entry. Writing to "c:\a.txt" when "C:\A.txt" exists changes that entry and keeps its first
    // spelling. The casts are needed because toupper is undefined for negative values.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

// The install run's view of the same machine.
class FakeUninstallMachine::InstallSide : public ForwardingMachine, public InstallMachine {
public:
    // The same machine is passed twice: to the base as a plain Machine for the forwarded calls,
    // and to m_ for direct use of its private tables.
    explicit InstallSide(FakeUninstallMachine& machine) : ForwardingMachine(machine), m_(machine) {}

    std::optional<uint64_t> FileSize(const std::string& path) const override {
        const auto content = m_.Content(path);
        if (!content) return std::nullopt;
        return content->size();
    }
    // Undoing an installation is tested with FakeMachine; here the
    // removals of the uninstall side serve.
    std::optional<uint64_t> FreeSpace(const std::string&) const override { return std::nullopt; }
    std::vector<std::string> CreateFolderPath(const std::string& folder) override { return m_.CreateFolders(folder); }
    // The source is checked before the destination's folder, so when both are missing the source
    // is the one reported. An existing destination is overwritten, and failRemove is not asked.
    void CopyFileOver(const std::string& source, const std::string& dest) override {
        const auto content = m_.Content(source);
        if (!content) throw OpenFailure(source, kNoFile);
        RequireFolderOf(dest);
        m_.files_[dest] = *content;
    }
    // Refuses every request, so no replacement is ever pending and CancelReplaceAtRestart has
    // nothing to undo.
    void ReplaceAtRestart(const std::string&, const std::string& dest) override {
        throw CreateFailure(dest, kAccessDenied);
    }
    void CancelReplaceAtRestart(const std::string&, const std::string&) override {}
    void WriteTextFile(const std::string& path, const std::string& text) override {
        RequireFolderOf(path);
        m_.files_[path] = text;
    }
    std::vector<std::string> WriteRegistryString(setup::RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name, const std::string& value) override {
        // Keys that had to be made are returned outermost first and without the root's name; the
        // list is empty when the whole path was there already.
        auto created = m_.CreateKeys(root, keyPath);
        m_.values_[KeyName(root, keyPath) + "|" + name] = StringData(value);
        return created;
    }
    std::vector<std::string> WriteRegistryDword(setup::RegistryRoot root, const std::string& keyPath,
                                                const std::string& name, uint32_t value) override {
        auto created = m_.CreateKeys(root, keyPath);
        m_.values_[KeyName(root, keyPath) + "|" + name] = DwordData(value);
        return created;
    }
    // A shortcut becomes an ordinary file whose content names only the link's target, so
    // FileExists, RemoveFile and Snapshot treat it like any other file.
    void SaveShortcut(const ShortcutLink& link, const std::string& linkFile) override {
        RequireFolderOf(linkFile);
        m_.files_[linkFile] = "shortcut to " + link.target;
    }

private:
    // Installer writes never make folders on their own; CreateFolderPath has to come first.
    void RequireFolderOf(const std::string& path) const {
        if (!m_.folders_.count(ParentFolder(path))) throw CreateFailure(path, kNoPath);
    }
    FakeUninstallMachine& m_;
};

FakeUninstallMachine::FakeUninstallMachine() : installSide_(std::make_unique<InstallSide>(*this)) {
    folders_.insert("C:\\");
}

// Defined here, where InstallSide is a complete type, because the unique_ptr needs that to delete
// it.
FakeUninstallMachine::~FakeUninstallMachine() = default;

InstallMachine& FakeUninstallMachine::Installer() { return *installSide_; }

// The full name is the form used in keys_, in Snapshot and in failRemove. Any root other than
// LocalMachine is named as the current user's.
std::string FakeUninstallMachine::KeyName(setup::RegistryRoot root, const std::string& keyPath) {
    return std::string(root == setup::RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
           keyPath;
}

std::vector<std::string> FakeUninstallMachine::CreateFolders(const std::string& folder) {
    const std::string whole = IncludeTrailingBackslash(folder);
    // Only paths with a drive are accepted; a share such as "\\srv\share" is refused.
    if (whole.size() < 3 || whole[1] != ':') throw WithContext(Exception("Cannot create the folder"), whole, kNoPath);
    std::vector<std::string> created;
    // Each backslash ends one folder: "C:\A\B" visits "C:\", "C:\A\" and "C:\A\B\". Only those
    // newly inserted are returned, outermost first, so on a fresh machine the result is the last
    // two. A drive not there yet is made as well.
    for (size_t at = whole.find('\\'); at != std::string::npos; at = whole.find('\\', at + 1)) {
        const std::string prefix = whole.substr(0, at + 1);
        if (folders_.insert(prefix).second) created.push_back(prefix);
    }
    return created;
}

std::vector<std::string> FakeUninstallMachine::CreateKeys(setup::RegistryRoot root, const std::string& keyPath) {
    std::vector<std::string> created;
    // The added backslash lets the loop reach the last key too. "Software\Acme" makes "Software"
    // and then "Software\Acme", both kept without a trailing backslash.
    const std::string whole = keyPath + "\\";
    for (size_t at = whole.find('\\'); at != std::string::npos; at = whole.find('\\', at + 1))
        if (keys_.insert(KeyName(root, whole.substr(0, at))).second) created.push_back(whole.substr(0, at));
    return created;
}

void FakeUninstallMachine::AddFile(const std::string& path, const std::string& content) {
    AddFolder(ParentFolder(path));
    files_[path] = content;
}

void FakeUninstallMachine::AddFolder(const std::string& folder) { CreateFolders(folder); }

void FakeUninstallMachine::SetIni(const std::string& iniFile, const std::string& section, const std::string& key,
                                  const std::string& value) {
    // An existing file is left alone, since AddFile would replace its content with "". The values
    // live only in ini_ and do not show in the file's text.
    if (!files_.count(iniFile)) AddFile(iniFile, "");
    ini_[iniFile + "|" + section + "|" + key] = value;
}

void FakeUninstallMachine::AddKey(setup::RegistryRoot root, const std::string& keyPath) { CreateKeys(root, keyPath); }

void FakeUninstallMachine::SetRegistry(setup::RegistryRoot root, const std::string& keyPath, const std::string& name,
                                       const std::string& value) {
    SetRegistryData(root, keyPath, name, StringData(value));
}

void FakeUninstallMachine::SetRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                           const std::string& name, const RegistryData& data) {
    CreateKeys(root, keyPath);
    values_[KeyName(root, keyPath) + "|" + name] = data;
}

std::optional<std::string> FakeUninstallMachine::Content(const std::string& path) const {
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

bool FakeUninstallMachine::HoldsOnly(const std::string& folder, const std::string& name) const {
    const std::string whole = IncludeTrailingBackslash(folder);
    if (!folders_.count(whole)) return false;
    NoCaseSet entries;  // the names directly inside
    // Reduces each path below the folder to its first name, so with "C:\A\" both "C:\A\B\" and
    // "C:\A\B\c.txt" count as the one entry "B". The size check leaves out the folder itself.
    const auto note = [&](const std::string& path) {
        if (path.size() <= whole.size() || !StartsWith(path, whole)) return;
        const std::string rest = StripTrailingBackslash(path.substr(whole.size()));
        entries.insert(rest.substr(0, rest.find('\\')));
    };
    for (const auto& [path, content] : files_) note(path);
    for (const auto& below : folders_) note(below);
    // The count is tested first, so begin() is not dereferenced when the folder holds nothing.
    return entries.size() == 1 && !NoCaseLess()(*entries.begin(), name) && !NoCaseLess()(name, *entries.begin());
}

std::vector<std::string> FakeUninstallMachine::Snapshot(const std::string& leaveOut) const {
    std::vector<std::string> lines;
    const auto add = [&](const std::string& kind, const std::string& name, const std::string& content) {
        // The empty case is tested apart because every name starts with "". The prefix is compared
        // with the name without its kind, so leaving out a folder also drops the INI values of
        // files in it.
        if (leaveOut.empty() || !StartsWith(name, leaveOut)) lines.push_back(kind + " " + name + content);
    };
    for (const auto& [path, content] : files_) add("file", path, " = " + content);
    for (const auto& folder : folders_) add("folder", folder, "");
    for (const auto& [name, value] : ini_) add("ini", name, " = " + value);
    for (const auto& key : keys_) add("key", key, "");
    for (const auto& [name, value] : values_) add("value", name, ShownData(value));
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool FakeUninstallMachine::FileExists(const std::string& path) const { return files_.count(Resolved(path)) != 0; }

bool FakeUninstallMachine::FolderExists(const std::string& path) const {
    return folders_.count(IncludeTrailingBackslash(path)) != 0;
}

std::optional<std::string> FakeUninstallMachine::ReadTextFile(const std::string& path) const { return Content(path); }

void FakeUninstallMachine::RemoveFile(const std::string& given) {
    // The path is resolved before any lookup, so failRemove must list the file without "." or ".."
    // parts.
    const std::string path = Resolved(given);
    if (!files_.count(path)) return;
    if (failRemove.count(path)) throw Failure("Cannot remove the file", path, kAccessDenied);
    files_.erase(path);
    // The values go with their file; otherwise a file made later under this name would come back
    // with them. The "|" keeps "C:\a.ini" from taking the values of "C:\a.ini2".
    for (const auto& it : WithPrefix(ini_, path + "|")) ini_.erase(it);
}

bool FakeUninstallMachine::FolderIsEmpty(const std::string& folder) const {
    const std::string whole = IncludeTrailingBackslash(folder);
    // A folder that does not exist is not reported as empty.
    if (!folders_.count(whole)) return false;
    const auto inside = [&](const std::string& path) { return path.size() > whole.size() && StartsWith(path, whole); };
    return std::none_of(folders_.begin(), folders_.end(), inside) &&
           std::none_of(files_.begin(), files_.end(), [&](const auto& file) { return inside(file.first); });
}

void FakeUninstallMachine::RemoveEmptyFolder(const std::string& folder) {
    const std::string whole = IncludeTrailingBackslash(folder);
    if (!folders_.count(whole)) return;
    // Tested before failRemove, so a folder that still holds something is reported as not empty
    // even when its removal is set to fail.
    if (!FolderIsEmpty(whole)) throw Failure("Cannot remove the folder", whole, kNotEmpty);
    // Three characters or fewer means a drive's root such as "C:\", which can never be removed.
    if (failRemove.count(whole) || whole.size() <= 3) throw Failure("Cannot remove the folder", whole, kAccessDenied);
    folders_.erase(whole);
}

void FakeUninstallMachine::DeleteIniValue(const std::string& iniFile, const std::string& section,
                                          const std::string& key) {
    if (!files_.count(iniFile)) return;
    // Asked whether or not the value exists, unlike DeleteRegistryValue, which returns quietly for
    // a missing value before it looks at failRemove.
    if (failRemove.count(iniFile))
        throw Failure("Cannot delete the INI value " + section + "\\" + key, iniFile, kAccessDenied);
    ini_.erase(iniFile + "|" + section + "|" + key);
}

bool FakeUninstallMachine::IniFileIsEmpty(const std::string& iniFile) const {
    // Looks at the stored values alone: a file with text but no INI values counts as empty, and so
    // does one that does not exist.
    return WithPrefix(ini_, iniFile + "|").empty();
}

bool FakeUninstallMachine::RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const {
    return keys_.count(KeyName(root, keyPath)) != 0;
}

setup::RegistryValue FakeUninstallMachine::ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                             const std::string& name) const {
    setup::RegistryValue result;
    // A missing key returns the result just as it was constructed; ValueMissing is for a key that
    // exists without this value.
    if (!RegistryKeyExists(root, keyPath)) return result;
    const auto found = values_.find(KeyName(root, keyPath) + "|" + name);
    if (found == values_.end()) {
        result.kind = setup::RegistryValue::Kind::ValueMissing;
    } else if (found->second.type != kRegistryString) {
        result.kind = setup::RegistryValue::Kind::NotString;
    } else {
        result.kind = setup::RegistryValue::Kind::String;
        result.text = found->second.bytes.substr(0, found->second.bytes.find('\0'));
    }
    return result;
}

void FakeUninstallMachine::DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                               const std::string& name) {
    const std::string key = KeyName(root, keyPath);
    if (!values_.count(key + "|" + name)) return;
    if (failRemove.count(key)) throw Failure("Cannot delete the registry value " + name, key, kAccessDenied);
    values_.erase(key + "|" + name);
}

bool FakeUninstallMachine::RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const {
    const std::string key = KeyName(root, keyPath);
    // Values follow "|" and subkeys follow "\", so "Software\AcmeTools" does not count as content
    // of "Software\Acme". A missing key gives false.
    return keys_.count(key) && WithPrefix(values_, key + "|").empty() && WithPrefix(keys_, key + "\\").empty();
}

void FakeUninstallMachine::DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) {
    const std::string key = KeyName(root, keyPath);
    if (!keys_.count(key)) return;
    if (!RegistryKeyIsEmpty(root, keyPath))
        throw Failure("Cannot delete the registry key", key, "The key is not empty.");
    if (failRemove.count(key)) throw Failure("Cannot delete the registry key", key, kAccessDenied);
    keys_.erase(key);
}

void FakeUninstallMachine::WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name, const std::string& text) {
    const std::string key = KeyName(root, keyPath);
    // Never makes the key: a missing one fails with the same cause as one set to fail.
    if (!keys_.count(key) || failRemove.count(key)) throw Failure("Cannot write the registry value", key, kAccessDenied);
    values_[key + "|" + name] = StringData(text);
}

void FakeUninstallMachine::DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) {
    const std::string key = KeyName(root, keyPath);
    if (!keys_.count(key)) return;
    // Only the top key is looked up in failRemove; a subkey listed there does not stop the
    // deletion.
    if (failRemove.count(key)) throw Failure("Cannot delete the registry key", key, kAccessDenied);
    // The key's own values begin with key + "|", those of its subkeys with key + "\", hence two
    // passes. The key itself matches neither prefix and is erased last.
    for (const auto& it : WithPrefix(values_, key + "|")) values_.erase(it);
    for (const auto& it : WithPrefix(values_, key + "\\")) values_.erase(it);
    for (const auto& it : WithPrefix(keys_, key + "\\")) keys_.erase(it);
    keys_.erase(key);
}

std::optional<std::string> FakeUninstallMachine::ReadIniValue(const std::string& iniFile, const std::string& section,
                                                              const std::string& key) const {
    const auto found = ini_.find(iniFile + "|" + section + "|" + key);
    if (found == ini_.end()) return std::nullopt;
    return found->second;
}

std::optional<RegistryData> FakeUninstallMachine::ReadRegistryData(setup::RegistryRoot root,
                                                                   const std::string& keyPath,
                                                                   const std::string& name) const {
    // Type and bytes come back exactly as stored, terminating null included, so WriteRegistryData
    // can restore the same value. A missing key and a missing value both give nullopt.
    const auto found = values_.find(KeyName(root, keyPath) + "|" + name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void FakeUninstallMachine::WriteIniValue(const std::string& iniFile, const std::string& section,
                                         const std::string& key, const std::string& value) {
    // Checked here because SetIni would otherwise make the missing folders along with the file.
    if (!folders_.count(ParentFolder(iniFile))) throw CreateFailure(iniFile, kNoPath);
    SetIni(iniFile, section, key, value);
}

void FakeUninstallMachine::WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                             const std::string& name, const RegistryData& data) {
    const std::string key = KeyName(root, keyPath);
    // The key must exist already; SetRegistryData is the call that makes it.
    if (!keys_.count(key)) throw Failure("Cannot write the registry value " + name, key, kNoFile);
    values_[key + "|" + name] = data;
}

void FakeUninstallMachine::PutFileBack(const std::string& replacement, const std::string& path) {
    const auto content = Content(replacement);
    if (!content) throw OpenFailure(replacement, kNoFile);
    if (!folders_.count(ParentFolder(path))) throw CreateFailure(path, kNoPath);
    // Either name in failRemove stops the move. All checks come before the first write, so a
    // failure leaves both files untouched.
    if (failRemove.count(path) || failRemove.count(replacement))
        throw Failure("Cannot put the file back", path, kAccessDenied);
    files_[path] = *content;
    files_.erase(replacement);
}

}  // namespace pellmark::install::testing
