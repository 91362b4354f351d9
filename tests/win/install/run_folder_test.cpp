// Run folders on Windows: one is made fresh, marked, registered and its
// journal written line by line; removing it leaves nothing of it, nor of
// the folders and keys above it. Only a registered folder of the runs'
// folder whose process has ended is handed back for an undo.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/core/paths.h"
#include "tests/win/support/folder_dacl.h"
#include "tests/win/support/scratch.h"
#include "win32/install/run_folder_win32.h"
#include "win32/install/text_file.h"
#include "win32/os/run_identity.h"

namespace pellmark::win32 {
namespace {

bool FolderThere(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool KeyThere(const char* path) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void Register(const std::string& name, const std::string& folder) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kRunsRegistryKey, name.c_str(), REG_SZ, folder.c_str(),
                              static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
}

std::optional<std::string> Registered(const std::string& name) {
    char data[MAX_PATH] = {};
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kRunsRegistryKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

// The file as another program reads it while the run still writes it.
std::string ReadWhileWritten(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(cannot be opened)";
    char buffer[256];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

// A folder as a run that has ended leaves it: its marker names this
// process's id with another start time (the id taken again since).
void MarkEnded(const std::string& folder, const std::string& journal) {
    RunIdentity ended = CurrentRun();
    ++ended.startTime;
    test::WriteFile(folder + kRunMarkerName, RunMarkerText({ended, "journal"}));
    test::WriteFile(folder + kJournalFileName, journal);
}

std::string LeaveEndedRun(const std::string& name, const std::string& journal) {
    const std::string folder = RunsFolder() + name + "\\";
    CreateDirectoryA(StripTrailingBackslash(folder).c_str(), nullptr);
    MarkEnded(folder, journal);
    return folder;
}

TEST(RunFolder, IsMadeFreshMarkedAndRegisteredAndGoesWithoutATrace) {
    const std::string pellmark = FolderOf(StripTrailingBackslash(RunsFolder()));
    ASSERT_FALSE(FolderThere(pellmark));
    const std::unique_ptr<session::RunFolder> run = CreateRunFolder();
    const std::unique_ptr<session::RunFolder> other = CreateRunFolder();
    const std::string folder = run->Path();
    EXPECT_EQ(FolderOf(StripTrailingBackslash(folder)), RunsFolder());
    EXPECT_NE(folder, other->Path()) << "each run a folder of its own";
    const std::optional<RunMarker> marker = ReadRunMarker(folder);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->run, CurrentRun());
    EXPECT_EQ(marker->kind, "journal");
    EXPECT_EQ(Registered(FileNameOf(StripTrailingBackslash(folder))), folder);
    EXPECT_TRUE(FindEndedRuns().empty()) << "a run still going is left alone";
    // What a later elevated run undoes is the administrators' alone.
    for (const std::string& made : {pellmark, RunsFolder(), folder})
        EXPECT_EQ(test::NotPrivateBecause(made, test::PrivateAcl::Own, false), "");

    run->AppendLine("one\r\n", false);
    run->AppendLine("two\r\n", true);
    EXPECT_EQ(ReadWhileWritten(folder + kJournalFileName), "one\r\ntwo\r\n") << "on disk as each line is written";
    run->Keep("kept\r\n", "a -> b\r\n");
    EXPECT_EQ(ReadWholeFile(folder + kJournalFileName), "kept\r\n");
    EXPECT_EQ(ReadWholeFile(folder + session::kRestoreListName), "a -> b\r\n");

    run->Remove();
    EXPECT_FALSE(FolderThere(folder));
    EXPECT_FALSE(Registered(FileNameOf(StripTrailingBackslash(folder))));
    EXPECT_TRUE(FolderThere(other->Path())) << "the other run's folder stays";
    other->Remove();
    EXPECT_FALSE(FolderThere(pellmark)) << "nor the folders above them";
    EXPECT_FALSE(KeyThere("Software\\Pellmark")) << "nor the keys";
}

TEST(RunFolder, OnlyARegisteredFolderOfAnEndedRunIsHandedBack) {
    const std::unique_ptr<session::RunFolder> live = CreateRunFolder();  // makes the folders above
    const std::string registered = LeaveEndedRun("ended-registered", "journal of the ended run");
    Register("ended-registered", registered);
    const std::string unregistered = LeaveEndedRun("ended-unregistered", "anyone's");
    // A registration naming another folder than its own name, one outside
    // the runs' folder, and one whose folder is gone.
    const test::ScratchDir scratch;
    const std::string elsewhere = scratch.Path() + "\\";
    MarkEnded(elsewhere, "a journal anyone could write");
    Register("ended-elsewhere", elsewhere);
    Register("ended-misnamed", registered);
    Register("ended-gone", RunsFolder() + "ended-gone\\");

    const std::vector<session::EndedRun> ended = FindEndedRuns();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].folder->Path(), registered);
    EXPECT_EQ(ended[0].journalText, "journal of the ended run");
    EXPECT_FALSE(Registered("ended-gone")) << "a registration without its folder goes";
    EXPECT_TRUE(Registered("ended-elsewhere")) << "one naming a folder elsewhere is left alone";

    ended[0].folder->Remove();
    EXPECT_FALSE(FolderThere(registered));
    EXPECT_TRUE(FolderThere(unregistered)) << "a folder nobody registered is never deleted";

    for (const char* name : {"ended-elsewhere", "ended-misnamed"})
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kRunsRegistryKey, name);
    DeleteFileA((unregistered + kRunMarkerName).c_str());
    DeleteFileA((unregistered + kJournalFileName).c_str());
    RemoveDirectoryA(StripTrailingBackslash(unregistered).c_str());
    live->Remove();
    EXPECT_FALSE(KeyThere("Software\\Pellmark"));
}

}  // namespace
}  // namespace pellmark::win32
