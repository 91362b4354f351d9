#include "engine/install/install_run.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>
#include <variant>

#include "engine/core/cancel_probe.h"
#include "engine/core/exception.h"
#include "engine/core/medium_names.h"
#include "engine/core/paths.h"
#include "engine/core/sha256.h"
#include "engine/install/backup_store.h"
#include "engine/install/entry_icon.h"
#include "engine/install/free_space.h"
#include "engine/install/ini_reg_entry.h"
#include "engine/install/log_digest.h"
#include "engine/install/safe_names.h"
#include "engine/setup/config_values.h"
#include "engine/setup/install_folder.h"
#include "engine/setup/product_title.h"
#include "engine/setup/run_switches.h"

namespace pellmark::install {

namespace {

// A failure that ends the run; the message names the item and the cause.
struct RunStopped {
    std::string message;
};

// The observer asked to stop: the run ends where it is, writing nothing more.
struct RunCancelled {};

// A file could not be installed and the request says that ends the run: it
// ends where it is, writing nothing more, as a failure naming the file.
struct FileNotInstalled {
    std::string message;
};

// Runs a change whose failure ends the run, turning the machine's error
// into a message that starts with `what`.
template <class Change>
auto Fatally(const std::string& what, Change&& change) {
    try {
        return change();
    } catch (const std::exception& e) {
        throw RunStopped{what + ": " + CauseText(e)};
    }
}

std::string LogPath(const std::string& installFolder) { return installFolder + medium::kUninstallLog; }

std::string RegistryKeyText(setup::RegistryRoot root, const std::string& keyPath) {
    return std::string(RegistryRootName(root)) + "\\" + keyPath;
}

std::optional<std::string> TextBefore(const setup::RegistryValue& value) {
    if (value.kind == setup::RegistryValue::Kind::String) return value.text;
    return std::nullopt;
}

// A name beside dest for the new version of a file in use: the file is
// moved over dest when Windows restarts.
std::string FreeStagedName(const std::string& dest, const InstallMachine& machine) {
    constexpr int kTries = 100;
    for (int n = 0; n < kTries; ++n) {
        const std::string name = dest + ".pellmark-restart" + (n ? std::to_string(n) : std::string());
        if (!machine.FileExists(name) && !machine.FolderExists(name)) return name;
    }
    throw WithContext(Exception("Cannot create file " + dest), dest, "no free name beside it for the new version");
}

// One journal entry; the fields a kind does not use stay empty.
JournalEntry Change(JournalEntry::Kind kind, const std::string& path, bool existedBefore = false) {
    JournalEntry entry;
    entry.kind = kind;
    entry.path = path;
    entry.existedBefore = existedBefore;
    return entry;
}

std::string BackupFolderOf(const InstallRequest& request) {
    if (!request.backupFolder.empty()) return request.backupFolder;
    return request.workDir.empty() ? std::string() : request.workDir + kBackupFolderName;
}

// Announces a change on the run's journal on disk before it is made.
void Announce(const InstallRequest& request, const JournalEntry& entry) {
    if (request.journalFile) request.journalFile->Append(entry);
}

// The folders of folder's path that are not there yet, outermost first:
// what creating it is about to make.
std::vector<std::string> MissingFolders(const std::string& folder, const Machine& machine) {
    std::vector<std::string> missing;
    for (const std::string& part : FoldersBelowRoot(folder))
        if (!machine.FolderExists(part)) missing.push_back(part);
    return missing;
}

// Announces the folders creating folder is about to make. Undoing one that
// was not made after all removes nothing: it was not there.
void AnnounceFolders(const InstallRequest& request, const std::string& folder, const Machine& machine) {
    if (!request.journalFile) return;
    for (const std::string& part : MissingFolders(folder, machine))
        Announce(request, Change(JournalEntry::Kind::FolderCreated, part));
}

// The log as it goes to disk: an earlier log of the same product keeps its
// keys, this run's keys follow.
UninstallLog LogToWrite(const std::optional<UninstallLog>& earlier, const UninstallLog& now) {
    return earlier ? UninstallLog::Merge(*earlier, now) : now;
}

class InstallRun {
public:
    InstallRun(const InstallRequest& request, const InstallStart& start, InstallMachine& machine,
               InstallObserver& observer)
        : request_(request),
          start_(start),
          machine_(machine),
          observer_(observer),
          folder_(start.installFolder),
          folders_(start.installFolder, request.windowsDir),
          windowsFolders_(request.windowsDir),
          backups_(BackupFolderOf(request), machine) {}

    InstallResult Run();

private:
    // Progress: every step the run takes is counted in the maximum, so the
    // bar ends full.
    void Advance(size_t steps);

    std::vector<PayloadLine> PayloadLines();
    void PlacePayload(const std::vector<PayloadLine>& lines);
    bool MayRelease(const std::string& source) const;
    void PlaceFolderEntry(const setup::FileEntry& entry);
    void PlaceFile(const setup::FileEntry& entry, bool sourceUsedLater, bool targetRepeatsLater);
    void CopyInto(const std::string& source, const std::string& dest);
    // The new file beside a destination in use, moved over it at restart.
    JournalEntry StageForRestart(const std::string& source, const std::string& dest);
    // A file there before the installation, not the product's own from an
    // earlier installation: its bytes go into the kept folder for the
    // uninstall to put back. nullopt when there is nothing to keep.
    std::optional<KeptFile> KeepUsersFile(const std::string& source, const std::string& dest, bool existedBefore);
    // The product's record for dest from this run or the earlier log, if
    // any, with the digest of what this run installs there.
    void RenewKeptRecord(const std::string& source, const std::string& dest);
    bool ProductPlacedEarlier(const std::string& dest) const;
    // The value a product entry wrote, for the log: what it was before
    // unless the product itself wrote it before.
    void RecordWrittenValue(WrittenValue value, bool loggedEarlier);
    // A copy of the file in the work folder; the failure names what it was for.
    std::string KeepCopyOf(const std::string& path);
    // The same; nullopt when another program holds the file so that it
    // cannot be read.
    std::optional<std::string> KeepUnlessHeld(const std::string& path);
    void CopyScreenPictures();

    void CreateShortcuts();
    void CreateShortcutsOf(const setup::DesktopEntry& entry, const ShortcutChoice& choice);
    void CreateLinkFolder(const std::string& linkFile);

    void WriteIniRegEntries();
    void WriteIniValue(const IniRegEntry& entry);
    void WriteRegistryValue(const IniRegEntry& entry);
    // A string or a number; returns the keys the write created.
    using RegistryData = std::variant<std::string, uint32_t>;
    std::vector<std::string> SetRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                              const std::string& name, const RegistryData& data);
    // The keys the write is about to create, then the value.
    void AnnounceRegistryWrite(setup::RegistryRoot root, const std::string& keyPath, const JournalEntry& value);

    void RegisterUninstaller();
    std::string DisplayIconPath();
    void WriteLog();
    void RecordDigests();

    // The folders and the log PrepareInstallation made, as the journal's first changes.
    void RecordStart();
    // Ends the run here when the observer asks to stop.
    void CheckCancel() {
        if (observer_.CancelRequested()) throw RunCancelled{};
    }
    // Runs one stage of the run; a failure that ends the run is noted
    // (`what` and the cause), a cancel marks the run cancelled.
    template <class Stage>
    void Attempt(const std::string& what, Stage&& stage);

    // Creates the folder and its missing parents; returns what was created,
    // already recorded in [Created] and the journal.
    std::vector<std::string> CreateFolders(const std::string& folder);
    void Announce(const JournalEntry& entry) {
        install::Announce(request_, entry);
        announcedCopy_ = request_.journalFile != nullptr;
    }
    // The change announced last is not made after all.
    void Withdraw() {
        if (request_.journalFile) request_.journalFile->Retract();
        announcedCopy_ = false;
    }
    // A copy that fails leaves nothing at its destination: its announcement goes.
    void WithdrawFailedCopy() {
        if (announcedCopy_) (void)FailureOf([this] { Withdraw(); });
        announcedCopy_ = false;
    }
    bool announcedCopy_ = false;  // the last announcement is the copy under way
    std::unordered_set<std::string> readyFolders_;  // in upper case: the folders files were copied into
    uint64_t InstalledBytes() const;
    void Record(JournalEntry entry) {
        observer_.Recorded(entry);
        result_.journal.push_back(std::move(entry));
    }
    void Stop(const std::string& message);
    // Lists a file or folder entry that could not be installed and tells
    // the observer; ends the run when the request says so.
    void FileFailed(const std::string& path, const std::exception& error);

    const InstallRequest& request_;
    const InstallStart& start_;
    InstallMachine& machine_;
    InstallObserver& observer_;
    const std::string folder_;
    const setup::FolderContext folders_;
    const WindowsFolders windowsFolders_;
    BackupStore backups_;
    std::set<std::string> iniFilesKept_;  // upper-cased: INI files whose first state is kept
    bool keptFolderReady_ = false;

    UninstallLog log_;
    InstallResult result_;
    bool endedEarly_ = false;  // cancelled, or ended by a failed file: nothing more is written
    size_t position_ = 0, maximum_ = 0;
    std::map<std::string, uint64_t> installedSizes_;  // by upper-cased path: a file overwritten counts once
};

void InstallRun::Advance(size_t steps) {
    position_ += steps;
    observer_.Progress(position_, maximum_);
}

uint64_t InstallRun::InstalledBytes() const {
    uint64_t bytes = 0;
    for (const auto& [path, size] : installedSizes_) bytes += size;
    return bytes;
}

void InstallRun::Stop(const std::string& message) {
    if (result_.fatalError)
        *result_.fatalError += "\r\n" + message;
    else
        result_.fatalError = message;
}

void InstallRun::FileFailed(const std::string& path, const std::exception& error) {
    result_.failedFiles.push_back({path, CauseText(error)});
    const FailedItem& item = result_.failedFiles.back();
    observer_.FileFailed(item);
    if (request_.failedFileEndsRun)
        throw FileNotInstalled{"Setup could not install " + item.path + (item.why.empty() ? "" : ": " + item.why)};
}

std::vector<std::string> InstallRun::CreateFolders(const std::string& folder) {
    AnnounceFolders(request_, folder, machine_);
    const auto created = machine_.CreateFolderPath(folder);
    for (const auto& path : created) {
        log_.Add(LogSection::Created, path);
        Record(Change(JournalEntry::Kind::FolderCreated, path));
    }
    return created;
}

std::vector<PayloadLine> InstallRun::PayloadLines() {
    std::vector<std::string> lines = request_.fileListLines;
    for (const char* own : medium::kOwnFiles) lines.push_back(std::string("Installation Directory,C:\\") + own);
    auto checked = CheckPayloadLines(lines, folders_, request_.workDir);
    for (const auto& line : checked)
        if (!line.usable)
            result_.skipped.push_back({line.entry.target.empty() ? line.entry.source : line.entry.target, line.why});
    return checked;
}

void InstallRun::PlacePayload(const std::vector<PayloadLine>& lines) {
    observer_.StepStarted(1);
    std::vector<setup::FileEntry> entries;
    for (const auto& line : lines)
        if (line.usable) entries.push_back(line.entry);
    // Lines not installed still count, so the bar moves the same for all.
    Advance(2 * (lines.size() - entries.size()));
    const LaterUses later = FindLaterUses(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        CheckCancel();
        Advance(1);
        if (i + 1 == entries.size() && i > 0) observer_.Reached("copying-last");
        if (FileNameOf(entries[i].target).empty())
            PlaceFolderEntry(entries[i]);
        else
            PlaceFile(entries[i], later.sourceUsed[i], later.targetRepeats[i]);
        if (i == 0) observer_.Reached("copying-first");
        Advance(1);
    }
}

void InstallRun::PlaceFolderEntry(const setup::FileEntry& entry) {
    observer_.FileText("Creating Directories .. ");
    // A folder the log cannot name would stay behind after the uninstaller.
    if (!LogKeyReadsBack(entry.target)) {
        result_.skipped.push_back({entry.target, "the path cannot be recorded in the uninstall log"});
        return;
    }
    try {
        CreateFolders(entry.target);
    } catch (const std::exception& e) {
        FileFailed(entry.target, e);
        return;
    }
    // Windows' own folders and whole drives are never the product's to remove.
    if (!windowsFolders_.Contains(entry.target) && !IsRootPath(entry.target))
        log_.Add(LogSection::Folder, entry.target);
}

void InstallRun::PlaceFile(const setup::FileEntry& entry, bool sourceUsedLater, bool targetRepeatsLater) {
    observer_.FileText("Installing : " + FileNameOf(entry.target));
    bool installed = false;
    if (!LogKeyReadsBack(entry.target)) {
        result_.skipped.push_back({entry.target, "the path cannot be recorded in the uninstall log"});
    } else {
        const size_t failedBefore = result_.failedFiles.size();
        CopyInto(entry.source, entry.target);
        installed = result_.failedFiles.size() == failedBefore;
    }
    if (sourceUsedLater) return;
    // The later line with the same target supplies the file; its copy can go
    // now unless a later line still copies from it.
    if (targetRepeatsLater) {
        if (machine_.FileExists(entry.source) && !FailureOf([&] { machine_.RemoveFile(entry.source); }))
            Record(Change(JournalEntry::Kind::FileRemoved, entry.source));
    } else if (installed && MayRelease(entry.source)) {
        machine_.RemoveWorkFile(entry.source);
    }
}

// A payload file in the work folder that nothing reads after its copy: not
// one of setup's own files, nor a picture the screen shows.
namespace {

// path lies below folder (which ends with "\"), compared without case.
bool InsideFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && folder.back() == '\\' && path.size() > folder.size() &&
           UpperCaseAscii(path.substr(0, folder.size())) == UpperCaseAscii(folder);
}

}  // namespace

bool InstallRun::MayRelease(const std::string& source) const {
    if (!request_.releaseSources || !InsideFolder(source, request_.workDir)) return false;
    for (const char* own : medium::kOwnFiles)
        if (SamePath(source, request_.workDir + own)) return false;
    for (const std::string* picture : {&request_.logoFile, &request_.backgroundBitmap})
        if (!picture->empty() && SamePath(source, request_.workDir + *picture)) return false;
    return true;
}

// Copies one file to its full destination path, keeping the file it
// replaces; a failure is listed and the file is not logged. A destination
// in use is replaced at restart and logged as the file it becomes.
void InstallRun::CopyInto(const std::string& source, const std::string& dest) {
    // A long copy asks between its chunks too: a cancel stops it there, and
    // it leaves no part of the file behind.
    const ScopedCancelProbe probe([this] { return observer_.CancelRequested(); });
    try {
        // A folder made or found once stays while the run goes on: the files
        // in it do not each ask for it again.
        const std::string folder = FolderOf(dest);
        if (!readyFolders_.count(UpperCaseAscii(folder))) {
            CreateFolders(folder);
            readyFolders_.insert(UpperCaseAscii(folder));
        }
        JournalEntry written = Change(JournalEntry::Kind::FileWritten, dest, false);
        // Most files are new: created in one step, with no look for an
        // earlier one first. A journal on disk must say before the copy
        // whether a file was there, so an undo never removes an earlier one.
        announcedCopy_ = false;
        const bool tryNew = !request_.journalFile || !machine_.FileExists(dest);
        if (tryNew) Announce(written);
        if (!tryNew || !machine_.CopyFileToNew(source, dest)) {
            if (tryNew) Withdraw();  // something is there after all
            written.existedBefore = machine_.FileExists(dest);
            // "" when there is nothing to keep (a folder there fails the copy).
            const std::optional<std::string> kept =
                written.existedBefore ? KeepUnlessHeld(dest) : std::optional<std::string>("");
            if (!kept) {
                written = StageForRestart(source, dest);
            } else {
                written.backup = *kept;
                const std::optional<KeptFile> users = KeepUsersFile(source, dest, written.existedBefore);
                Announce(written);
                try {
                    try {
                        machine_.CopyFileOver(source, dest);
                    } catch (const EFileInUse&) {
                        Withdraw();  // untouched: it is replaced at the restart instead
                        written = StageForRestart(source, dest);
                    }
                } catch (...) {
                    // Not installed: the earlier file stays where it is, so its copy goes.
                    if (users) (void)FailureOf([&] { machine_.RemoveFile(users->keptCopy); });
                    throw;
                }
                if (users) log_.AddKeptFile(*users);
            }
        }
        RenewKeptRecord(source, dest);
        log_.Add(LogSection::Files, dest);
        // A file made outside the installation folder is the product's own:
        // the silent uninstall removes such a file in a system folder, and
        // keeps one that was there before.
        if (!written.existedBefore && !InsideFolder(dest, folder_)) log_.Add(LogSection::Created, dest);
        // Until the restart the new file waits beside dest: an uninstall
        // before then removes it too, so nothing moves in afterwards.
        if (!written.staged.empty()) log_.Add(LogSection::Files, written.staged);
        const std::string& placed = written.staged.empty() ? dest : written.staged;
        installedSizes_[UpperCaseAscii(dest)] = machine_.FileSize(placed).value_or(0);
        announcedCopy_ = false;
        Record(std::move(written));
    } catch (const OperationCancelled&) {
        WithdrawFailedCopy();
        throw RunCancelled{};
    } catch (const std::exception& e) {
        WithdrawFailedCopy();
        FileFailed(dest, e);
    }
}

bool InstallRun::ProductPlacedEarlier(const std::string& dest) const {
    if (log_.Contains(LogSection::Files, dest)) return true;
    return start_.earlierLog && start_.earlierLog->Contains(LogSection::Files, dest);
}

namespace {

// A name in the kept folder for a copy of the file: its own name, or with a
// number when another kept file has it.
std::string FreeKeptName(const std::string& folder, const std::string& name, const InstallMachine& machine) {
    constexpr int kTries = 1000;
    for (int n = 0; n < kTries; ++n) {
        const std::string path = folder + (n ? std::to_string(n) + "." : std::string()) + name;
        if (!machine.FileExists(path) && !machine.FolderExists(path)) return path;
    }
    throw WithContext(Exception("Cannot create file " + folder + name), folder + name, "no free name for the copy");
}

}  // namespace

std::optional<KeptFile> InstallRun::KeepUsersFile(const std::string& source, const std::string& dest,
                                                  bool existedBefore) {
    if (!existedBefore || ProductPlacedEarlier(dest)) return std::nullopt;
    for (const char* own : medium::kOwnFiles)
        if (SamePath(dest, folder_ + own)) return std::nullopt;
    try {
        const std::string folder = folder_ + kKeptFolderName + "\\";
        if (!keptFolderReady_) {
            CreateFolders(folder);
            keptFolderReady_ = true;
        }
        KeptFile kept;
        kept.path = dest;
        kept.keptCopy = FreeKeptName(folder, FileNameOf(dest), machine_);
        // A change of the run like any other: an undo takes it away again.
        JournalEntry copied = Change(JournalEntry::Kind::FileWritten, kept.keptCopy);
        Announce(copied);
        machine_.CopyFileOver(dest, kept.keptCopy);
        announcedCopy_ = false;
        Record(std::move(copied));
        const auto keptBytes = machine_.ReadTextFile(kept.keptCopy);
        const auto installedBytes = machine_.ReadTextFile(source);
        if (!keptBytes || !installedBytes)
            throw WithContext(Exception("Cannot read file " + kept.keptCopy), kept.keptCopy,
                              "the copy or the file installed over it cannot be read back");
        kept.keptDigest = Sha256Hex(*keptBytes);
        kept.installedDigest = Sha256Hex(*installedBytes);
        return kept;
    } catch (const std::exception& e) {
        throw WithContext(Exception("Setup could not keep a copy of " + dest), dest,
                          "the file there before the installation could not be kept for the uninstall: " +
                              CauseText(e));
    }
}

void InstallRun::RenewKeptRecord(const std::string& source, const std::string& dest) {
    const KeptFile* earlier = log_.KeptFileFor(dest);
    if (!earlier && start_.earlierLog) earlier = start_.earlierLog->KeptFileFor(dest);
    if (!earlier) return;
    KeptFile renewed = *earlier;
    if (const auto bytes = machine_.ReadTextFile(source)) renewed.installedDigest = Sha256Hex(*bytes);
    log_.AddKeptFile(renewed);
}

void InstallRun::RecordWrittenValue(WrittenValue value, bool loggedEarlier) {
    // An earlier log of the product that records no values wrote this one
    // itself, as far as anyone can tell: it goes with the product.
    const bool recordedEarlier = start_.earlierLog && start_.earlierLog->WrittenValueLike(value);
    if (loggedEarlier && !recordedEarlier) value.before.reset();
    log_.AddWrittenValue(value);
}

JournalEntry InstallRun::StageForRestart(const std::string& source, const std::string& dest) {
    JournalEntry entry = Change(JournalEntry::Kind::FileReplacedAtRestart, dest, true);
    entry.staged = FreeStagedName(dest, machine_);
    Announce(entry);
    machine_.CopyFileOver(source, entry.staged);
    try {
        machine_.ReplaceAtRestart(entry.staged, dest);
    } catch (...) {
        (void)FailureOf([&] { machine_.RemoveFile(entry.staged); });
        throw;
    }
    result_.restartNeeded = true;
    return entry;
}

namespace {

// Never replaced without a way back: the change is not made.
Exception CannotKeep(const std::string& path, const std::exception& why) {
    return WithContext(Exception("Setup could not keep a copy of " + path), path,
                       "the file it replaces could not be kept in the work folder: " + CauseText(why));
}

}  // namespace

// A file held open by a program that lets nobody read it cannot be kept,
// and need not be: it cannot be replaced now either, so it stays untouched
// until the restart, and undoing the run only calls that move off.
std::optional<std::string> InstallRun::KeepUnlessHeld(const std::string& path) {
    try {
        return backups_.Keep(path);
    } catch (const EFileHeldExclusively&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        throw CannotKeep(path, e);
    }
}

std::string InstallRun::KeepCopyOf(const std::string& path) {
    try {
        return backups_.Keep(path);
    } catch (const std::exception& e) {
        throw CannotKeep(path, e);
    }
}

// The uninstaller shows the same screen, so it finds the logo and the
// background picture in the installation folder.
void InstallRun::CopyScreenPictures() {
    for (const std::string* name : {&request_.logoFile, &request_.backgroundBitmap}) {
        if (name->empty()) continue;
        CheckCancel();
        if (const NameProblem problem = CheckRelativeName(*name, true); problem != NameProblem::None) {
            result_.skipped.push_back({*name, NameProblemText(problem)});
            continue;
        }
        const std::string dest = folder_ + FileNameOf(*name);
        if (!LogKeyReadsBack(dest)) {
            result_.skipped.push_back({dest, "the path cannot be recorded in the uninstall log"});
            continue;
        }
        CopyInto(request_.workDir + *name, dest);
    }
}

void InstallRun::CreateShortcuts() {
    observer_.StepStarted(2);
    observer_.PhaseText("Creating Folders");
    for (size_t k = 0; k < request_.desktop.size(); ++k) {
        CheckCancel();
        Advance(1);
        const ShortcutChoice choice =
            k < request_.shortcutChoices.size() ? request_.shortcutChoices[k] : ShortcutChoice{};
        CreateShortcutsOf(request_.desktop[k], choice);
    }
    observer_.Reached("shortcuts");
}

void InstallRun::CreateShortcutsOf(const setup::DesktopEntry& entry, const ShortcutChoice& choice) {
    const ShortcutPlan plan = PlanShortcuts(entry, choice, request_.shell, folders_);
    if (!plan.why.empty()) {
        result_.skipped.push_back({entry.programName, plan.why});
        return;
    }
    observer_.ShortcutText("Folders: " + entry.programName);
    for (const auto& linkFile : plan.linkFiles) CreateLinkFolder(linkFile);
    // Logged before the saves: a link that fails half-written is still
    // removed by the uninstaller.
    for (const auto& key : plan.logFolders) log_.Add(LogSection::Folder, key);
    for (const auto& key : plan.logFiles) log_.Add(LogSection::Files, key);
    for (const auto& linkFile : plan.linkFiles) {
        CheckCancel();
        JournalEntry written = Change(JournalEntry::Kind::ShortcutWritten, linkFile, machine_.FileExists(linkFile));
        written.value = plan.link.target;
        Fatally("Setup could not save the shortcut " + linkFile, [&] {
            if (written.existedBefore) written.backup = KeepCopyOf(linkFile);
            Announce(written);
            machine_.SaveShortcut(plan.link, linkFile);
        });
        Record(std::move(written));
    }
}

// The Quick Launch folder may be missing (newer systems have none); what is
// made of it is logged deepest first so the uninstaller removes it once empty.
void InstallRun::CreateLinkFolder(const std::string& linkFile) {
    const std::string folder = FolderOf(linkFile);
    const auto created =
        Fatally("Setup could not create the folder " + folder, [&] { return CreateFolders(folder); });
    if (request_.shell.quickLaunch.empty() || !SamePath(folder, request_.shell.quickLaunch)) return;
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        log_.Add(LogSection::Folder, StripTrailingBackslash(*it));
}

void InstallRun::WriteIniRegEntries() {
    observer_.StepStarted(3);
    observer_.PhaseText("Creating Registry Entries");
    for (const auto& text : request_.iniRegEntries) {
        CheckCancel();
        Advance(1);
        const IniRegEntry entry = ParseIniRegEntry(text, request_.windowsDir);
        switch (entry.kind) {
            case IniRegKind::Skipped: result_.skipped.push_back({text, entry.why}); break;
            case IniRegKind::Ini: WriteIniValue(entry); break;
            case IniRegKind::Registry: WriteRegistryValue(entry); break;
        }
    }
    // [Autoexec.bat] lines are counted, never written.
    Advance(request_.autoexecCount);
}

void InstallRun::WriteIniValue(const IniRegEntry& entry) {
    const std::string what =
        "Setup could not write the INI value " + entry.iniFile + " [" + entry.section + "] " + entry.name;
    Fatally(what, [&] { CreateFolders(FolderOf(entry.iniFile)); });
    const bool existed = machine_.FileExists(entry.iniFile);
    JournalEntry written = Change(JournalEntry::Kind::IniValueWritten, entry.iniFile, existed);
    written.section = entry.section;
    written.name = entry.name;
    written.before = machine_.ReadIniValue(entry.iniFile, entry.section, entry.name);
    // The file as it was before the run's first write into it, so an undo
    // gives back its very bytes. Without the copy the value alone is put back.
    if (existed && !iniFilesKept_.count(UpperCaseAscii(entry.iniFile))) {
        try {
            written.backup = backups_.Keep(entry.iniFile);
            iniFilesKept_.insert(UpperCaseAscii(entry.iniFile));
        } catch (const std::exception&) {
        }
    }
    written.value = entry.value;
    Fatally(what, [&] {
        Announce(written);
        machine_.WriteIniValue(entry.iniFile, entry.section, entry.name, entry.value);
    });
    Record(written);
    WrittenValue value;
    value.place = WrittenValue::Place::Ini;
    value.iniFile = entry.iniFile;
    value.section = entry.section;
    value.name = entry.name;
    value.written = {0, machine_.ReadIniValue(entry.iniFile, entry.section, entry.name).value_or(entry.value)};
    if (written.before) value.before = install::RegistryData{0, *written.before};
    RecordWrittenValue(std::move(value),
                       start_.earlierLog && start_.earlierLog->Contains(LogSection::Files, entry.iniFile));
    if (!existed) log_.Add(LogSection::Created, entry.iniFile);
    log_.Add(LogSection::Files, entry.iniFile);
}

void InstallRun::WriteRegistryValue(const IniRegEntry& entry) {
    WrittenValue value;
    value.place = WrittenValue::Place::Registry;
    value.root = entry.root;
    value.keyPath = entry.keyPath;
    value.name = entry.name;
    value.before = machine_.ReadRegistryData(entry.root, entry.keyPath, entry.name);
    const auto created = SetRegistryValue(entry.root, entry.keyPath, entry.name, entry.value);
    // What the value holds now, as the uninstall compares it; a value that
    // does not read back is removed as the installation's own.
    if (const auto now = machine_.ReadRegistryData(entry.root, entry.keyPath, entry.name)) {
        value.written = *now;
        RecordWrittenValue(std::move(value),
                           start_.earlierLog && start_.earlierLog->Contains(LogSection::Registry, entry.logKey));
    }
    for (const auto& key : created) log_.Add(LogSection::Created, RegistryKeyText(entry.root, key));
    log_.Add(LogSection::Registry, entry.logKey);
}

// Writes the value, recording what it was and which keys the write created.
std::vector<std::string> InstallRun::SetRegistryValue(setup::RegistryRoot root, const std::string& keyPath,
                                                      const std::string& name, const RegistryData& data) {
    JournalEntry written = Change(JournalEntry::Kind::RegistryValueWritten, keyPath);
    written.name = name;
    written.root = root;
    const setup::RegistryValue before = machine_.ReadRegistryValue(root, keyPath, name);
    written.existedBefore = before.kind != setup::RegistryValue::Kind::KeyMissing &&
                            before.kind != setup::RegistryValue::Kind::ValueMissing;
    written.before = TextBefore(before);
    written.registryBefore = machine_.ReadRegistryData(root, keyPath, name);
    if (const auto* text = std::get_if<std::string>(&data)) {
        written.value = *text;
    } else {
        written.value = std::to_string(std::get<uint32_t>(data));
        written.numberValue = true;
    }
    const auto created =
        Fatally("Setup could not write the registry value " + RegistryKeyText(root, keyPath) + " " + name, [&] {
            AnnounceRegistryWrite(root, keyPath, written);
            if (const auto* text = std::get_if<std::string>(&data))
                return machine_.WriteRegistryString(root, keyPath, name, *text);
            return machine_.WriteRegistryDword(root, keyPath, name, std::get<uint32_t>(data));
        });
    for (const auto& key : created) {
        JournalEntry made = Change(JournalEntry::Kind::RegistryKeyCreated, key);
        made.root = root;
        Record(made);
    }
    Record(written);
    return created;
}

void InstallRun::AnnounceRegistryWrite(setup::RegistryRoot root, const std::string& keyPath,
                                       const JournalEntry& value) {
    if (!request_.journalFile) return;
    size_t end = 0;
    while (end != std::string::npos) {
        end = keyPath.find('\\', end + 1);
        const std::string key = keyPath.substr(0, end);
        if (machine_.RegistryKeyExists(root, key)) continue;
        JournalEntry made = Change(JournalEntry::Kind::RegistryKeyCreated, key);
        made.root = root;
        Announce(made);
    }
    Announce(value);
}

// The entry of Windows' list of installed programs. Its keys are the
// system's list, not the product's, so they never go into [Created]. The
// [Product] texts are written only when configured.
void InstallRun::RegisterUninstaller() {
    observer_.PhaseText("Creating Uninstaller");
    const auto root = setup::RegistryRoot::LocalMachine;
    const std::string key = std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName(request_.title);
    const setup::ProductInfo& product = request_.product;
    SetRegistryValue(root, key, "DisplayName", request_.title);
    SetRegistryValue(root, key, "UninstallString", UninstallCommand(folder_, request_.title));
    SetRegistryValue(root, key, "QuietUninstallString", QuietUninstallCommand(folder_, request_.title));
    SetRegistryValue(root, key, "InstallLocation", folder_);
    SetRegistryValue(root, key, "DisplayIcon", DisplayIconPath());
    const std::pair<const char*, const std::string*> texts[] = {{"Publisher", &product.publisher},
                                                                {"DisplayVersion", &product.version},
                                                                {"URLInfoAbout", &product.url},
                                                                {"Contact", &product.contact}};
    for (const auto& [name, text] : texts)
        if (!text->empty()) SetRegistryValue(root, key, name, *text);
    const uint64_t bytes = InstalledBytes();
    const uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0);
    const auto estimated = static_cast<uint32_t>(std::min<uint64_t>(kilobytes, std::numeric_limits<uint32_t>::max()));
    SetRegistryValue(root, key, "EstimatedSize", estimated);
    SetRegistryValue(root, key, "NoModify", uint32_t{1});
    SetRegistryValue(root, key, "NoRepair", uint32_t{1});
}

// The configured icon inside the installation folder; setup.exe when none
// is configured or the configured one is refused (and reported).
std::string InstallRun::DisplayIconPath() {
    const std::string& icon = request_.product.icon;
    if (!icon.empty()) {
        EntryIcon resolved = ResolveEntryIcon(folder_, icon);
        if (resolved.why.empty()) return resolved.path;
        result_.skipped.push_back({"Icon=" + icon, "the icon " + resolved.why});
    }
    return folder_ + medium::kSetupProgram;
}

void InstallRun::WriteLog() {
    const std::string path = LogPath(folder_);
    UninstallLog whole = LogToWrite(start_.earlierLog, log_);
    Fatally("Setup could not write its log " + path, [&] { machine_.WriteTextFile(path, whole.Render()); });
    result_.log = std::move(whole);
}

// The entry keeps a digest of the log just written and of the
// configuration beside it: the uninstaller refuses files changed since.
void InstallRun::RecordDigests() {
    const std::string key = std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName(request_.title);
    for (const DigestedFile& file : kDigestedFiles)
        SetRegistryValue(setup::RegistryRoot::LocalMachine, key, file.valueName,
                         FileDigest(machine_.ReadTextFile(folder_ + file.fileName)));
}

void InstallRun::RecordStart() {
    for (const auto& path : start_.createdFolders) {
        log_.Add(LogSection::Created, path);
        Record(Change(JournalEntry::Kind::FolderCreated, path));
    }
    // Every later write of the log replaces this one; one entry undoes them all.
    JournalEntry logWritten = Change(JournalEntry::Kind::FileWritten, LogPath(folder_), start_.earlierLog.has_value());
    logWritten.backup = start_.logBackup;
    Record(std::move(logWritten));
}

template <class Stage>
void InstallRun::Attempt(const std::string& what, Stage&& stage) {
    try {
        stage();
    } catch (const RunCancelled&) {
        result_.cancelled = true;
        endedEarly_ = true;
    } catch (const FileNotInstalled& failed) {
        Stop(failed.message);
        endedEarly_ = true;
    } catch (const RunStopped& stopped) {
        Stop(stopped.message);
    } catch (const std::exception& e) {
        Stop(what + ": " + CauseText(e));
    }
}

InstallResult InstallRun::Run() {
    if (start_.problem != InstallStart::Problem::None) {
        Stop(start_.message.empty() ? "Setup could not prepare the installation." : start_.message);
        return std::move(result_);
    }
    // Every log written carries the title, so a run cut short leaves a log
    // the next run over it recognises as its own.
    log_.SetTitle(request_.title);
    log_.SetCodePage(request_.codePages.process);
    RecordStart();
    Attempt("Setup stopped", [&] {
        const auto lines = PayloadLines();
        maximum_ = 2 * lines.size() + request_.desktop.size() + request_.iniRegEntries.size() + request_.autoexecCount;
        observer_.Progress(0, maximum_);
        PlacePayload(lines);
        CopyScreenPictures();
        WriteLog();
        CreateShortcuts();
        WriteLog();
        WriteIniRegEntries();
    });
    // A cancel, or a failed file that ends the run, ends it before the
    // uninstaller is registered: the caller undoes what was done.
    if (!endedEarly_)
        Attempt("Setup could not register the uninstaller", [&] {
            CheckCancel();
            RegisterUninstaller();
            observer_.Reached("entry");
        });
    if (!endedEarly_) Attempt("Setup could not write its log", [&] { WriteLog(); });
    if (!endedEarly_ && !result_.fatalError)
        Attempt("Setup could not record its log's digest", [&] { RecordDigests(); });
    result_.installedBytes = InstalledBytes();
    if (!result_.fatalError && !result_.cancelled) observer_.PhaseText("Finished");
    return std::move(result_);
}

InstallStart Problem(InstallStart start, InstallStart::Problem problem, std::string message) {
    start.problem = problem;
    start.message = std::move(message);
    return start;
}

// The log of "&Install": an earlier one of the same product kept (in the
// work folder too, for an undo) and merged in, another product's refused.
InstallStart WriteStartLog(const InstallRequest& request, InstallMachine& machine, InstallStart start) {
    const std::string& folder = start.installFolder;
    const std::string logPath = LogPath(folder);
    try {
        if (machine.FileExists(logPath)) {
            const auto text = machine.ReadTextFile(logPath);
            if (!text)
                return Problem(start, InstallStart::Problem::LogNotWritable,
                               "Setup cannot write its log in " + folder + ": the log there cannot be read");
            // An earlier version's log is in the system's code page: read in
            // this process's, it merges with this run's keys.
            const int codePage = LogCodePageOf(*text, request.codePages.systemLegacy);
            const std::optional<std::string> inProcess = InstalledTextInProcess(*text, codePage, request.codePages);
            if (!inProcess)
                return Problem(start, InstallStart::Problem::LogNotWritable,
                               "Setup cannot write its log in " + folder + ": " +
                                   UnreadableInstalledText(logPath, codePage, request.codePages));
            UninstallLog earlier = UninstallLog::Parse(*inProcess);
            const auto title = earlier.Title();
            if (!title)
                return Problem(start, InstallStart::Problem::OtherProduct,
                               "Another product is installed in " + folder + ". Please choose another folder.");
            if (*title != request.title)
                return Problem(start, InstallStart::Problem::OtherProduct,
                               "Another product is installed in " + folder + " (" + *title +
                                   "). Please choose another folder.");
            start.earlierLog = std::move(earlier);
            start.logBackup = BackupStore(BackupFolderOf(request), machine).Keep(logPath);
        }
        // Every later write of the log replaces this one; one entry undoes them all.
        JournalEntry logWritten = Change(JournalEntry::Kind::FileWritten, logPath, start.earlierLog.has_value());
        logWritten.backup = start.logBackup;
        Announce(request, logWritten);

        UninstallLog now;
        now.SetTitle(request.title);
        now.SetCodePage(request.codePages.process);
        for (const auto& path : start.createdFolders) now.Add(LogSection::Created, path);
        machine.WriteTextFile(logPath, LogToWrite(start.earlierLog, now).Render());
    } catch (const std::exception& e) {
        return Problem(start, InstallStart::Problem::LogNotWritable,
                       "Setup cannot write its log in " + folder + ": " + CauseText(e));
    }
    return start;
}

// The machine's registry, as the reader of uninstall entries asks it.
class MachineRegistry : public setup::RegistrySource {
public:
    explicit MachineRegistry(const Machine& machine) : machine_(machine) {}
    setup::RegistryValue Read(setup::RegistryRoot root, const std::string& subkey,
                              const std::string& valueName) const override {
        return machine_.ReadRegistryValue(root, subkey, valueName);
    }

private:
    const Machine& machine_;
};

// Another installation of the title keeps its uninstall entry: a folder
// other than the one the entry names is refused, before anything is made.
InstallStart RefuseInstalledElsewhere(const InstallRequest& request, const Machine& machine, InstallStart start) {
    using Kind = setup::RegisteredInstallation::Kind;
    const auto exists = [&machine](const std::string& folder) { return machine.FolderExists(folder); };
    const setup::RegisteredInstallation found =
        setup::FindRegisteredInstallation(request.title, MachineRegistry(machine), exists);
    if (found.kind == Kind::Folder && !SamePath(found.folder, start.installFolder)) {
        start.registeredFolder = found.folder;
        return Problem(start, InstallStart::Problem::InstalledElsewhere,
                       request.title + " is already installed in " + found.folder +
                           ". Install it there again, or remove it first.");
    }
    if (found.kind == Kind::NoFolder) {
        const std::string named = found.uninstallString.empty() ? "" : " (\"" + found.uninstallString + "\")";
        return Problem(start, InstallStart::Problem::InstalledElsewhere,
                       request.title + " is already installed, but its uninstall entry names no folder" + named +
                           ". Remove that entry first.");
    }
    return start;
}

}  // namespace

uint64_t RoomNeeded(const InstallRequest& request, const std::string& folder, const InstallMachine& machine) {
    // A log line names the section and a path in or below the folder, or an
    // entry as configured; this bounds what it adds to either.
    constexpr uint64_t kLineSlack = 64;
    uint64_t room = request.payloadBytes;
    for (const char* own : medium::kOwnFiles) room += machine.FileSize(request.workDir + own).value_or(0);
    room += machine.FileSize(LogPath(folder)).value_or(0);
    uint64_t logLines = 0;
    auto addLine = [&](size_t length) {
        logLines += folder.size() + length + kLineSlack;
    };
    addLine(request.title.size());
    for (const auto& line : request.fileListLines) addLine(line.size());
    for (const char* own : medium::kOwnFiles) addLine(std::char_traits<char>::length(own));
    for (const auto& entry : request.iniRegEntries) addLine(entry.size());
    const size_t shellFolder = std::max({request.shell.desktop.size(), request.shell.programs.size(),
                                         request.shell.startMenu.size(), request.shell.quickLaunch.size()});
    // Up to three links an entry, and its group's folder.
    for (const auto& entry : request.desktop)
        for (int line = 0; line < 4; ++line)
            addLine(shellFolder + entry.folder.size() + entry.programName.size() + entry.target.size());
    // Every folder the files may create, each on a line of its own.
    for (const auto& line : request.fileListLines) addLine(line.size());
    return room + logLines;
}

InstallStart PrepareInstallation(const InstallRequest& request, InstallMachine& machine) {
    InstallStart start;
    if (request.installFolder.empty())
        return Problem(start, InstallStart::Problem::FolderNotCreated, "Please choose a folder to install to.");
    start.installFolder = setup::NormaliseInstallFolder(request.installFolder);
    const std::string& folder = start.installFolder;
    start = RefuseInstalledElsewhere(request, machine, std::move(start));
    if (start.problem != InstallStart::Problem::None) return start;
    if (auto message = NotEnoughSpaceMessage(folder, request.title, RoomNeeded(request, folder, machine), machine))
        return Problem(start, InstallStart::Problem::NotEnoughSpace, std::move(*message));
    try {
        AnnounceFolders(request, folder, machine);
        start.createdFolders = machine.CreateFolderPath(folder);
    } catch (const std::exception& e) {
        return Problem(start, InstallStart::Problem::FolderNotCreated,
                       "Setup cannot create the folder " + folder + ": " + CauseText(e));
    }

    start = WriteStartLog(request, machine, std::move(start));
    // Refused: the folders just made go again, so going back changes nothing.
    if (start.problem != InstallStart::Problem::None)
        for (auto it = start.createdFolders.rbegin(); it != start.createdFolders.rend(); ++it)
            (void)FailureOf([&] { machine.RemoveEmptyFolder(*it); });
    return start;
}

InstallResult RunInstallation(const InstallRequest& request, const InstallStart& start, InstallMachine& machine,
                              InstallObserver& observer) {
    return InstallRun(request, start, machine, observer).Run();
}

std::string FailedFilesMessage(const std::vector<FailedItem>& failed) {
    if (failed.empty()) return "";
    std::string message = "Setup could not install some files:";
    for (const auto& item : failed) message += "\r\n" + item.path + " (" + item.why + ")";
    return message;
}

std::vector<SkippedRun> GroupSkipped(const std::vector<FailedItem>& skipped) {
    std::vector<SkippedRun> runs;
    for (const FailedItem& item : skipped) {
        if (!runs.empty() && runs.back().item.path == item.path && runs.back().item.why == item.why)
            ++runs.back().count;
        else
            runs.push_back({item, 1});
    }
    return runs;
}

std::string SkippedEntriesMessage(const std::vector<FailedItem>& skipped) {
    if (skipped.empty()) return "";
    const std::vector<SkippedRun> runs = GroupSkipped(skipped);
    std::string message = "Setup skipped some entries of its configuration:";
    size_t listed = 0, entriesListed = 0;
    for (const SkippedRun& run : runs) {
        if (listed == kMaxListedSkips) break;
        message += "\r\n" + run.item.path + " (" + run.item.why + ")";
        if (run.count > 1) message += ", " + std::to_string(run.count) + " times in a row";
        ++listed;
        entriesListed += run.count;
    }
    if (entriesListed < skipped.size())
        message += "\r\n... and " + std::to_string(skipped.size() - entriesListed) + " more entries";
    return message;
}

namespace {

// The title as the last argument of a command line: quoted when the switch
// reader would otherwise take its first word for a switch, or the reader of
// the title would take off quotes of its own.
std::string TitleArgument(const std::string& title) {
    const bool readsBack = setup::TakeRunSwitches(title).rest == title && setup::TitleFromArguments(title) == title;
    return readsBack ? title : "\"" + title + "\"";
}

}  // namespace

std::string UninstallCommand(const std::string& installFolder, const std::string& title) {
    return "\"" + setup::NormaliseInstallFolder(installFolder) + "setup.exe\" " + TitleArgument(title);
}

std::string QuietUninstallCommand(const std::string& installFolder, const std::string& title) {
    return "\"" + setup::NormaliseInstallFolder(installFolder) + "setup.exe\" /S " + TitleArgument(title);
}

}  // namespace pellmark::install
