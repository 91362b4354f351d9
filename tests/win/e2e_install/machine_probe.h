// Reading the machine back after an installation, from outside setup.exe:
// shortcuts through the shell's link object, INI values through the profile
// functions, registry values and whole key trees, file trees with a hash of
// each file's contents, and putting back what a scenario changed. Every
// name, path and text is UTF-8 (string registry data too: as setup.exe
// writes it through its "...A" calls); the probes call the Unicode
// functions, so they see what this program's own code page cannot name.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellmark::e2e {

// ---- Shortcuts -------------------------------------------------------------------------------

struct ShortcutInfo {
    std::string target;
    std::string workingFolder;
    std::string iconFile;
    int iconIndex = 0;
};
// Loads the .lnk file through IShellLinkW / IPersistFile; throws DriverError
// when it cannot be loaded.
ShortcutInfo ReadShortcut(const std::string& linkFile);

// The current user's shell folders from "Shell Folders" (each ending with "\")
// and the Quick Launch folder below the Windows directory.
struct ShellFolders {
    std::string desktop, programs, startMenu, quickLaunch;
};
ShellFolders CurrentShellFolders();

// Every .lnk file below the four shell folders, each named by its place and
// its path below it: "Desktop\A\x.lnk", "Programs\A\x.lnk", "Start Menu\x.lnk",
// "Quick Launch\x.lnk" (Programs lies inside the Start Menu; its files count
// as Programs only).
std::set<std::string> ShortcutsBelowShellFolders(const ShellFolders& shell);

// ---- INI and registry ------------------------------------------------------------------------

// GetPrivateProfileStringW; nullopt when the key is absent.
std::optional<std::string> ReadIniValue(const std::string& file, const std::string& section, const std::string& key);

bool RegistryKeyExists(HKEY root, const std::string& path);
// A REG_SZ value; nullopt when absent or of another type.
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& path, const std::string& name);
// A REG_DWORD value; nullopt when absent or of another type.
std::optional<DWORD> ReadRegistryDword(HKEY root, const std::string& path, const std::string& name);
void WriteRegistryString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
// A value of any type, its bytes as stored (the key made when missing).
void WriteRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                        const std::string& bytes);

// A key tree as text, for before/after comparisons: "<shownAs>\sub" -> "(key)"
// for each key, "<shownAs>\sub\:name" -> "<type>:<data>" for each value.
using RegistryTree = std::map<std::string, std::string>;
RegistryTree ReadRegistryTree(HKEY root, const std::string& path, const std::string& shownAs);

// ---- Files -----------------------------------------------------------------------------------

// 64-bit FNV-1a of the bytes, as 16 hex digits.
std::string ContentHash(const std::string& bytes);

// Everything below folder: relative path -> "<dir>" for a folder (its path
// ending with "\"), "<size> <hash>" for a file.
using FileTree = std::map<std::string, std::string>;
FileTree ReadFileTree(const std::string& folder);
// The entry a file of these bytes has in a FileTree.
std::string FileTreeEntry(const std::string& bytes);

// Names in folder matching the pattern ("p2000_*").
std::vector<std::string> FolderEntries(const std::string& folder, const std::string& pattern);

std::string WindowsDir();  // without trailing "\"

// True under Wine, where a restart only ends other programs' sessions; on
// Windows it would restart the machine that runs the tests.
bool RunningUnderWine();

// Entries of a snapshot that are gone or different in a later one, shown as
// "key: before -> after" ("(gone)" when removed).
template <class Map>
std::vector<std::string> RemovedOrChanged(const Map& before, const Map& after) {
    std::vector<std::string> differences;
    for (const auto& [key, value] : before) {
        const auto now = after.find(key);
        if (now == after.end()) differences.push_back(key + ": " + value + " -> (gone)");
        else if (now->second != value) differences.push_back(key + ": " + value + " -> " + now->second);
    }
    return differences;
}

// ---- Putting the machine back ----------------------------------------------------------------

// Folders, files and registry keys a scenario may create: whatever of them
// did not exist when it was named here is removed (with all it holds) when
// the restorer ends, so one scenario leaves nothing for the next.
class MachineRestorer {
public:
    MachineRestorer() = default;
    ~MachineRestorer();
    MachineRestorer(const MachineRestorer&) = delete;
    MachineRestorer& operator=(const MachineRestorer&) = delete;

    void Path(const std::string& path);  // a file or folder
    void Key(HKEY root, const std::string& path);

private:
    std::vector<std::string> paths_;
    std::vector<std::pair<HKEY, std::string>> keys_;
};

// Deletes a file or a folder tree, read-only attributes included.
void RemovePath(const std::string& path);

}  // namespace pellmark::e2e
