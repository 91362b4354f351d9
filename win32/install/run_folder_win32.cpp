#include "win32/install/run_folder_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>

#include "engine/core/exception.h"
#include "engine/core/paths.h"
#include "engine/core/text.h"
#include "win32/install/text_file.h"
#include "win32/os/deltree.h"
#include "win32/os/private_folder.h"
#include "win32/os/run_identity.h"
#include "win32/os/scoped_handle.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {
namespace {

constexpr const char* kMarkerKind = "journal";
constexpr const char* kPellmarkKey = "Software\\Pellmark";

std::string CommonAppData() {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)) || !path[0])
        throw Exception("Setup cannot find the folder for application data of all users");
    return IncludeTrailingBackslash(path);
}

bool FolderThere(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Exception Failure(const std::string& message, const std::string& path, DWORD error) {
    return WithContext(Exception(message), path, SystemErrorText(error));
}

// A key with no value and no sub-key goes; any other stays.
void DeleteKeyIfEmpty(const char* path) {
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return;
    DWORD subKeys = 0, values = 0;
    const bool empty = RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                        nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subKeys == 0 && values == 0;
    key.Reset();
    if (empty) RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
}

void Unregister(const std::string& name) {
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunsRegistryKey, 0, KEY_SET_VALUE, key.Out()) == ERROR_SUCCESS)
        RegDeleteValueA(key.Get(), name.c_str());
    key.Reset();
    DeleteKeyIfEmpty(kRunsRegistryKey);
    DeleteKeyIfEmpty(kPellmarkKey);
}

// The folder tree, then the runs' folders above it once they hold nothing.
void DeleteRunTree(const std::string& folder) {
    TMPDelTree tree;
    tree.Path = StripTrailingBackslash(folder);
    tree.Verbose = false;
    tree.ShowMessage = [](const std::string&) {};
    tree.Execute();
    const std::string runs = FolderOf(StripTrailingBackslash(folder));
    RemoveDirectoryA(StripTrailingBackslash(runs).c_str());
    RemoveDirectoryA(StripTrailingBackslash(FolderOf(StripTrailingBackslash(runs))).c_str());
}

class Win32RunFolder : public session::RunFolder {
public:
    Win32RunFolder(std::string path, std::string name, UniqueFile journal)
        : path_(std::move(path)), name_(std::move(name)), journal_(std::move(journal)) {}

    std::string Path() const override { return path_; }

    void AppendLine(const std::string& line, bool toDisk) override {
        if (!journal_) Open();
        DWORD written = 0;
        if (!WriteFile(journal_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
            written != line.size() || (toDisk && !FlushFileBuffers(journal_.Get())))
            throw Failure("Setup could not write its journal " + JournalPath(), JournalPath(), GetLastError());
    }

    void Keep(const std::string& journalText, const std::string& restoreList) override {
        journal_.Reset();
        ReplaceWholeFile(path_ + session::kRestoreListName, restoreList);
        ReplaceWholeFile(JournalPath(), journalText);
    }

    void Remove() override {
        journal_.Reset();
        DeleteRunTree(path_);
        // Registered as long as anything of it is there.
        if (!FolderThere(path_)) Unregister(name_);
    }

private:
    std::string JournalPath() const { return path_ + kJournalFileName; }

    void Open() {
        journal_ = UniqueFile(CreateFileA(JournalPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!journal_)
            throw Failure("Setup could not open its journal " + JournalPath(), JournalPath(), GetLastError());
    }

    std::string path_, name_;
    UniqueFile journal_;
};

// Makes folder with CreatePrivateFolder unless it is there. Run folders
// and the folders above them are the administrators' only: a later
// elevated run undoes what their journals name.
void MakeParent(const std::string& folder) {
    if (FolderThere(folder)) return;
    if (!CreatePrivateFolder(StripTrailingBackslash(folder), PrivateTo::AdministratorsOnly) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        throw Failure("Setup cannot create the folder " + folder, folder, GetLastError());
}

}  // namespace

std::string RunsFolder() { return CommonAppData() + "Pellmark\\Runs\\"; }

std::unique_ptr<session::RunFolder> CreateRunFolder() {
    const std::string runs = RunsFolder();
    MakeParent(FolderOf(StripTrailingBackslash(runs)));
    MakeParent(runs);
    // Creating is the test of a fresh name: one that is taken is never opened.
    std::string name, path;
    for (unsigned n = 0;; ++n) {
        char text[64];
        std::snprintf(text, sizeof text, "run-%lx-%llx-%u", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long long>(GetTickCount64()), n);
        name = text;
        path = runs + name + "\\";
        if (CreatePrivateFolder(StripTrailingBackslash(path), PrivateTo::AdministratorsOnly)) break;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS || n == 100) throw Failure("Setup cannot create the folder " + path, path, error);
    }
    const auto undo = [&](const std::string& message, DWORD error) {
        DeleteRunTree(path);
        return Failure(message, path, error);
    };
    if (!WriteRunMarker(path, kMarkerKind)) throw undo("Setup cannot mark its run folder " + path, GetLastError());
    const std::string journalPath = path + kJournalFileName;
    UniqueFile journal(CreateFileA(journalPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!journal) throw undo("Setup could not create its journal " + journalPath, GetLastError());
    RegistryKey key;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunsRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  key.Out(), nullptr);
    if (status == ERROR_SUCCESS)
        status = RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                static_cast<DWORD>(path.size() + 1));
    if (status != ERROR_SUCCESS) {
        journal.Reset();
        key.Reset();
        Unregister(name);
        throw undo("Setup cannot register its run folder " + path, static_cast<DWORD>(status));
    }
    return std::make_unique<Win32RunFolder>(path, name, std::move(journal));
}

std::vector<session::EndedRun> FindEndedRuns() {
    std::vector<session::EndedRun> ended;
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunsRegistryKey, 0, KEY_QUERY_VALUE, key.Out()) != ERROR_SUCCESS)
        return ended;
    std::vector<std::pair<std::string, std::string>> registered;
    for (DWORD index = 0;; ++index) {
        char name[256];
        BYTE data[MAX_PATH * 2];
        DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
        const LONG status = RegEnumValueA(key.Get(), index, name, &nameSize, nullptr, &type, data, &dataSize);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        data[dataSize] = 0;
        registered.emplace_back(name, reinterpret_cast<const char*>(data));
    }
    key.Reset();
    const std::string runs = RunsFolder();
    for (const auto& [name, data] : registered) {
        const std::string path = IncludeTrailingBackslash(data);
        // Only a folder of the runs' folder, of the registered name.
        if (!SamePath(FolderOf(StripTrailingBackslash(path)), runs) ||
            !EqualsIgnoringCase(FileNameOf(StripTrailingBackslash(path)), name) || name.find_first_of("\\/:.") != std::string::npos)
            continue;
        if (!FolderThere(path)) {
            Unregister(name);
            continue;
        }
        const std::optional<RunMarker> marker = ReadRunMarker(path);
        if (!marker || marker->kind != kMarkerKind || !RunHasEnded(marker->run)) continue;
        const std::string journalPath = path + kJournalFileName;
        std::optional<std::string> journal;
        if (GetFileAttributesA(journalPath.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
            journal = "";  // ended before its journal was made
        else
            journal = ReadWholeFile(journalPath);
        ended.push_back({std::make_unique<Win32RunFolder>(path, name, UniqueFile()), std::move(journal)});
    }
    return ended;
}

}  // namespace pellmark::win32
