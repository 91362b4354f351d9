// The clear-up at the start of setup.exe, on real folders: only a folder of
// ours whose marker names a run that has ended goes, whole, with what lies
// inside it (read-only files, sub-folders); the rest of the Temp folder
// stays as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "engine/core/run_marker.h"
#include "tests/win/support/scratch.h"
#include "win32/os/run_identity.h"
#include "win32/os/scoped_handle.h"
#include "win32/setup/ended_runs.h"
#include "win32/setup/machine_folders.h"

namespace pellmark::win32 {
namespace {

// A process that has run and ended, as a marker would name it.
RunIdentity EndedRun() {
    const std::string program = test::ProgramDir() + "\\exit_with.exe";
    std::string line = "\"" + program + "\" 0";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &info));
    const UniqueHandle thread(info.hThread), process(info.hProcess);
    EXPECT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
    const std::optional<RunIdentity> run = RunOfProcess(process.Get());
    EXPECT_TRUE(run);
    return run.value_or(RunIdentity{});
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (search) {
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..") names.insert(name);
        } while (FindNextFileA(search.Get(), &found));
    }
    return names;
}

TEST(ClearUpEndedRuns, RemovesOnlyTheFoldersOfEndedRunsWholeAndLeavesEverythingElse) {
    test::ScratchDir temp;
    const RunIdentity ended = EndedRun();
    ASSERT_TRUE(RunHasEnded(ended));
    const auto folderWith = [&](const std::string& name, const std::optional<std::string>& marker) {
        const std::string folder = temp / name;
        test::MakeDir(folder);
        if (marker) test::WriteFile(folder + "\\" + kRunMarkerName, *marker);
        test::WriteFile(folder + "\\setup.exe", "program");
        return folder;
    };
    const std::string endedWork = folderWith("p2000_101010", RunMarkerText({ended, "work"}));
    test::MakeDir(endedWork + "\\Payload");
    test::MakeDir(endedWork + "\\Payload\\sub");
    test::WriteFile(endedWork + "\\Payload\\sub\\a.txt", "a");
    SetFileAttributesA((endedWork + "\\Payload\\sub\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    folderWith("pellmark_uninstall_77_123", RunMarkerText({ended, "removal-copy"}));
    // Left alone: a live run (this one), no marker, a damaged one, one of
    // another kind, a name only like ours, a file of our name.
    folderWith("p2000_101011", RunMarkerText({CurrentRun(), "work"}));
    folderWith("p2000_101012", std::nullopt);
    folderWith("p2000_101013", std::string("[Run]\r\nProcess=12\r\n"));
    folderWith("p2000_101014", RunMarkerText({ended, "removal-copy"}));
    folderWith("p2000_1010", RunMarkerText({ended, "work"}));
    test::WriteFile(temp / "p2000_101015", RunMarkerText({ended, "work"}));

    const std::vector<ClearedLeftover> cleared = ClearUpEndedRuns(temp.Path());
    ASSERT_EQ(cleared.size(), 2u);
    for (const ClearedLeftover& leftover : cleared) EXPECT_EQ(leftover.why, std::nullopt) << leftover.folder;
    EXPECT_EQ(cleared[0].folder, temp / "p2000_101010\\");
    EXPECT_EQ(cleared[0].kind, setup::LeftoverKind::WorkFolder);
    EXPECT_EQ(cleared[1].kind, setup::LeftoverKind::RemovalCopy);
    EXPECT_EQ(Entries(temp.Path()), (std::set<std::string>{"p2000_101011", "p2000_101012", "p2000_101013",
                                                            "p2000_101014", "p2000_1010", "p2000_101015"}));
    for (const char* kept : {"p2000_101011", "p2000_101012", "p2000_1010"})
        EXPECT_TRUE(test::Exists(temp / kept + "\\setup.exe")) << kept;
}

// A file that cannot go keeps the folder, and its marker with it: the next
// start still knows the folder and finishes it.
TEST(ClearUpEndedRuns, AFolderThatCannotGoWholeKeepsItsMarker) {
    test::ScratchDir temp;
    const std::string folder = temp / "p2000_202020";
    test::MakeDir(folder);
    test::WriteFile(folder + "\\" + kRunMarkerName, RunMarkerText({EndedRun(), "work"}));
    test::WriteFile(folder + "\\held.bin", "held");
    {
        test::HeldFile held(folder + "\\held.bin", GENERIC_READ, 0);
        ASSERT_TRUE(held.Opened());
        const std::vector<ClearedLeftover> cleared = ClearUpEndedRuns(temp.Path());
        ASSERT_EQ(cleared.size(), 1u);
        EXPECT_NE(cleared[0].why, std::nullopt);
        EXPECT_TRUE(test::Exists(folder + "\\" + kRunMarkerName));
    }
    const std::vector<ClearedLeftover> cleared = ClearUpEndedRuns(temp.Path());
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].why, std::nullopt);
    EXPECT_FALSE(test::Exists(folder));
}

TEST(CreateWorkFolder, MarksTheFolderAsThisRunsBeforeAnythingElseGoesIn) {
    test::ScratchDir temp;
    const std::string work = CreateWorkFolder(temp.Path());
    const std::optional<RunMarker> marker = ReadRunMarker(work);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->kind, "work");
    EXPECT_EQ(marker->run, CurrentRun());
    EXPECT_EQ(Entries(work.substr(0, work.size() - 1)), std::set<std::string>{kRunMarkerName});
    // A live run's folder is never taken for a leftover.
    EXPECT_EQ(ClearUpEndedRuns(temp.Path()).size(), 0u);
}

}  // namespace
}  // namespace pellmark::win32
