#include "engine/install/uninstall_run.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/medium_names.h"
#include "engine/core/paths.h"
#include "engine/core/sha256.h"
#include "engine/install/ini_reg_entry.h"
#include "engine/install/install_plan.h"
#include "engine/install/safe_names.h"
#include "engine/install/uninstall_log.h"
#include "engine/setup/config_values.h"
#include "engine/setup/product_title.h"

namespace pellmark::install {

namespace {

constexpr const char* kNoLog = "Unable to Find uninstall.cfg!!";
constexpr const char* kNoDigestWhy =
    "kept, as the uninstall entry holds no digest of the log: only what lies in the installation folder goes";
constexpr const char* kRunAgain =
    "\r\n\r\nThe uninstaller stays installed: run it again from the list of installed programs to remove them.";
constexpr const char* kAllRemoved = "All Files,Folders and Icons Removed";
constexpr const char* kAllButKept = "All Files,Folders and Icons Removed, except the system files you kept:";
constexpr const char* kAllButLeft = "All Files,Folders and Icons Removed, except what was kept so that nothing is lost:";
constexpr const char* kChangedSince = "changed since the installation";

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool HasWildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

bool IsRegistryKeyText(const std::string& item) { return StartsWithIgnoringCase(item, "HKEY_"); }
bool IsFolderText(const std::string& item) { return !item.empty() && item.back() == '\\'; }

// "HKEY_LOCAL_MACHINE\Software\Acme" -> the root and "Software\Acme".
struct LoggedKey {
    setup::RegistryRoot root;
    std::string keyPath;
};
std::optional<LoggedKey> ParseLoggedKey(const std::string& text) {
    for (const auto root : {setup::RegistryRoot::LocalMachine, setup::RegistryRoot::CurrentUser}) {
        const std::string prefix = std::string(RegistryRootName(root)) + "\\";
        if (StartsWithIgnoringCase(text, prefix) && text.size() > prefix.size())
            return LoggedKey{root, StripTrailingBackslash(text.substr(prefix.size()))};
    }
    return std::nullopt;
}

class UninstallRun {
public:
    UninstallRun(const UninstallRequest& request, UninstallMachine& machine, UninstallObserver& observer)
        : request_(request),
          machine_(machine),
          observer_(observer),
          folder_(setup::NormaliseInstallFolder(request.installFolder)),
          logPath_(folder_ + medium::kUninstallLog),
          windowsFolders_(request.machineFolders.windowsDir) {}

    UninstallResult Run();

private:
    void Advance(size_t steps = 1);
    void Failed(const std::string& path, const std::string& why) {
        result_.notRemoved.push_back({path, why});
        observer_.NotRemoved(result_.notRemoved.back());
    }
    void Removed(RemovedKind kind, const std::string& what) { observer_.Removed(kind, what); }
    void LeftInPlace(const std::string& what, const std::string& why) {
        observer_.StatusText("Skipping " + FileNameOf(what));
        result_.leftInPlace.push_back({what, why});
        observer_.LeftInPlace(result_.leftInPlace.back());
    }
    void Skipped(const std::string& key, const std::string& why) {
        observer_.StatusText("Skipping " + FileNameOf(key));
        observer_.Skipped(key, why);
    }

    void ParseEntries();
    bool IsProtectedFolder(const std::string& folder) const;
    bool CreatedFolder(const std::string& folder) const;
    bool BelowInstallFolder(const std::string& folder) const;
    bool IsIniFile(const std::string& path) const;
    bool IsSystemFile(const std::string& path) const;
    // Whether a log without a digest may still name the file or folder:
    // below the installation folder, or a shortcut (a folder of shortcuts)
    // below a shell folder.
    bool MayGoWithoutDigest(const std::string& path, bool folder) const;

    void RemoveFiles();
    void RemoveFileKey(const std::string& key);
    std::vector<std::string> LegacyMaskFiles(const std::string& folder) const;
    void RemoveLoggedFile(const std::string& path, bool listedByName);
    void RemoveInstalledFile(const std::string& path);
    // A file there before the installation: back in place of the installed
    // one while that is unchanged and its kept copy is as the log knows it.
    void PutBack(const KeptFile& kept);
    bool MayDelete(const std::string& path);

    void RemoveEmptiedFolders();
    std::vector<std::string> FoldersToRemove() const;
    void RemoveFolders();
    // Passes over step 3's folders until none more goes; the first pass
    // moves the bar when counted.
    void RemoveFolderPasses(bool countFirstPass);
    // One attempt at a folder that may go once empty: true when it went.
    bool TryRemoveFolder(const std::string& folder);

    void RemoveIniRegValues();
    // The value as it was before the installation, where the log records
    // one: true when the log does (the value is then put back or left).
    bool RestoreValue(const IniRegEntry& entry);
    void RemoveCreatedIniFiles();
    std::vector<std::string> KeysToRemove() const;
    void RemoveEmptyKeys();
    bool IsOwnFile(const std::string& path) const;
    void FinishOrKeepTheWayBack();
    void RemoveUninstallEntry();
    void RemoveLogAndFolder();
    void RemoveCreatedParents();

    const UninstallRequest& request_;
    UninstallMachine& machine_;
    UninstallObserver& observer_;
    const std::string folder_;
    const std::string logPath_;
    const WindowsFolders windowsFolders_;

    UninstallLog log_;
    std::vector<IniRegEntry> entries_;  // usable [INI\Registry] entries
    std::vector<std::string> folders_;  // step 3's folders, in the order tried
    std::vector<std::string> keys_;     // step 4's keys, in the order tried
    bool yesToAll_ = false;
    std::vector<std::string> ownFiles_;  // setup's own files, removed last
    std::map<std::string, FailedItem> folderFailures_;  // by upper-cased folder: the last failure
    UninstallResult result_;
    size_t position_ = 0, maximum_ = 0;
};

void UninstallRun::Advance(size_t steps) {
    position_ += steps;
    observer_.Progress(position_, maximum_);
}

void UninstallRun::ParseEntries() {
    for (const auto& text : request_.iniRegEntries) {
        IniRegEntry entry = ParseIniRegEntry(text, request_.machineFolders.windowsDir);
        if (entry.kind != IniRegKind::Skipped) entries_.push_back(std::move(entry));
    }
}

bool UninstallRun::IsProtectedFolder(const std::string& folder) const {
    const auto same = [&](const std::string& other) { return !other.empty() && SamePath(other, folder); };
    const auto& machine = request_.machineFolders;
    return IsRootPath(folder) || windowsFolders_.Contains(IncludeTrailingBackslash(folder)) ||
           same(machine.windowsDir) || std::any_of(machine.programFiles.begin(), machine.programFiles.end(), same) ||
           std::any_of(machine.shellFolders.begin(), machine.shellFolders.end(), same);
}

bool UninstallRun::CreatedFolder(const std::string& folder) const {
    return log_.Contains(LogSection::Created, IncludeTrailingBackslash(folder));
}

bool UninstallRun::BelowInstallFolder(const std::string& folder) const {
    const std::string whole = IncludeTrailingBackslash(folder);
    return !IsProtectedFolder(folder_) && whole.size() > folder_.size() && StartsWithIgnoringCase(whole, folder_);
}

bool UninstallRun::IsIniFile(const std::string& path) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const IniRegEntry& entry) {
        return entry.kind == IniRegKind::Ini && SamePath(entry.iniFile, path);
    });
}

bool UninstallRun::IsSystemFile(const std::string& path) const {
    const std::string upper = UpperCaseAscii(path);
    if (upper.find(".LNK") != std::string::npos) return false;
    const auto& folders = windowsFolders_.Folders();
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        return upper.find(UpperCaseAscii(folder)) != std::string::npos;
    });
}

bool UninstallRun::MayGoWithoutDigest(const std::string& path, bool folder) const {
    if (!request_.onlyInsideFolder) return true;
    const std::string whole = folder ? IncludeTrailingBackslash(path) : path;
    const auto below = [&](const std::string& root) {
        const std::string top = IncludeTrailingBackslash(root);
        return !root.empty() && whole.size() > top.size() && StartsWithIgnoringCase(whole, top);
    };
    if (!IsProtectedFolder(folder_) && below(folder_)) return true;
    const std::string upper = UpperCaseAscii(whole);
    const bool shortcut = folder || (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".LNK") == 0);
    const auto& shell = request_.machineFolders.shellFolders;
    return shortcut && std::any_of(shell.begin(), shell.end(), below);
}

// Step 1: every logged file, in log order.
void UninstallRun::RemoveFiles() {
    observer_.StepStarted(1);
    for (const auto& key : log_.Keys(LogSection::Files)) {
        RemoveFileKey(key);
        Advance();
    }
}

void UninstallRun::RemoveFileKey(const std::string& key) {
    const std::string name = FileNameOf(key);
    // The log goes last, INI files with their values; a key that is no plain
    // full path could point anywhere.
    if (SamePath(key, logPath_) || IsIniFile(key)) return;
    if (!IsPlainFullPath(key)) {
        Skipped(key, "not a plain full path");
        return;
    }
    if (!HasWildcard(key)) {
        RemoveLoggedFile(key, true);
        return;
    }
    const std::string folder = FolderOf(key);
    if (name != "*.*" || HasWildcard(folder) || IsProtectedFolder(folder)) {
        Skipped(key, name == "*.*" && !HasWildcard(folder) ? "a folder of the machine's own"
                                                           : "a pattern other than a folder's *.*");
        return;
    }
    for (const auto& path : LegacyMaskFiles(folder)) RemoveLoggedFile(path, false);
}

// An old log's "folder\*.*" stands for the files the product put there:
// those finstall.cfg maps into the folder, and setup's own files in the
// installation folder. Other files in it are not the product's.
std::vector<std::string> UninstallRun::LegacyMaskFiles(const std::string& folder) const {
    std::vector<std::string> files;
    const setup::FolderContext folders(folder_, request_.machineFolders.windowsDir);
    for (const auto& line : CheckPayloadLines(request_.fileListLines, folders, folder_))
        if (line.usable && !FileNameOf(line.entry.target).empty() && SamePath(FolderOf(line.entry.target), folder))
            files.push_back(line.entry.target);
    if (SamePath(folder, folder_))
        for (const char* own : medium::kOwnFiles) files.push_back(folder_ + own);
    return files;
}

// A file already gone counts as removed; one found by a mask is only
// mentioned when it is there.
void UninstallRun::RemoveLoggedFile(const std::string& path, bool listedByName) {
    if (SamePath(path, logPath_) || IsIniFile(path)) return;
    if (IsOwnFile(path)) {
        if (machine_.FileExists(path)) ownFiles_.push_back(path);
        return;
    }
    // Records of a log without a digest are not trusted: what they name
    // stays where it is, the installed file goes as any other.
    if (const KeptFile* kept = log_.KeptFileFor(path); kept && !request_.onlyInsideFolder) {
        PutBack(*kept);
        return;
    }
    if (!machine_.FileExists(path)) {
        if (listedByName) {
            observer_.StatusText("Deleteing " + FileNameOf(path));
            Removed(RemovedKind::FileAlreadyGone, path);
        }
        return;
    }
    RemoveInstalledFile(path);
}

void UninstallRun::RemoveInstalledFile(const std::string& path) {
    if (!MayGoWithoutDigest(path, false)) {
        Skipped(path, kNoDigestWhy);
        return;
    }
    if (!MayDelete(path)) {
        observer_.StatusText("Skipping " + FileNameOf(path));
        result_.kept.push_back(path);
        observer_.Kept(path);
        return;
    }
    observer_.StatusText("Deleteing " + FileNameOf(path));
    if (const auto why = FailureOf([&] { machine_.RemoveFile(path); }))
        Failed(path, *why);
    else
        Removed(RemovedKind::File, path);
}

void UninstallRun::PutBack(const KeptFile& kept) {
    const std::string& path = kept.path;
    const auto copy = machine_.ReadTextFile(kept.keptCopy);
    const auto now = machine_.ReadTextFile(path);
    const bool copyIntact = copy && Sha256Hex(*copy) == kept.keptDigest;
    const std::optional<std::string> nowDigest = now ? std::optional(Sha256Hex(*now)) : std::nullopt;
    if (!copyIntact) {
        // Someone else's bytes never take the place of the earlier file.
        if (copy)
            LeftInPlace(kept.keptCopy, std::string(kChangedSince) + " kept it, so it was not put back as " + path);
        else
            LeftInPlace(kept.keptCopy, "missing, so the earlier " + path + " could not be put back");
        if (nowDigest == kept.installedDigest)
            RemoveInstalledFile(path);
        else if (now)
            LeftInPlace(path, kChangedSince);
        return;
    }
    if (nowDigest == kept.keptDigest) {
        // The earlier file is there already (a replacement at restart that
        // never came): its copy is not needed any more.
        if (const auto why = FailureOf([&] { machine_.RemoveFile(kept.keptCopy); }))
            Failed(kept.keptCopy, *why);
        else
            Removed(RemovedKind::File, kept.keptCopy);
        return;
    }
    if (now && nowDigest != kept.installedDigest) {
        LeftInPlace(path, std::string(kChangedSince) + "; the earlier file is kept as " + kept.keptCopy);
        return;
    }
    observer_.StatusText("Restoring " + FileNameOf(path));
    if (const auto why = FailureOf([&] { machine_.PutFileBack(kept.keptCopy, path); }))
        Failed(path, "the earlier file could not be put back: " + *why);
    else
        Removed(RemovedKind::FileRestored, path);
}

bool UninstallRun::MayDelete(const std::string& path) {
    if (!IsSystemFile(path) || yesToAll_) return true;
    switch (observer_.AskSystemFile(path)) {
        case SystemFileAnswer::Yes: return true;
        case SystemFileAnswer::All: yesToAll_ = true; return true;
        case SystemFileAnswer::No: break;
    }
    return false;
}

// One attempt; a folder that stays because it still holds something is no
// failure (it holds what is not ours), one that is empty and will not go is.
bool UninstallRun::TryRemoveFolder(const std::string& folder) {
    const std::string whole = IncludeTrailingBackslash(folder);
    if (!MayGoWithoutDigest(whole, true) || !machine_.FolderIsEmpty(whole)) return false;
    observer_.StatusText("Removing " + folder);
    const std::string id = UpperCaseAscii(whole);
    if (const auto why = FailureOf([&] { machine_.RemoveEmptyFolder(whole); })) {
        folderFailures_[id] = {folder, *why};
        return false;
    }
    folderFailures_.erase(id);
    Removed(RemovedKind::Folder, whole);
    return true;
}

// Step 2: the folders of the logged files, and their parents up to the
// installation folder, once emptied. Only folders the installation made
// or that lie inside the installation folder.
void UninstallRun::RemoveEmptiedFolders() {
    observer_.StepStarted(2);
    for (const auto& key : log_.Keys(LogSection::Files)) {
        const std::string first = IsPlainFullPath(key) ? FolderOf(key) : std::string();
        for (std::string folder = first; !folder.empty(); folder = FolderOf(StripTrailingBackslash(folder))) {
            if (IsProtectedFolder(folder) || !(CreatedFolder(folder) || BelowInstallFolder(folder))) break;
            if (!TryRemoveFolder(folder)) break;
        }
        Advance();
    }
}

// Step 3: the logged folders in log order, then the created ones deepest
// first, pass after pass until nothing more goes. The machine's own folders
// stay unless the installation created them.
std::vector<std::string> UninstallRun::FoldersToRemove() const {
    std::vector<std::string> candidates = log_.Keys(LogSection::Folder);
    const auto& created = log_.Keys(LogSection::Created);
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (IsFolderText(*it) && !IsRegistryKeyText(*it)) candidates.push_back(*it);
    std::erase_if(candidates, [&](const std::string& folder) {
        return !IsPlainFullPath(folder) || (IsProtectedFolder(folder) && !CreatedFolder(folder));
    });
    return candidates;
}

void UninstallRun::RemoveFolders() {
    observer_.StepStarted(3);
    RemoveFolderPasses(true);
}

void UninstallRun::RemoveFolderPasses(bool countFirstPass) {
    std::set<std::string> gone;
    for (bool firstPass = true, removedSome = true; removedSome; firstPass = false) {
        removedSome = false;
        for (const auto& folder : folders_) {
            const std::string id = UpperCaseAscii(IncludeTrailingBackslash(folder));
            if (!gone.count(id) && TryRemoveFolder(folder)) {
                gone.insert(id);
                removedSome = true;
            }
            if (firstPass && countFirstPass) Advance();
        }
    }
}

// Step 4: the values the product's entries name, where the log shows they
// were written; then INI files and keys the installation created, once empty.
void UninstallRun::RemoveIniRegValues() {
    observer_.StepStarted(4);
    if (request_.onlyInsideFolder) {
        for (const auto& entry : entries_) {
            Skipped(entry.kind == IniRegKind::Ini ? entry.iniFile + " [" + entry.section + "] " + entry.name
                                                  : entry.logKey + " " + entry.name,
                    kNoDigestWhy);
            Advance();
        }
        Advance(keys_.size());
        return;
    }
    for (const auto& entry : entries_) {
        if (RestoreValue(entry)) {
        } else if (entry.kind == IniRegKind::Ini && log_.Contains(LogSection::Files, entry.iniFile)) {
            const std::string what = entry.iniFile + " [" + entry.section + "] " + entry.name;
            const auto why = FailureOf([&] { machine_.DeleteIniValue(entry.iniFile, entry.section, entry.name); });
            if (why)
                Failed(what, *why);
            else
                Removed(RemovedKind::IniValue, what);
        } else if (entry.kind == IniRegKind::Registry && log_.Contains(LogSection::Registry, entry.logKey)) {
            const std::string what = entry.logKey + " " + entry.name;
            const auto why = FailureOf([&] { machine_.DeleteRegistryValue(entry.root, entry.keyPath, entry.name); });
            if (why)
                Failed(what, *why);
            else
                Removed(RemovedKind::RegistryValue, what);
        }
        Advance();
    }
    RemoveCreatedIniFiles();
    RemoveEmptyKeys();
}

bool UninstallRun::RestoreValue(const IniRegEntry& entry) {
    WrittenValue wanted;
    wanted.name = entry.name;
    if (entry.kind == IniRegKind::Ini) {
        wanted.place = WrittenValue::Place::Ini;
        wanted.iniFile = entry.iniFile;
        wanted.section = entry.section;
    } else {
        wanted.place = WrittenValue::Place::Registry;
        wanted.root = entry.root;
        wanted.keyPath = entry.keyPath;
    }
    const WrittenValue* logged = log_.WrittenValueLike(wanted);
    if (!logged || !logged->before) return false;
    const RegistryData& before = *logged->before;
    const bool ini = entry.kind == IniRegKind::Ini;
    const std::string what =
        ini ? entry.iniFile + " [" + entry.section + "] " + entry.name : entry.logKey + " " + entry.name;
    std::optional<RegistryData> now;
    if (ini) {
        if (const auto text = machine_.ReadIniValue(entry.iniFile, entry.section, entry.name))
            now = RegistryData{0, *text};
    } else {
        now = machine_.ReadRegistryData(entry.root, entry.keyPath, entry.name);
    }
    // Already as it was (an entry named twice): nothing to do.
    if (now == before) return true;
    if (now != logged->written) {
        LeftInPlace(what, kChangedSince);
        return true;
    }
    const auto why = FailureOf([&] {
        if (ini)
            machine_.WriteIniValue(entry.iniFile, entry.section, entry.name, before.bytes);
        else
            machine_.WriteRegistryData(entry.root, entry.keyPath, entry.name, before);
    });
    if (why)
        Failed(what, "the earlier value could not be put back: " + *why);
    else
        Removed(ini ? RemovedKind::IniValueRestored : RemovedKind::RegistryValueRestored, what);
    return true;
}

// The keys the installation created, deepest first; an older log has no
// [Created], and its logged keys go when they are empty.
std::vector<std::string> UninstallRun::KeysToRemove() const {
    const auto& created = log_.Keys(LogSection::Created);
    if (created.empty()) return log_.Keys(LogSection::Registry);
    std::vector<std::string> keys;
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (IsRegistryKeyText(*it)) keys.push_back(*it);
    return keys;
}

// The folders made for an INI file ("sub\app.ini") held it during step 3:
// once it is gone they get another pass.
void UninstallRun::RemoveCreatedIniFiles() {
    bool removedSome = false;
    for (const auto& item : log_.Keys(LogSection::Created)) {
        if (IsRegistryKeyText(item) || IsFolderText(item) || !IsIniFile(item) || !machine_.FileExists(item)) continue;
        if (!machine_.IniFileIsEmpty(item)) continue;
        observer_.StatusText("Deleteing " + FileNameOf(item));
        if (const auto why = FailureOf([&] { machine_.RemoveFile(item); })) {
            Failed(item, *why);
        } else {
            Removed(RemovedKind::IniFile, item);
            removedSome = true;
        }
    }
    if (removedSome) RemoveFolderPasses(false);
}

// Never a root or a first-level key, and only a key left empty.
void UninstallRun::RemoveEmptyKeys() {
    for (const auto& text : keys_) {
        const auto key = ParseLoggedKey(text);
        if (key && key->keyPath.find('\\') != std::string::npos &&
            machine_.RegistryKeyIsEmpty(key->root, key->keyPath)) {
            if (const auto why = FailureOf([&] { machine_.DeleteEmptyRegistryKey(key->root, key->keyPath); }))
                Failed(text, *why);
            else
                Removed(RemovedKind::RegistryKey, text);
        }
        Advance();
    }
}

bool UninstallRun::IsOwnFile(const std::string& path) const {
    return std::any_of(std::begin(medium::kOwnFiles), std::end(medium::kOwnFiles),
                       [&](const char* own) { return SamePath(path, folder_ + own); });
}

// setup.exe, its configuration, the entry of Windows' list and the log are
// the way back to a second run: they stay only when a removal failed. A
// system file kept at the user's word is no reason for a second run.
void UninstallRun::FinishOrKeepTheWayBack() {
    for (const auto& [id, failure] : folderFailures_) Failed(failure.path, failure.why);
    folderFailures_.clear();
    if (!result_.notRemoved.empty()) {
        Advance();  // the entry's step
        return;
    }
    for (const auto& path : ownFiles_) {
        observer_.StatusText("Deleteing " + FileNameOf(path));
        if (const auto why = FailureOf([&] { machine_.RemoveFile(path); }))
            Failed(path, *why);
        else
            Removed(RemovedKind::File, path);
    }
    if (!result_.notRemoved.empty()) {
        Advance();
        return;
    }
    RemoveUninstallEntry();
}

// The entry of Windows' list goes whole, but only when it belongs to this
// installation: another one of the same title keeps its entry.
void UninstallRun::RemoveUninstallEntry() {
    const auto root = setup::RegistryRoot::LocalMachine;
    const std::string key = std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName(request_.title);
    const setup::RegistryValue command = machine_.ReadRegistryValue(root, key, "UninstallString");
    if (command.kind == setup::RegistryValue::Kind::String) {
        const auto folder = setup::FolderFromUninstallString(command.text, request_.title);
        if (folder && SamePath(*folder, folder_)) {
            const std::string what = std::string(RegistryRootName(root)) + "\\" + key;
            if (const auto why = FailureOf([&] { machine_.DeleteRegistryKeyTree(root, key); })) {
                Failed(what, *why);
            } else {
                result_.entryRemoved = true;
                Removed(RemovedKind::UninstallEntry, what);
            }
        }
    }
    Advance();
}

// The log stays while a removal failed, so a second run can finish the
// job; the installation folder goes only when empty.
void UninstallRun::RemoveLogAndFolder() {
    if (result_.notRemoved.empty()) {
        if (const auto why = FailureOf([&] { machine_.RemoveFile(logPath_); }))
            Failed(logPath_, *why);
        else
            Removed(RemovedKind::Log, logPath_);
    }
    const bool mayGo = !IsProtectedFolder(folder_) || CreatedFolder(folder_);
    if (mayGo && machine_.FolderIsEmpty(folder_)) {
        observer_.StatusText("Removing " + folder_);
        if (const auto why = FailureOf([&] { machine_.RemoveEmptyFolder(folder_); })) {
            Failed(folder_, *why);
        } else {
            result_.folderRemoved = true;
            Removed(RemovedKind::Folder, folder_);
            RemoveCreatedParents();
        }
    }
    Advance();
}

// Folders the installation made above its own ("...\Acme\" of
// "...\Acme\Tools\") held it until now: they go after it, deepest first,
// while the log names them as made and they are empty.
void UninstallRun::RemoveCreatedParents() {
    for (std::string folder = FolderOf(StripTrailingBackslash(folder_)); !folder.empty();
         folder = FolderOf(StripTrailingBackslash(folder))) {
        if (IsProtectedFolder(folder) || !CreatedFolder(folder) || !TryRemoveFolder(folder)) break;
    }
    for (const auto& [id, failure] : folderFailures_) Failed(failure.path, failure.why);
    folderFailures_.clear();
}

UninstallResult UninstallRun::Run() {
    std::optional<std::string> text = request_.logText;
    if (!text) {
        if (const std::optional<std::string> bytes = machine_.ReadTextFile(logPath_)) {
            const int codePage = LogCodePageOf(*bytes, request_.codePages.systemLegacy);
            text = InstalledTextInProcess(*bytes, codePage, request_.codePages);
            if (!text) {
                // Names this process cannot hold are never guessed at: nothing goes.
                result_.logFound = true;
                Failed(logPath_, UnreadableInstalledText(logPath_, codePage, request_.codePages));
                return std::move(result_);
            }
        }
    }
    if (text) log_ = UninstallLog::Parse(*text);
    if (log_.Keys(LogSection::Files).empty()) {
        observer_.StatusText(kNoLog);
        return std::move(result_);
    }
    result_.logFound = true;
    ParseEntries();
    folders_ = FoldersToRemove();
    keys_ = KeysToRemove();

    // Two steps per file (the file, its folder), one per folder, entry and
    // key, one for the uninstall entry and one for the log and the folder.
    maximum_ = 2 * log_.Keys(LogSection::Files).size() + folders_.size() + entries_.size() + keys_.size() + 2;
    observer_.Progress(0, maximum_);

    RemoveFiles();
    RemoveEmptiedFolders();
    RemoveFolders();
    RemoveIniRegValues();
    FinishOrKeepTheWayBack();
    RemoveLogAndFolder();
    return std::move(result_);
}

}  // namespace

std::string SystemFileQuestion(const std::string& path) {
    return "File Possible used by Windows.\r" + path + "\rDelete Anyway?";
}

std::string UninstallSummary(const UninstallResult& result) {
    if (!result.logFound) return kNoLog;
    if (result.Complete() && result.kept.empty() && result.leftInPlace.empty()) return kAllRemoved;
    std::string summary = !result.Complete()    ? "Some items could not be removed:"
                          : result.kept.empty() ? kAllButLeft
                                                : kAllButKept;
    for (const auto& item : result.notRemoved)
        summary += "\r\n" + item.path + (item.why.empty() ? "" : " (" + item.why + ")");
    for (const auto& path : result.kept) summary += "\r\n" + path + " (kept)";
    for (const auto& item : result.leftInPlace) summary += "\r\n" + item.path + " (kept: " + item.why + ")";
    if (result.Complete()) return summary;
    // The log and the uninstaller stayed with them (RunUninstall keeps them).
    return summary + kRunAgain;
}

UninstallResult RunUninstall(const UninstallRequest& request, UninstallMachine& machine, UninstallObserver& observer) {
    return UninstallRun(request, machine, observer).Run();
}

}  // namespace pellmark::install
