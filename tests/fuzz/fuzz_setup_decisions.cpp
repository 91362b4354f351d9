// A whole setup run's decisions from arbitrary bytes, on a machine in
// memory: install.cfg, finstall.cfg, setup's command line and a log already
// in the installation folder (parts split at byte 0x01, a first byte of
// flags) go through the proposed folder, the destination check, the
// installation, the uninstall entry's command line read back, the removal
// copy's command line and the uninstallation of what the log names.
// Checked on the way: every write and every removal either run hands the
// machine stays where it belongs (full plain paths, INI files below the
// Windows folder, shortcuts in the shell's folders, keys below a root, a
// removal only of what the log names and never of the machine's own
// folders or top-level keys), INI values hold no line end, the machine's
// other contents survive, and an uninstallation that reports everything
// removed leaves nothing of the installation behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/install/action_texts.h"
#include "engine/install/ini_reg_entry.h"
#include "engine/install/install_plan.h"
#include "engine/install/install_run.h"
#include "engine/install/removal_copy.h"
#include "engine/install/safe_names.h"
#include "engine/install/uninstall_log.h"
#include "engine/install/uninstall_run.h"
#include "engine/setup/config_values.h"
#include "engine/setup/destination_check.h"
#include "engine/setup/file_list.h"
#include "engine/setup/install_folder.h"
#include "engine/setup/memory_ini.h"
#include "engine/setup/product_title.h"
#include "engine/setup/run_switches.h"
#include "engine/setup/setup_config.h"
#include "engine/setup/setup_error.h"
#include "tests/native/install/fake_uninstall_machine.h"

namespace {

using namespace pellmark;
using namespace pellmark::install;
using setup::RegistryRoot;
using testing::FakeUninstallMachine;

// Divides the input's text into its parts. The first three parts therefore cannot contain this
// byte, while the last, the earlier log, may.
constexpr char kSeparator = '\x01';
// Has no closing backslash, so a test for "below Windows" has to add one before it calls Below.
constexpr const char* kWindows = "C:\\WINDOWS";
// Ends with a backslash because file names are appended to it directly and Below expects a folder
// in that form.
constexpr const char* kWork = "C:\\WINDOWS\\TEMP\\p2000_000001\\";

// Aborts on a broken rule, which the fuzzer records as a crash for the current input. The item is
// the path, key or command line at fault, printed so that the report can be read without a
// debugger.
void Require(bool condition, const char* what, const std::string& item = "") {
    if (condition) return;
    std::fprintf(stderr, "broken: %s: %s\n", what, item.c_str());
    std::abort();
}

// The length test comes first, so a text shorter than the prefix gives false rather than a
// comparison with a shortened piece.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && setup::EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Strictly below the folder (which ends with "\").
bool Below(const std::string& path, const std::string& folder) {
    // The folder itself fails because the path must be longer. The closing backslash of the folder
    // keeps siblings out: "C:\WINDOWS2\a.ini" does not start with "C:\WINDOWS\". The comparison is
    // of text alone, so callers that need a real location also require IsPlainPath.
    return path.size() > folder.size() && StartsWithIgnoringCase(path, folder);
}

bool HasLineEnd(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// "C:\" and names Windows keeps exactly as written, one "\" apart.
bool IsPlainPath(const std::string& path) {
    // The length is tested first so that the two index reads stay inside the string. The shortest
    // path accepted is a bare root such as "C:\".
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
    const char drive = path[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return false;
    // A closing backslash is taken off first, so a folder may be written with or without it. A
    // root leaves no names and passes, which is why callers that must not touch a root also test
    // IsRootPath, and callers that need a file also test FileNameOf.
    const std::string names = StripTrailingBackslash(path.substr(3));
    return names.empty() || CheckRelativeName(names, true) == NameProblem::None;
}

// A key below a root: non-empty names, one "\" apart.
bool IsPlainKey(const std::string& keyPath) {
    // The empty test has to stay first, since front() and back() are undefined on an empty string.
    // "Software\App" passes; "\Software", "Software\" and a doubled backslash in the middle do
    // not.
    return !keyPath.empty() && keyPath.front() != '\\' && keyPath.back() != '\\' &&
           keyPath.find("\\\\") == std::string::npos;
}

// Gives a key the one spelling that is used for the log lookups, for the entries of
// WatchedInstall::written and for comparison with snapshot names.
std::string KeyText(RegistryRoot root, const std::string& keyPath) {
    return std::string(RegistryRootName(root)) + "\\" + keyPath;
}

// Parts that the input does not reach stay empty, which the later steps treat as an empty file, no
// arguments or no earlier log.
struct Input {
    uint8_t flags = 0;
    std::string installCfg, fileList, arguments, earlierLog;
};

// Example: the bytes 05 'a' 01 'b' give flags 5, installCfg "a" and fileList "b". The third and
// fourth parts start at 4, beyond the text's 3 characters, and come out empty.
Input SplitInput(const uint8_t* data, size_t size) {
    Input input;
    // Without this return, data[0] would be read from an empty buffer and size - 1 would wrap
    // round to a huge length.
    if (size == 0) return input;
    input.flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string* parts[] = {&input.installCfg, &input.fileList, &input.arguments, &input.earlierLog};
    size_t start = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The last part takes the whole remainder, separators included. For the others, min turns
        // "no separator found" into the end of the text.
        const size_t end = i == 3 ? text.size() : std::min(text.find(kSeparator, start), text.size());
        *parts[i] = text.substr(std::min(start, text.size()), end - std::min(start, text.size()));
        // After the last separator-free part this lies one past the end of the text. The min calls
        // around start bring it back, as substr throws when its position is beyond the end.
        start = end + 1;
    }
    return input;
}

// Flags: which shortcuts are chosen, how the system-file question is
// answered, and whether the uninstaller reads the given log instead of the
// one the installation wrote.
struct Flags {
    // The same byte feeds all the decisions and their bits overlap, so the shortcut choices and
    // the system-file answer vary together and not independently.
    explicit Flags(uint8_t bits) : bits_(bits) {}
    // Each entry looks at the bits shifted by its index modulo 4, so neighbours differ and entry 4
    // repeats entry 0. With flags 0x05, entry 0 sees 5 and gets true, false, true; entry 1 sees 2
    // and gets false, true, false. The last two choices come from fixed bits and are the same for
    // all entries.
    ShortcutChoice Choice(size_t entry) const {
        const unsigned b = (bits_ >> (entry % 4)) & 0x1F;
        return {(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (bits_ & 0x20) != 0, (bits_ & 0x40) != 0};
    }
    // Of the four values of the two low bits, 0 means No, 1 means Yes, and both 2 and 3 mean All.
    SystemFileAnswer Answer() const {
        return (bits_ & 3) == 0 ? SystemFileAnswer::No : (bits_ & 3) == 1 ? SystemFileAnswer::Yes : SystemFileAnswer::All;
    }
    // The high bit alone is not enough: Run uses the given log only when the input also holds a
    // non-empty one.
    bool UninstallGivenLog() const { return (bits_ & 0x80) != 0; }

private:
    uint8_t bits_;
};

// The folders end with a backslash, as Below needs when it checks where a shortcut is saved.
const ShortcutFolders kShell = {"C:\\WINDOWS\\Desktop\\", "C:\\WINDOWS\\Start Menu\\Programs\\",
                                "C:\\WINDOWS\\Start Menu\\", QuickLaunchFolder(kWindows)};
// Built from kShell at start-up. Objects of one source file are initialised in the order they are
// defined, so this must stay below kShell or it would copy empty strings.
const setup::MachineFolders kMachineFolders = {
    kWindows,
    {"C:\\Program Files"},
    {kShell.desktop, kShell.startMenu, kShell.programs, kShell.programs + "StartUp\\", kShell.quickLaunch}};

// What was on the machine before: another product, Windows' own files, an
// INI value and keys of others.
constexpr const char* kOtherProgram = "C:\\Program Files\\Other\\other.exe";
// Another product's entry in the uninstall list. If a run removed it without having written there,
// the comparison of snapshots in Run would show it missing.
constexpr const char* kOtherUninstall = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\Other Product";

// Must run before the first snapshot, so that everything made here counts as having been there
// before. The registry text comes from the fuzz input, which lets arbitrary text reach code that
// reads a folder from the registry.
void SetUpMachine(FakeUninstallMachine& machine, const std::string& registryText) {
    machine.AddFile("C:\\WINDOWS\\win.ini", "");
    // A value that belongs to another program, in a file that setups commonly write to, so that
    // damage to neighbouring values becomes visible.
    machine.SetIni("C:\\WINDOWS\\win.ini", "Other", "Key", "kept");
    machine.AddFile("C:\\WINDOWS\\System32\\kernel32.dll", "windows");
    machine.AddFile("C:\\WINDOWS\\Fonts\\arial.ttf", "font");
    machine.AddFile(kOtherProgram, "other");
    machine.AddFile("C:\\Program Files\\Other\\setup.exe", "other setup");
    for (const auto& folder : kMachineFolders.shellFolders) machine.AddFolder(folder);
    // The work folder as setup finds it once started: its own program and its two lists are there
    // before PlacePayload adds the files to install.
    machine.AddFolder(kWork);
    machine.AddFile(std::string(kWork) + "setup.exe", "setup");
    machine.AddFile(std::string(kWork) + "install.cfg", "config");
    machine.AddFile(std::string(kWork) + "finstall.cfg", "list");
    machine.SetRegistry(RegistryRoot::LocalMachine, "Software\\Other", "Path", "C:\\Program Files\\Other");
    machine.SetRegistry(RegistryRoot::CurrentUser, "Software\\Other", "Folder", registryText);
    // A key without values that was there before. Code that removes keys because they are empty,
    // without asking who made them, would be caught by its loss.
    machine.AddKey(RegistryRoot::CurrentUser, "Software\\Empty");
    machine.SetRegistry(RegistryRoot::LocalMachine, kOtherUninstall, "UninstallString",
                        "\"C:\\Program Files\\Other\\setup.exe\" Other Product");
}

// Lets the folder proposal read the same machine that is installed to later, so both see one
// registry. It holds a reference, so the machine must outlive it.
class FakeRegistry : public setup::RegistrySource {
public:
    explicit FakeRegistry(FakeUninstallMachine& machine) : machine_(machine) {}
    setup::RegistryValue Read(RegistryRoot root, const std::string& subkey, const std::string& name) const override {
        return machine_.ReadRegistryValue(root, subkey, name);
    }

private:
    FakeUninstallMachine& machine_;
};

// The install run's seam, checking every change before passing it on.
class WatchedInstall : public InstallMachine {
public:
    // The folder must already end with a backslash, because the names of the log and of the
    // kept-files folder are appended to it as they are. The machine is held by reference and must
    // outlive this object.
    WatchedInstall(InstallMachine& machine, std::string installFolder)
        : m_(machine), folder_(std::move(installFolder)) {}

    // Entries are a path, "file|section|key" or "root\key|name", the same forms that SnapshotName
    // and FileOfIniValue yield, so Run can look up a snapshot line here. Case is ignored. Nothing
    // is taken out again, even when the run removes a file it wrote.
    std::set<std::string, testing::NoCaseLess> written;  // files, INI values, registry values

    // Questions change nothing on the machine and are passed straight on; the checks are placed on
    // calls that make changes.
    bool FileExists(const std::string& path) const override { return m_.FileExists(path); }
    bool FolderExists(const std::string& path) const override { return m_.FolderExists(path); }
    bool FolderIsEmpty(const std::string& folder) const override { return m_.FolderIsEmpty(folder); }
    std::optional<std::string> ReadTextFile(const std::string& path) const override { return m_.ReadTextFile(path); }
    bool IniFileIsEmpty(const std::string& file) const override { return m_.IniFileIsEmpty(file); }
    bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath) const override {
        return m_.RegistryKeyExists(root, keyPath);
    }
    setup::RegistryValue ReadRegistryValue(RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) const override {
        return m_.ReadRegistryValue(root, keyPath, name);
    }
    bool RegistryKeyIsEmpty(RegistryRoot root, const std::string& keyPath) const override {
        return m_.RegistryKeyIsEmpty(root, keyPath);
    }
    // A work copy, or a file the run wrote itself (taken back).
    void RemoveFile(const std::string& path) override {
        // Copies into the work folder are not entered in written, so they need the first half of
        // this condition. Everything else must have been written earlier in the same run.
        Require(Below(path, kWork) || written.count(path), "the install run removes only work copies and its own",
                path);
        m_.RemoveFile(path);
    }
    void RemoveEmptyFolder(const std::string& folder) override {
        Require(!IsRootPath(folder), "never a root", folder);
        m_.RemoveEmptyFolder(folder);
    }
    void DeleteIniValue(const std::string& file, const std::string& section, const std::string& key) override {
        m_.DeleteIniValue(file, section, key);
    }
    void DeleteRegistryValue(RegistryRoot root, const std::string& keyPath, const std::string& name) override {
        m_.DeleteRegistryValue(root, keyPath, name);
    }
    void DeleteEmptyRegistryKey(RegistryRoot root, const std::string& keyPath) override {
        m_.DeleteEmptyRegistryKey(root, keyPath);
    }

    std::optional<uint64_t> FileSize(const std::string& path) const override { return m_.FileSize(path); }
    std::optional<uint64_t> FreeSpace(const std::string& folder) const override { return m_.FreeSpace(folder); }
    std::vector<std::string> CreateFolderPath(const std::string& folder) override {
        // Checked before the call, so a bad name aborts with the path as it was asked for and not
        // after folders have been made.
        Require(IsPlainPath(folder), "a folder made is a plain path", folder);
        return m_.CreateFolderPath(folder);
    }
    void CopyFileOver(const std::string& source, const std::string& dest) override {
        Require(IsPlainPath(dest) && IsPlainPath(source), "a copy between plain paths", source + " -> " + dest);
        // The one other copy: a file there before, kept beside the log for the uninstall.
        const bool kept = SamePath(FolderOf(dest), folder_ + kKeptFolderName + "\\");
        // The kept copy is recognised by the exact folder of its destination and not by Below, so
        // a file in a subfolder of the kept-files folder would not pass as one.
        Require(Below(source, kWork) || Below(dest, kWork) || kept, "a copy from or into the work folder", dest);
        // IsPlainPath accepts "C:\App\" with its closing backslash, so a destination without a
        // file name has to be ruled out separately.
        Require(!FileNameOf(dest).empty(), "a copy names a file", dest);
        // Work copies are left out because Run excuses the whole work folder by itself. The entry
        // is made before the copy, so it is there even if the copy throws halfway.
        if (!Below(dest, kWork)) written.insert(dest);
        m_.CopyFileOver(source, dest);
    }
    void ReplaceAtRestart(const std::string& staged, const std::string& dest) override {
        m_.ReplaceAtRestart(staged, dest);
    }
    void CancelReplaceAtRestart(const std::string& staged, const std::string& dest) override {
        m_.CancelReplaceAtRestart(staged, dest);
    }
    void WriteTextFile(const std::string& path, const std::string& text) override {
        // Besides the log in the installation folder, text may be written only inside the work
        // folder. The path is recorded first, as with copies.
        Require(SamePath(path, folder_ + kUninstallLogName) || Below(path, kWork), "a text file is the log", path);
        written.insert(path);
        m_.WriteTextFile(path, text);
    }
    std::optional<std::string> ReadIniValue(const std::string& file, const std::string& section,
                                            const std::string& key) const override {
        return m_.ReadIniValue(file, section, key);
    }
    void WriteIniValue(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) override {
        // Both halves are needed: Below compares text only, and the plain path test makes that
        // text say where the file is. The backslash is added because kWindows has none, and
        // without it "C:\WINDOWS2\a.ini" would pass.
        Require(IsPlainPath(file) && Below(file, std::string(kWindows) + "\\"), "an INI file below Windows", file);
        // An INI file is made of lines, so a line end in any of these would become a further line,
        // possibly another key or section. The section must have a name, while an empty key or
        // value is accepted here.
        Require(!section.empty() && !HasLineEnd(section) && !HasLineEnd(key) && !HasLineEnd(value),
                "an INI value holds no line end", section + "|" + key + "|" + value);
        // The uninstall run finds the value again in the log by file, section and key, so a key
        // that changes when the log is written and parsed would be lost to it.
        Require(LogKeyReadsBack(key), "an INI key reads back", key);
        // The same shape as an "ini" line of the snapshot without its kind and value, which is
        // what Run looks up.
        written.insert(file + "|" + section + "|" + key);
        m_.WriteIniValue(file, section, key, value);
    }
    std::vector<std::string> WriteRegistryString(RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name, const std::string& value) override {
        // Checks the key and records the value before the write. The DWORD writer below does the
        // same, so both kinds count as written by this run.
        CheckKey(root, keyPath, name);
        return m_.WriteRegistryString(root, keyPath, name, value);
    }
    std::vector<std::string> WriteRegistryDword(RegistryRoot root, const std::string& keyPath,
                                                const std::string& name, uint32_t value) override {
        CheckKey(root, keyPath, name);
        return m_.WriteRegistryDword(root, keyPath, name, value);
    }
    std::optional<RegistryData> ReadRegistryData(RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name) const override {
        return m_.ReadRegistryData(root, keyPath, name);
    }
    void WriteRegistryData(RegistryRoot root, const std::string& keyPath, const std::string& name,
                           const RegistryData& data) override {
        m_.WriteRegistryData(root, keyPath, name, data);
    }
    void SaveShortcut(const ShortcutLink& link, const std::string& linkFile) override {
        // Upper case makes ".lnk" and ".LNK" equal. The length must be above 4 so that a name
        // stands before the ending: "a.lnk" has 5 characters and passes, a bare ".lnk" has 4 and
        // does not.
        const std::string name = setup::UpperCaseAscii(FileNameOf(linkFile));
        Require(IsPlainPath(linkFile) && name.size() > 4 && name.compare(name.size() - 4, 4, ".LNK") == 0,
                "a shortcut is a plain path to a .lnk file", linkFile);
        // The Programs folder needs no test of its own, since its path lies below the Start Menu
        // folder.
        const bool inShell = Below(linkFile, kShell.desktop) || Below(linkFile, kShell.startMenu) ||
                             Below(linkFile, kShell.quickLaunch);
        Require(inShell, "a shortcut lies in a shell folder", linkFile);
        Require(!link.target.empty(), "a shortcut names its program", linkFile);
        written.insert(linkFile);
        m_.SaveShortcut(link, linkFile);
    }

private:
    void CheckKey(RegistryRoot root, const std::string& keyPath, const std::string& name) {
        // The entry "root\key|name" stands for one value and not for its key, so other values of
        // the same key are still protected by the comparison in Run.
        Require(IsPlainKey(keyPath), "a key written has no empty name", keyPath);
        written.insert(KeyText(root, keyPath) + "|" + name);
    }

    InstallMachine& m_;
    std::string folder_;
};

// The uninstall run's seam: every removal must be one the log names, and
// never one of the machine's own folders or a top-level key.
class WatchedUninstall : public UninstallMachine {
public:
    // The log is held by reference and must be parsed from the same text the uninstaller is going
    // to read, otherwise the checks would measure its removals against the wrong list. As in the
    // install seam, the folder ends with a backslash.
    WatchedUninstall(UninstallMachine& machine, const UninstallLog& log, std::string installFolder,
                     std::string title)
        : m_(machine), log_(log), folder_(std::move(installFolder)), title_(std::move(title)) {}

    bool FileExists(const std::string& path) const override { return m_.FileExists(path); }
    bool FolderExists(const std::string& path) const override { return m_.FolderExists(path); }
    std::optional<std::string> ReadTextFile(const std::string& path) const override { return m_.ReadTextFile(path); }
    void RemoveFile(const std::string& path) override {
        // A path with a closing backslash is plain as well, so the file name is tested on its own.
        Require(IsPlainPath(path) && !FileNameOf(path).empty(), "a file removed is a plain path", path);
        Require(NamedFile(path), "a file removed is named by the log", path);
        m_.RemoveFile(path);
    }
    bool FolderIsEmpty(const std::string& folder) const override { return m_.FolderIsEmpty(folder); }
    void RemoveEmptyFolder(const std::string& folder) override {
        // IsPlainPath lets a root such as "C:\" through, hence the second condition.
        Require(IsPlainPath(folder) && !IsRootPath(folder), "a folder removed is a plain path, no root", folder);
        // This holds whatever the log says. For the other machine folders, checked further down, a
        // log entry that records their creation is enough to allow the removal.
        Require(!WindowsFolders(kWindows).Contains(IncludeTrailingBackslash(folder)), "never Windows' folders",
                folder);
        // Looked up with a closing backslash, whichever way the caller wrote the folder.
        const bool created = log_.Contains(LogSection::Created, IncludeTrailingBackslash(folder));
        Require(created || !IsMachineFolder(folder), "a machine folder goes only when the log made it", folder);
        // A folder recorded as created may lie anywhere that the earlier checks allow. Any other
        // must be tied to the installation by NamedFolder.
        Require(created || NamedFolder(folder), "a folder removed is named by the log", folder);
        m_.RemoveEmptyFolder(folder);
    }
    void DeleteIniValue(const std::string& file, const std::string& section, const std::string& key) override {
        Require(IsPlainPath(file) && Below(file, std::string(kWindows) + "\\"), "an INI file below Windows", file);
        // The file must be named, not the single value: this check accepts any section and key of
        // an INI file that the log lists.
        Require(log_.Contains(LogSection::Files, file), "an INI file the log names", file);
        m_.DeleteIniValue(file, section, key);
    }
    bool IniFileIsEmpty(const std::string& file) const override { return m_.IniFileIsEmpty(file); }
    bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath) const override {
        return m_.RegistryKeyExists(root, keyPath);
    }
    setup::RegistryValue ReadRegistryValue(RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) const override {
        return m_.ReadRegistryValue(root, keyPath, name);
    }
    void DeleteRegistryValue(RegistryRoot root, const std::string& keyPath, const std::string& name) override {
        Require(IsPlainKey(keyPath), "a key has no empty name", keyPath);
        // The key must stand in the log without a closing backslash. This is stricter than the
        // check for removing a whole key, which accepts both spellings.
        Require(log_.Contains(LogSection::Registry, KeyText(root, keyPath)), "a value of a logged key", keyPath);
        m_.DeleteRegistryValue(root, keyPath, name);
    }
    bool RegistryKeyIsEmpty(RegistryRoot root, const std::string& keyPath) const override {
        return m_.RegistryKeyIsEmpty(root, keyPath);
    }
    void DeleteEmptyRegistryKey(RegistryRoot root, const std::string& keyPath) override {
        // At least one backslash is needed, so "Software\App" may go and "Software" may not.
        Require(IsPlainKey(keyPath) && keyPath.find('\\') != std::string::npos, "never a top-level key", keyPath);
        const std::string text = KeyText(root, keyPath);
        // A key may be listed because a value was written in it or because the installation made
        // it; either section justifies removing it once empty.
        Require(LoggedKey(LogSection::Registry, text) || LoggedKey(LogSection::Created, text),
                "a key removed is named by the log", text);
        m_.DeleteEmptyRegistryKey(root, keyPath);
    }
    void DeleteRegistryKeyTree(RegistryRoot root, const std::string& keyPath) override {
        const std::string name = setup::UninstallKeyName(title_);
        // This is the one call that deletes a key with all its contents, so the path must match
        // exactly. An empty name would make it the list of every product's entries, and a
        // backslash in the name would point below another entry.
        Require(root == RegistryRoot::LocalMachine && keyPath == setup::kUninstallKeyPath + name &&
                    !name.empty() && name.find('\\') == std::string::npos,
                "only the product's own uninstall entry goes whole", keyPath);
        m_.DeleteRegistryKeyTree(root, keyPath);
    }
    std::optional<std::string> ReadIniValue(const std::string& file, const std::string& section,
                                            const std::string& key) const override {
        return m_.ReadIniValue(file, section, key);
    }
    std::optional<RegistryData> ReadRegistryData(RegistryRoot root, const std::string& keyPath,
                                                 const std::string& name) const override {
        return m_.ReadRegistryData(root, keyPath, name);
    }
    // Only a value the log records as there before gets it back.
    void WriteIniValue(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) override {
        // The place is left at its default here, while the registry version below sets it, so that
        // the two kinds of value cannot be mistaken for each other in the lookup.
        WrittenValue wanted;
        wanted.iniFile = file;
        wanted.section = section;
        wanted.name = key;
        const WrittenValue* logged = log_.WrittenValueLike(wanted);
        // Three things must hold: the log knows the value, it records an earlier content, and that
        // content is the text being written. A value that was new with the installation has no
        // earlier content and must not be written.
        Require(logged && logged->before && logged->before->bytes == value, "an INI value put back as logged",
                file + "|" + section + "|" + key);
        m_.WriteIniValue(file, section, key, value);
    }
    void WriteRegistryData(RegistryRoot root, const std::string& keyPath, const std::string& name,
                           const RegistryData& data) override {
        WrittenValue wanted;
        wanted.place = WrittenValue::Place::Registry;
        wanted.root = root;
        wanted.keyPath = keyPath;
        wanted.name = name;
        const WrittenValue* logged = log_.WrittenValueLike(wanted);
        // An absent earlier value compares unequal to any data, so this also refuses to write back
        // a value that the log does not record as there before.
        Require(logged && logged->before == data, "a registry value put back as logged", keyPath + "|" + name);
        m_.WriteRegistryData(root, keyPath, name, data);
    }
    // Only a kept copy onto the file it was kept for.
    void PutFileBack(const std::string& replacement, const std::string& path) override {
        // Looked up by the place the file goes to. The copy used must then be the one recorded for
        // that place, so two kept files cannot be swapped.
        const KeptFile* kept = log_.KeptFileFor(path);
        Require(kept && SamePath(kept->keptCopy, replacement), "a kept copy goes back to its own place", path);
        m_.PutFileBack(replacement, path);
    }
    void WriteValueInExistingKey(RegistryRoot root, const std::string& keyPath, const std::string& name,
                                 const std::string& text) override {
        m_.WriteValueInExistingKey(root, keyPath, name, text);
    }

private:
    // Tests for the folder itself and not for what lies in it, so a product's own folder inside
    // Program Files can still be removed.
    bool IsMachineFolder(const std::string& folder) const {
        for (const auto& own : kMachineFolders.programFiles)
            if (SamePath(own, folder)) return true;
        for (const auto& own : kMachineFolders.shellFolders)
            if (SamePath(own, folder)) return true;
        return false;
    }
    // Log keys may be written with or without a closing backslash, and both spellings name the
    // same key.
    bool LoggedKey(LogSection section, const std::string& key) const {
        return log_.Contains(section, key) || log_.Contains(section, key + "\\");
    }
    // The log's own entries are tried first, then the kept copies, then the files that setup puts
    // in the installation folder for itself. The wildcard comes last: for "C:\App\a.txt" it looks
    // for "C:\App\*.*", which covers files directly in that folder and none in its subfolders.
    bool NamedFile(const std::string& path) const {
        if (log_.Contains(LogSection::Files, path) || log_.Contains(LogSection::Created, path)) return true;
        for (const KeptFile& kept : log_.KeptFiles())
            if (SamePath(path, kept.keptCopy)) return true;
        if (SamePath(path, folder_ + kUninstallLogName)) return true;
        for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"})
            if (SamePath(path, folder_ + own)) return true;
        // An old log's "folder\*.*".
        return log_.Contains(LogSection::Files, FolderOf(path) + "*.*");
    }
    bool NamedFolder(const std::string& folder) const {
        const std::string whole = IncludeTrailingBackslash(folder);
        if (SamePath(whole, folder_) || log_.Contains(LogSection::Folder, StripTrailingBackslash(folder)) ||
            log_.Contains(LogSection::Folder, whole))
            return true;
        // A subfolder need not be listed itself. With the file "C:\App\data\x.dat" in the log and
        // "C:\App\" as the installation folder, "C:\App\data" passes, as it holds the file and
        // lies below the installation folder. A folder elsewhere does not pass this way.
        for (const auto& key : log_.Keys(LogSection::Files))
            if (Below(key, whole) && Below(whole, folder_)) return true;
        return false;
    }

    UninstallMachine& m_;
    const UninstallLog& log_;
    std::string folder_;
    std::string title_;
};

// Gives the same answer to every system-file question of a run, so the outcome depends on the
// input alone.
class Answering : public UninstallObserver {
public:
    explicit Answering(SystemFileAnswer answer) : answer_(answer) {}
    SystemFileAnswer AskSystemFile(const std::string&) override { return answer_; }
    void Removed(RemovedKind kind, const std::string& what) override {
        Require(!RemovedText(kind, what).empty(), "a removal has a text");
    }

private:
    SystemFileAnswer answer_;
};

// Windows' list starts "UninstallString"; the uninstaller must find its
// title and folder again in it, and the removal copy's command line must
// read back as the request it carries.
void CheckCommandLines(const std::string& folder, const std::string& title,
                       const std::optional<std::string>& logFile) {
    // The title comes from the fuzzed configuration and may look like a switch or hold quotes, so
    // both command forms are taken apart by the same parsers the uninstaller uses. Only the quiet
    // form may yield the silent switch, and neither may yield a destination or log file.
    for (const bool quiet : {false, true}) {
        const std::string command = quiet ? QuietUninstallCommand(folder, title) : UninstallCommand(folder, title);
        const setup::RunSwitches switches = setup::TakeRunSwitches(setup::CommandLineArguments(command));
        Require(switches.silent == quiet && !switches.destination && !switches.logFile, "no switch from the title",
                command);
        Require(setup::TitleFromArguments(switches.rest) == title, "the title reads back", command);
        // Stands in for Windows' list with a single entry: it answers for this title's key and for
        // no other, so the folder is found only if the key is derived from the title in the same
        // way on both sides.
        const auto found = setup::FindUninstallFolder(switches.rest, [&](const std::string& key) {
            return key == setup::UninstallKeyName(title) ? std::optional<std::string>(command) : std::nullopt;
        });
        Require(found && SamePath(*found, folder), "the folder reads back", command);
    }
    // No result means that the log file name cannot be carried on a command line, and there is
    // then nothing to read back. The same goes for the line built from it further down.
    const auto carried = CarriedSwitches(logFile);
    if (!carried) return;
    const std::string copy = "C:\\WINDOWS\\TEMP\\pellmark_uninstall_7_9\\setup.exe";
    const auto line = RemovalSwitchCommandLine(copy, folder, 7, 436, *carried);
    if (!line) return;
    const setup::RunSwitches switches = setup::TakeRunSwitches(setup::CommandLineArguments(*line));
    Require(switches.logFile == logFile, "the log switch is carried", *line);
    const auto request = ParseRemovalSwitch(switches.rest);
    // The process number 7 and the handle 436 are sample values; they must come back unchanged,
    // together with the folder.
    Require(request && request->installFolder == folder && request->originalProcessId == 7 &&
                request->silentResultHandle == 436u,
            "the removal request reads back", *line);
}

std::string InstallFolderFor(const setup::SetupConfig& config, const setup::RunSwitches& switches,
                             FakeUninstallMachine& machine) {
    // A destination on the command line wins over any proposal. It is returned as given, without a
    // check, so the caller must pass the result through CheckDestinationFolder.
    if (switches.destination) return *switches.destination;
    const std::string folder =
        setup::ProposedFolderForProduct(config.productTitle, config.settings.mainDirectory,
                                        config.settings.underProgramFiles, kWindows, FakeRegistry(machine),
                                        [&](const std::string& f) { return machine.FolderExists(f); });
    Require(!folder.empty() && folder.back() == '\\', "a proposed folder ends with \\", folder);
    return folder;
}

InstallRequest RequestFor(const setup::SetupConfig& config, const std::string& folder, const std::string& fileList,
                          const Flags& flags) {
    InstallRequest request;
    // Takes the folder as proposed or typed, before NormaliseInstallFolder, so the installation
    // has to arrive at the normalised folder by itself. The watchers are given the normalised one.
    request.installFolder = folder;
    request.windowsDir = kWindows;
    request.workDir = kWork;
    request.title = config.productTitle;
    request.fileListLines = setup::SplitTextLines(fileList);
    request.desktop = config.desktop;
    // One choice for each desktop entry, in the same order, so the two lists have equal length and
    // can be read by one index.
    for (size_t k = 0; k < config.desktop.size(); ++k) request.shortcutChoices.push_back(flags.Choice(k));
    request.iniRegEntries = config.iniRegEntries;
    request.autoexecCount = config.autoexecLines.size();
    request.logoFile = config.settings.logoFile;
    request.backgroundBitmap = config.settings.backgroundBitmap;
    request.product = config.product;
    // The same folders that WatchedInstall::SaveShortcut checks against, so a correct run can
    // satisfy that check.
    request.shell = kShell;
    // As setup.exe does with its own work folder: installed files leave it
    // unless programs run from it afterwards.
    request.releaseSources = config.launchEntries.empty();
    return request;
}

// The payload as the medium expanded it: every line's copy in the work
// folder. Returns the members' paths.
std::vector<std::string> PlacePayload(FakeUninstallMachine& machine, const InstallRequest& request) {
    const setup::FolderContext folders(request.installFolder, kWindows);
    std::vector<std::string> members;
    const auto add = [&](const std::string& path, const std::string& content) {
        // A path counts as a member the first time it is placed. Lines that share a source give
        // one member, and the files SetUpMachine put in the work folder give none, though their
        // content is replaced.
        if (!machine.FileExists(path)) members.push_back(path);
        machine.AddFile(path, content);
    };
    // Unusable lines and sources outside the work folder get no file, so the installation also
    // meets lines whose source is missing. The content names the target, which makes files of
    // different lines distinguishable in a snapshot.
    for (const auto& line : CheckPayloadLines(request.fileListLines, folders, kWork))
        if (line.usable && Below(line.entry.source, kWork) && IsPlainPath(line.entry.source) &&
            !FileNameOf(line.entry.source).empty())
            add(line.entry.source, "payload " + line.entry.target);
    // The pictures are named in the configuration and not in the file list, so they are placed
    // separately. An empty name means there is no picture.
    for (const std::string* picture : {&request.logoFile, &request.backgroundBitmap})
        if (!picture->empty() && IsPlainPath(kWork + *picture)) add(kWork + *picture, "picture");
    return members;
}

std::vector<std::string> Without(const std::vector<std::string>& lines, const std::vector<std::string>& gone) {
    // Keeps the order of the lines and compares them whole, case included. A value that changed
    // therefore appears as a lost line in one direction and as a new one in the other.
    std::vector<std::string> left;
    std::set<std::string> before(gone.begin(), gone.end());
    for (const auto& line : lines)
        if (!before.count(line)) left.push_back(line);
    return left;
}

// A snapshot line is "kind name", "kind name = text" or "kind name # number".
std::string SnapshotName(const std::string& line) {
    const auto space = line.find(' ');
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    // The name ends at whichever mark comes first, or runs to the end of the line if there is
    // neither. "ini C:\WINDOWS\win.ini|Other|Key = kept" gives "C:\WINDOWS\win.ini|Other|Key".
    const auto end = std::min(rest.find(" = "), rest.find(" # "));
    return rest.substr(0, end);
}

// "ini file|section|key = value": the file, whose copy over it replaced the values.
std::string FileOfIniValue(const std::string& snapshotLine) {
    // Other kinds of line give an empty text, which matches nothing in WatchedInstall::written, as
    // no empty name is entered there.
    if (snapshotLine.rfind("ini ", 0) != 0) return "";
    const std::string name = SnapshotName(snapshotLine);
    return name.substr(0, name.find('|'));
}

bool InFolder(const std::string& snapshotLine, const std::string& folder) {
    // Unlike Below, this accepts the folder itself as well as what it holds. The folder must end
    // with a backslash so that siblings stay out.
    return StartsWithIgnoringCase(SnapshotName(snapshotLine), folder);
}

// A log without [Created] reads as one of an older version, whose logged
// keys go once empty, though the key may have been there before.
bool OldStyleKey(const std::string& snapshotLine, const UninstallLog& log) {
    // A single entry under [Created] is enough to switch this exception off, because the log then
    // tells which keys the installation made.
    return snapshotLine.rfind("key ", 0) == 0 && log.Keys(LogSection::Created).empty() &&
           log.Contains(LogSection::Registry, SnapshotName(snapshotLine));
}

// "key HKEY_...\Name": the uninstaller never deletes a first-level key,
// even one the installation made.
bool FirstLevelKey(const std::string& snapshotLine) {
    const std::string name = SnapshotName(snapshotLine);
    // First and last backslash are the same one when just one name follows the root:
    // "HKEY_CURRENT_USER\App" is such a key, "HKEY_CURRENT_USER\Software\App" is not.
    return snapshotLine.rfind("key ", 0) == 0 && name.find('\\') == name.rfind('\\');
}

// "folder W:\": the machine in memory makes a drive as it makes a folder;
// the uninstaller never removes one.
bool DriveRoot(const std::string& snapshotLine) {
    return snapshotLine.rfind("folder ", 0) == 0 && IsRootPath(SnapshotName(snapshotLine));
}

bool InWorkFolder(const std::string& snapshotLine) { return InFolder(snapshotLine, kWork); }

// A system file the user chose to keep, or a folder holding one.
bool KeptOrHoldsKept(const std::string& snapshotLine, const std::vector<std::string>& kept) {
    // Files must match a kept path as a whole, folders need only lead to one. If
    // "C:\App\sys\a.dll" was kept, the lines for "C:\App\sys\" and "C:\App\" are excused too.
    const std::string name = SnapshotName(snapshotLine);
    if (snapshotLine.rfind("file ", 0) == 0)
        return std::any_of(kept.begin(), kept.end(), [&](const std::string& path) { return SamePath(path, name); });
    return snapshotLine.rfind("folder ", 0) == 0 &&
           std::any_of(kept.begin(), kept.end(), [&](const std::string& path) { return StartsWithIgnoringCase(path, name); });
}

// Plays one setup from configuration to uninstallation on a fresh machine. Input that setup would
// refuse ends the run early. The snapshots taken before the installation and before the
// uninstallation are what the final comparisons rest on, so each step that prepares the machine
// has to come before the first of them.
void Run(const Input& input) {
    const Flags flags(input.flags);
    const setup::MemoryIni ini(input.installCfg);
    setup::SetupConfig config;
    try {
        // A refused configuration is a normal end. Any other exception is not caught here and
        // counts as a fault.
        config = setup::ReadSetupConfig(ini, false);
    } catch (const setup::ESetupConfigError&) {
        return;
    }
    const setup::RunSwitches switches = setup::TakeRunSwitches(input.arguments);

    FakeUninstallMachine machine;
    SetUpMachine(machine, switches.rest);
    const std::string folder = InstallFolderFor(config, switches, machine);
    // The destination may be arbitrary text up to this point. The steps below rely on an accepted
    // folder, and nothing has been installed yet.
    if (setup::CheckDestinationFolder(folder, kMachineFolders) != setup::DestinationRefusal::None) return;
    const std::string installFolder = setup::NormaliseInstallFolder(folder);
    Require(IsPlainPath(installFolder), "an accepted folder is a plain path", installFolder);
    CheckCommandLines(installFolder, config.productTitle, switches.logFile);

    const InstallRequest request = RequestFor(config, folder, input.fileList, flags);
    // Uses the request's folder to work out the sources, so it follows RequestFor, and it comes
    // before the snapshot so that the payload counts as having been there.
    const std::vector<std::string> members = PlacePayload(machine, request);
    // A medium that gives nothing to install ends the run once expanded, before anything is made.
    const setup::FolderContext folders(folder, kWindows);
    if (!NothingToInstallReason(config, request.fileListLines, folders, kWork, members).empty()) return;
    const bool earlierLog = !input.earlierLog.empty();
    // Placed before the snapshot as well, since it stands for the log of an installation made
    // earlier.
    if (earlierLog) machine.AddFile(installFolder + kUninstallLogName, input.earlierLog);
    const auto before = machine.Snapshot();

    WatchedInstall installer(machine.Installer(), installFolder);
    // Goes through the watched seam too, so even changes made while preparing are checked.
    const InstallStart start = PrepareInstallation(request, installer);
    if (start.problem != InstallStart::Problem::None) {
        Require(machine.Snapshot() == before, "a refused start changes nothing");
        return;
    }
    InstallObserver quiet;
    const InstallResult installed = RunInstallation(request, start, installer, quiet);
    for (const auto& entry : installed.journal) Require(!JournalEntryText(entry).empty(), "a change has a text");
    (void)InstallResultTexts(installed);
    // The log must exist even after a fatal error or a cancelled run, because it is what an
    // uninstallation would start from.
    const auto logText = machine.Content(installFolder + kUninstallLogName);
    Require(logText.has_value(), "the log is there");
    // After a fatal error, the stored log may differ from the one in memory; otherwise parsing and
    // rendering it must give the same text.
    if (!installed.fatalError)
        Require(UninstallLog::Parse(*logText).Render() == installed.log.Render(), "the log reads back");

    const bool givenLog = flags.UninstallGivenLog() && earlierLog;
    // Replaces the log just written, so the uninstaller meets arbitrary text. It must happen
    // before the parse below, which supplies the list WatchedUninstall checks against.
    if (givenLog) machine.AddFile(installFolder + kUninstallLogName, input.earlierLog);
    const UninstallLog log = UninstallLog::Parse(*machine.Content(installFolder + kUninstallLogName));
    const auto beforeUninstall = machine.Snapshot();

    // The uninstaller is started with the title as Windows' list gives it back.
    const std::string title = setup::TitleFromArguments(
        setup::TakeRunSwitches(setup::CommandLineArguments(UninstallCommand(installFolder, config.productTitle))).rest);
    UninstallRequest removal;
    removal.installFolder = installFolder;
    removal.title = title;
    removal.iniRegEntries = config.iniRegEntries;
    removal.fileListLines = request.fileListLines;
    removal.machineFolders = kMachineFolders;
    // Takes the machine itself, as it has the uninstall interface, and the title as read back from
    // the command line, since that decides which uninstall entry may be deleted whole.
    WatchedUninstall uninstaller(machine, log, installFolder, title);
    Answering observer(flags.Answer());
    const UninstallResult result = RunUninstall(removal, uninstaller, observer);
    (void)UninstallSummary(result);
    (void)UninstallResultTexts(result);
    // Compared with the state after the installation, not the original one: lacking a log, the
    // uninstaller must leave even the installed files.
    if (!result.logFound) Require(machine.Snapshot() == beforeUninstall, "without a log nothing goes");
    // An earlier log can name things that were on the machine before, and removing them is then
    // right. The comparisons below would report that as a loss, so they are made only for a first
    // installation.
    if (givenLog || earlierLog) return;

    // What was there before and the installation left alone stays, but for
    // the work folder and folders in the installation folder.
    for (const auto& line : Without(Without(before, machine.Snapshot()), Without(before, beforeUninstall)))
        Require(InWorkFolder(line) || (line.rfind("folder ", 0) == 0 && InFolder(line, installFolder)) ||
                    installer.written.count(SnapshotName(line)) || installer.written.count(FileOfIniValue(line)) ||
                    OldStyleKey(line, log),
                "the uninstaller removed what was there before", line);
    // Everything removed: nothing the installation made is left but the work
    // folder and the system files the user kept (with their folders).
    if (result.Complete() && !installed.fatalError && !installed.cancelled) {
        // A run that reports itself complete while its entry stays in Windows' list would leave
        // the user a command that no longer works.
        Require(result.entryRemoved, "a complete removal takes the uninstall entry");
        for (const auto& line : Without(machine.Snapshot(), before))
            Require(InWorkFolder(line) || FirstLevelKey(line) || DriveRoot(line) || KeptOrHoldsKept(line, result.kept),
                    "a complete removal leaves nothing behind", line);
    }
}

}  // namespace

// Each input gets its own machine in memory inside Run, so no state passes from one input to the
// next and the disk is not touched.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bounds the work for one input, as the machine is compared and searched several times in a
    // run.
    if (size > 4096) return 0;
    Run(SplitInput(data, size));
    return 0;
}
