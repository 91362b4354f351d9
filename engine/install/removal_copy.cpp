/*
 * Builds and parses the command line that hands a folder's removal to a copy of the program, and
 * recognises such a copy by its path. The builder reads its own line back through the parser, so
 * the two must change together. DeferredSelfRemoval wraps the real machine: it notes the removal
 * of the original program, and of folders that hold nothing else, and from then on answers as if
 * they were gone. RemoveDeferred makes those removals at the end, the program first and then its
 * folders from the inside out.
 */
#include "engine/install/removal_copy.h"

#include <utility>
#include <string_view>

#include "engine/core/paths.h"
#include "engine/install/install_plan.h"
#include "engine/setup/run_switches.h"

namespace pellmark::install {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    return pos;
}

// "X:\..." or "\\server\share\...", below its root, without "." or ".."
// components that could lead the removal somewhere else.
bool IsRemovableFolder(const std::string& folder) {
    const bool drivePath = folder.size() >= 3 && IsDriveLetter(folder[0]) && folder[1] == ':' && folder[2] == '\\';
    // A "\\?\" path also starts with two backslashes, so it has to be ruled out by itself.
    const bool sharePath = folder.rfind("\\\\", 0) == 0 && folder.rfind("\\\\?\\", 0) != 0;
    if (!drivePath && !sharePath) return false;
    if (IsRootPath(folder) || FoldersBelowRoot(folder).empty()) return false;
    // The entries are paths, so each is cut down to its last name for the test; one "." or ".."
    // refuses the folder.
    for (const std::string& below : FoldersBelowRoot(folder)) {
        const std::string name = FileNameOf(StripTrailingBackslash(below));
        if (IsSelfOrParentName(name)) return false;
    }
    return true;
}

// A decimal number in 1 .. 0xFFFFFFFF (a process id, a handle value).
std::optional<uint32_t> ParseNumber(std::string_view digits) {
    // Ten digits are the length of 4294967295, so the sum below cannot overflow 64 bits.
    // 9999999999 gets through here and is refused by the range check at the end.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value == 0 || value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace

bool StartsWithRemovalSwitch(const std::string& arguments) {
    const std::string_view token = kRemovalSwitch;
    if (arguments.compare(0, token.size(), token) != 0) return false;
    // The switch must be a whole word: a longer word that merely begins with it does not count.
    return arguments.size() == token.size() || IsBlank(arguments[token.size()]);
}

// Reads the switch, the folder in quotes, a process id and optionally "/S" with a handle. It is
// all or nothing: any part that is missing, malformed or left over gives nullopt, so no removal
// starts from a half-understood line.
std::optional<RemovalRequest> ParseRemovalSwitch(const std::string& arguments) {
    if (!StartsWithRemovalSwitch(arguments)) return std::nullopt;
    const std::string_view text = arguments;
    size_t pos = SkipBlanks(text, std::string_view(kRemovalSwitch).size());
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    // The folder ends at the next quote whatever precedes it, so a "\" before the quote is an
    // ordinary character.
    const size_t close = text.find('"', pos + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string folder(text.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    // Without this, a number stuck to the closing quote, as in "C:\App\"12, would pass as the
    // process id.
    if (pos >= text.size() || !IsBlank(text[pos])) return std::nullopt;
    pos = SkipBlanks(text, pos);
    // Each call moves pos past the word it returns. At the end of the text it returns an empty
    // word, which ParseNumber refuses where a number is required and which otherwise means that no
    // "/S" follows.
    const auto nextToken = [&text, &pos] {
        pos = SkipBlanks(text, pos);
        size_t end = pos;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        const std::string_view token = text.substr(pos, end - pos);
        pos = end;
        return token;
    };
    const std::optional<uint32_t> processId = ParseNumber(nextToken());
    if (!processId) return std::nullopt;
    std::optional<uint32_t> resultHandle;
    if (const std::string_view flag = nextToken(); !flag.empty()) {
        if (flag != "/S") return std::nullopt;
        // After "/S" the handle is no longer optional.
        resultHandle = ParseNumber(nextToken());
        if (!resultHandle) return std::nullopt;
    }
    if (SkipBlanks(text, pos) != text.size()) return std::nullopt;
    if (!IsRemovableFolder(folder)) return std::nullopt;
    return RemovalRequest{IncludeTrailingBackslash(folder), *processId, resultHandle};
}

// An empty string means there is nothing to carry; nullopt means the log path cannot be carried,
// because TakeRunSwitches does not give back the same path with nothing left over.
std::optional<std::string> CarriedSwitches(const std::optional<std::string>& logFile) {
    if (!logFile) return "";
    const std::string text = "/LOG=\"" + *logFile + "\"";
    const setup::RunSwitches readBack = setup::TakeRunSwitches(text);
    if (readBack.logFile != logFile || !readBack.rest.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> RemovalSwitchCommandLine(const std::string& copyPath, const std::string& installFolder,
                                                    uint32_t originalProcessId,
                                                    std::optional<uint32_t> silentResultHandle,
                                                    const std::string& carriedSwitches) {
    // The read-back below covers the arguments but not the program's path, so a quote that would
    // end that path early is refused here.
    if (copyPath.empty() || copyPath.find('"') != std::string::npos) return std::nullopt;
    // Folder "C:\App" with process 1234 and handle 56 gives the switch, then "C:\App\" 1234 /S 56.
    // The C runtime's argument splitting would take the \" as an escaped quote, so the line has to
    // be parsed as raw text.
    std::string arguments = std::string(kRemovalSwitch) + " \"" + IncludeTrailingBackslash(installFolder) + "\" " +
                            std::to_string(originalProcessId);
    if (silentResultHandle) arguments += " /S " + std::to_string(*silentResultHandle);
    // Only a line that reads back as the same request is ever started: the
    // carried switches are taken off whole and leave the removal switch.
    const std::string withSwitches = carriedSwitches.empty() ? arguments : carriedSwitches + " " + arguments;
    if (setup::TakeRunSwitches(withSwitches).rest != arguments) return std::nullopt;
    const std::optional<RemovalRequest> readBack = ParseRemovalSwitch(arguments);
    // A process id or handle of 0 ends here, since ParseNumber refuses zero; so does a folder that
    // IsRemovableFolder turns down.
    if (!readBack || readBack->originalProcessId != originalProcessId ||
        readBack->silentResultHandle != silentResultHandle)
        return std::nullopt;
    return "\"" + copyPath + "\" " + withSwitches;
}

// Process 1234 at tick 5678 gives "pellmark_uninstall_1234_5678". IsRemovalCopyPath relies on the
// tick coming last and being all digits.
std::string RemovalCopyFolderName(uint32_t originalProcessId, uint32_t tick) {
    return "pellmark_uninstall_" + std::to_string(originalProcessId) + "_" + std::to_string(tick);
}

// Accepts only a program lying directly in a folder named by RemovalCopyFolderName for this
// process, itself directly in tempFolder. The tick is not known here, so any digits will do.
bool IsRemovalCopyPath(const std::string& programPath, const std::string& tempFolder, uint32_t originalProcessId) {
    const size_t programSeparator = programPath.find_last_of('\\');
    if (programSeparator == std::string::npos || programSeparator + 1 == programPath.size()) return false;
    const std::string copyFolder = programPath.substr(0, programSeparator);
    const size_t folderSeparator = copyFolder.find_last_of('\\');
    if (folderSeparator == std::string::npos) return false;
    if (!SamePath(copyFolder.substr(0, folderSeparator + 1), tempFolder)) return false;
    const std::string name = copyFolder.substr(folderSeparator + 1);
    // Tick 0 adds exactly one digit. Dropping it leaves "pellmark_uninstall_1234_", whose final
    // "_" keeps process 1234 from matching a folder made for 12345.
    const std::string prefix = RemovalCopyFolderName(originalProcessId, 0);
    const std::string_view start = std::string_view(prefix).substr(0, prefix.size() - 1);  // up to the tick
    // A name that stops before the tick is refused as well.
    if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0) return false;
    for (size_t i = start.size(); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The folder is cut from program_, as the parameter has been moved from by then; program_ must
// therefore stay declared before folder_. The folder keeps its trailing "\".
DeferredSelfRemoval::DeferredSelfRemoval(UninstallMachine& machine, std::string originalProgram,
                                         HoldsOnlyEntry holdsOnly)
    : machine_(machine),
      program_(std::move(originalProgram)),
      folder_(program_.substr(0, program_.size() - FileNameOf(program_).size())),
      holdsOnly_(std::move(holdsOnly)) {}

bool DeferredSelfRemoval::IsProgram(const std::string& path) const { return SamePath(path, program_); }

bool DeferredSelfRemoval::IsDeferredFolder(const std::string& folder) const {
    const std::string whole = IncludeTrailingBackslash(folder);
    for (const std::string& deferred : deferredFolders_)
        if (SamePath(whole, deferred)) return true;
    return false;
}

// Tells whether the folder is the next one that can be deferred. That is first the program's own
// folder, once the program is deferred, and after that the parent of the folder deferred last.
// With "C:\Vendor\App\" deferred, only "C:\Vendor\" qualifies, and only while App is all it holds.
// holdsOnly_ is asked about a single name because the deferred item is still on disk. The chain
// stops below the root.
bool DeferredSelfRemoval::HoldsOnlyDeferred(const std::string& folder) const {
    const std::string whole = IncludeTrailingBackslash(folder);
    if (deferredFolders_.empty())
        return programDeferred_ && !folder_.empty() && SamePath(whole, folder_) &&
               holdsOnly_(folder_, FileNameOf(program_));
    const std::string below = StripTrailingBackslash(deferredFolders_.back());
    const std::string above = FolderOf(below);
    return !above.empty() && !IsRootPath(above) && SamePath(whole, above) &&
           holdsOnly_(above, FileNameOf(below));
}

// Makes the noted removals for real and stops at the first failure, returning that item with its
// reason. What was done is struck off, so another call resumes at the item that failed.
std::optional<FailedItem> DeferredSelfRemoval::RemoveDeferred() {
    if (programDeferred_) {
        if (auto why = FailureOf([&] { machine_.RemoveFile(program_); })) return FailedItem{program_, *why};
        programDeferred_ = false;
    }
    while (!deferredFolders_.empty()) {
        // Folders were added from the inside out, so the front one is the innermost; its parent
        // cannot be empty before it is gone. The reference is into the list, hence the erase comes
        // last.
        const std::string& folder = deferredFolders_.front();
        if (auto why = FailureOf([&] { machine_.RemoveEmptyFolder(folder); })) return FailedItem{folder, *why};
        deferredFolders_.erase(deferredFolders_.begin());
    }
    return std::nullopt;
}

bool DeferredSelfRemoval::FileExists(const std::string& path) const {
    if (programDeferred_ && IsProgram(path)) return false;
    return machine_.FileExists(path);
}

bool DeferredSelfRemoval::FolderExists(const std::string& path) const {
    if (IsDeferredFolder(path)) return false;
    return machine_.FolderExists(path);
}

// Answers as for a file that cannot be read, in step with FileExists.
std::optional<std::string> DeferredSelfRemoval::ReadTextFile(const std::string& path) const {
    if (programDeferred_ && IsProgram(path)) return std::nullopt;
    return machine_.ReadTextFile(path);
}

void DeferredSelfRemoval::RemoveFile(const std::string& path) {
    // The machine is asked directly, not through the override, which would hide a program already
    // deferred. If the program is not on disk, nothing is deferred and the call goes on to the
    // machine.
    if (IsProgram(path) && machine_.FileExists(path)) {
        programDeferred_ = true;
        return;
    }
    machine_.RemoveFile(path);
}

bool DeferredSelfRemoval::FolderIsEmpty(const std::string& folder) const {
    if (IsDeferredFolder(folder)) return false;  // gone
    // A folder left with just the deferred item counts as empty, so a caller that removes only
    // empty folders goes on to remove it.
    return HoldsOnlyDeferred(folder) || machine_.FolderIsEmpty(folder);
}

void DeferredSelfRemoval::RemoveEmptyFolder(const std::string& folder) {
    // Keeps a repeated call from listing the folder twice or reaching the machine while the folder
    // still exists.
    if (IsDeferredFolder(folder)) return;
    // Noting this folder makes its parent the next candidate, so the caller has to work from the
    // inside out.
    if (HoldsOnlyDeferred(folder)) {
        deferredFolders_.push_back(IncludeTrailingBackslash(folder));
        return;
    }
    machine_.RemoveEmptyFolder(folder);
}

// The INI and registry calls from here on go straight to the machine and take effect at once; only
// the program and its folders are held back.
void DeferredSelfRemoval::DeleteIniValue(const std::string& iniFile, const std::string& section,
                                         const std::string& key) {
    machine_.DeleteIniValue(iniFile, section, key);
}

bool DeferredSelfRemoval::IniFileIsEmpty(const std::string& iniFile) const { return machine_.IniFileIsEmpty(iniFile); }

bool DeferredSelfRemoval::RegistryKeyExists(setup::RegistryRoot root, const std::string& keyPath) const {
    return machine_.RegistryKeyExists(root, keyPath);
}

setup::RegistryValue DeferredSelfRemoval::ReadRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                            const std::string& name) const {
    return machine_.ReadRegistryValue(root, keyPath, name);
}

void DeferredSelfRemoval::DeleteRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                              const std::string& name) {
    machine_.DeleteRegistryValue(root, keyPath, name);
}

// Needs no adjusting, unlike FolderIsEmpty: earlier deletions in the registry have really been
// made by now.
bool DeferredSelfRemoval::RegistryKeyIsEmpty(setup::RegistryRoot root, const std::string& keyPath) const {
    return machine_.RegistryKeyIsEmpty(root, keyPath);
}

void DeferredSelfRemoval::DeleteEmptyRegistryKey(setup::RegistryRoot root, const std::string& keyPath) {
    machine_.DeleteEmptyRegistryKey(root, keyPath);
}

// Not held back until RemoveDeferred, so if that fails later, the key is already gone.
void DeferredSelfRemoval::DeleteRegistryKeyTree(setup::RegistryRoot root, const std::string& keyPath) {
    machine_.DeleteRegistryKeyTree(root, keyPath);
}

std::optional<std::string> DeferredSelfRemoval::ReadIniValue(const std::string& iniFile, const std::string& section,
                                                             const std::string& key) const {
    return machine_.ReadIniValue(iniFile, section, key);
}

std::optional<RegistryData> DeferredSelfRemoval::ReadRegistryData(setup::RegistryRoot root,
                                                                  const std::string& keyPath,
                                                                  const std::string& name) const {
    return machine_.ReadRegistryData(root, keyPath, name);
}

void DeferredSelfRemoval::WriteIniValue(const std::string& iniFile, const std::string& section,
                                        const std::string& key, const std::string& value) {
    machine_.WriteIniValue(iniFile, section, key, value);
}

void DeferredSelfRemoval::WriteRegistryData(setup::RegistryRoot root, const std::string& keyPath,
                                            const std::string& name, const RegistryData& data) {
    machine_.WriteRegistryData(root, keyPath, name, data);
}

void DeferredSelfRemoval::PutFileBack(const std::string& replacement, const std::string& path) {
    machine_.PutFileBack(replacement, path);
}

// Like the other writes, done immediately; RemoveDeferred neither repeats nor reverses it.
void DeferredSelfRemoval::WriteValueInExistingKey(setup::RegistryRoot root, const std::string& keyPath,
                                                  const std::string& name, const std::string& text) {
    machine_.WriteValueInExistingKey(root, keyPath, name, text);
}

}  // namespace pellmark::install
