#include "tests/win/e2e_install/machine_snapshot.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>

#include "tests/win/driver/wait.h"
#include "tests/win/driver/window_query.h"
#include "tests/win/support/scratch.h"

namespace pellmark::e2e {
namespace {

// Every name is read through the W calls and kept as UTF-8: the test program
// runs in the legacy code page, whose ...A calls would give "?" for what it
// lacks (a profile or product folder in Cyrillic, a file named in Greek).

std::string ReadWholeFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(unreadable)";
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::string WithoutTrailingBackslash(std::string folder) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// The entries of a folder itself (not below it), prefixed: "<prefix>name\" -> "<dir>"
// for folders, "<prefix>name" -> size and hash for files.
FileTree TopLevelEntries(const std::string& folder, const std::string& prefix) {
    FileTree tree;
    const std::wstring wide = WideOf(WithoutTrailingBackslash(folder));
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return tree;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) tree[prefix + Utf8Of(name) + "\\"] = "<dir>";
        else tree[prefix + Utf8Of(name)] = FileTreeEntry(ReadWholeFile(wide + L"\\" + name));
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return tree;
}

FileTree TreeBelow(const std::string& folder) {
    FileTree tree;
    // ReadFileTree gives paths relative to folder; the full path makes keys from different folders
    // distinct once they are merged into one map.
    for (const auto& [relative, entry] : ReadFileTree(folder)) tree[folder + "\\" + relative] = entry;
    return tree;
}

// What an installation may touch: C:\ and the Windows folder themselves,
// every file below Program Files, the users' folders (shell folders inside)
// without the Temp folder, the Windows folder's System and Application Data
// folders; HKLM\Software and HKCU\Software without the keys Wine keeps itself.
constexpr const char* kWineOwnKeys[] = {"\\Software\\Wine", "\\CurrentVersion\\NetworkCards"};

}  // namespace

std::string Upper(std::string text) {
    // Upper case of every character, not only the legacy code page's: the
    // text is UTF-8.
    std::wstring wide = WideOf(text);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Utf8Of(wide);
}

std::string ProcessImage(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return "";
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    return ok ? Utf8Of(std::wstring(path, size)) : "";
}

std::vector<DWORD> ProcessesNamed(const std::string& exeName) {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32 entry{};
    // Process32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (lstrcmpiA(entry.szExeFile, exeName.c_str()) == 0) found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

void EndProcessesNamed(const std::string& exeName) {
    for (DWORD id : ProcessesNamed(exeName)) {
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            TerminateProcess(process, 0xDEAD);
            WaitForSingleObject(process, static_cast<DWORD>(kDefaultTimeout.count()));
            CloseHandle(process);
        }
    }
}

DWORD WaitForSetupRunningFrom(const std::string& folderPart) {
    return WaitFor("setup.exe running from " + folderPart, kStartTimeout, [&] {
        // A process whose path cannot be read yields "", which matches no non-empty folderPart, so
        // it is passed over. Zero can mean "not found" because no setup.exe has process id 0.
        for (DWORD id : ProcessesNamed("setup.exe"))
            if (Upper(ProcessImage(id)).find(Upper(folderPart)) != std::string::npos) return id;
        return DWORD{0};
    });
}

MachineSnapshot SnapshotMachine() {
    const std::string windows = WindowsDir();
    MachineSnapshot snapshot;
    snapshot.files = TopLevelEntries("C:", "C:\\");
    snapshot.files.merge(TopLevelEntries(windows, windows + "\\"));
    for (const std::string& folder : {std::string("C:\\Program Files"), std::string("C:\\users"), windows + "\\System",
                                      windows + "\\Application Data"})
        snapshot.files.merge(TreeBelow(folder));
    // The Temp folder: this program's own, and the user's in the profile
    // (where Wine keeps it, and Windows), which may differ when this program
    // points its own elsewhere.
    wchar_t temp[MAX_PATH] = {}, profile[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::string> tempPrefixes = {Upper(Utf8Of(temp))};
    if (GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH))
        for (const char* below : {"\\TEMP\\", "\\APPDATA\\LOCAL\\TEMP\\"})
            tempPrefixes.push_back(Upper(Utf8Of(profile)) + below);
    std::erase_if(snapshot.files, [&](const auto& entry) {
        return std::ranges::any_of(tempPrefixes, [&](const std::string& prefix) {
            return Upper(entry.first).rfind(prefix, 0) == 0;
        });
    });

    snapshot.registry = ReadRegistryTree(HKEY_LOCAL_MACHINE, "Software", "HKLM\\Software");
    snapshot.registry.merge(ReadRegistryTree(HKEY_CURRENT_USER, "Software", "HKCU\\Software"));
    // Keys Wine keeps up to date itself, at moments of its own choosing.
    std::erase_if(snapshot.registry, [](const auto& entry) {
        return std::ranges::any_of(kWineOwnKeys, [&](const char* key) { return entry.first.find(key) != std::string::npos; });
    });
    return snapshot;
}

std::set<std::string> AddedPaths(const FileTree& before, const FileTree& now) {
    std::set<std::string> added;
    // Looks at paths alone: a file whose contents changed is not reported. The lookup uses the
    // spelling as recorded; upper-casing applies to the result.
    for (const auto& [path, entry] : now)
        if (!before.count(path)) added.insert(Upper(path));
    return added;
}

// RemovedOrChanged walks its first map, so additions show up only with the arguments swapped. In
// the swapped lists an added entry reads "key: value -> (gone)", and a changed one appears a
// second time with its values reversed.
void ExpectSameMachine(const MachineSnapshot& expected, const MachineSnapshot& now) {
    EXPECT_EQ(RemovedOrChanged(expected.files, now.files), std::vector<std::string>{}) << "files gone or changed";
    EXPECT_EQ(RemovedOrChanged(now.files, expected.files), std::vector<std::string>{}) << "files added";
    EXPECT_EQ(RemovedOrChanged(expected.registry, now.registry), std::vector<std::string>{})
        << "registry entries gone or changed";
    EXPECT_EQ(RemovedOrChanged(now.registry, expected.registry), std::vector<std::string>{})
        << "registry entries added";
}

}  // namespace pellmark::e2e
