// Where a setup run reads its medium from and the fresh work folder it
// expands into.
#include "engine/bootstrap/run_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/fs/files.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;

TEST(SetupSourceDir, CommandLineFolderElseFirstSegmentHereElseBesideTheProgram) {
    struct Case {
        const char* arguments;
        const char* current;
        const char* program;
        std::set<std::string> existing;
        const char* sourceDir;
        bool enter;
    } cases[] = {
        // A folder on the command line is taken as given, whatever holds disk.001.
        {"A:\\", "C:\\Work", "C:\\Work\\setup.exe", {"C:\\Work\\disk.001"}, "A:\\", true},
        {"D:", "C:\\Work", "C:\\Work\\setup.exe", {}, "D:", true},
        {"E:\\My Setup\\", "C:\\", "F:\\setup.exe", {}, "E:\\My Setup\\", true},
        // Arguments that name no folder play no part.
        {"My App", "C:\\Work", "D:\\Media\\setup.exe", {"D:\\Media\\disk.001"}, "D:\\Media\\", false},
        // No arguments: the current folder first, then the program's own folder.
        {"", "C:\\Work", "D:\\Media\\setup.exe", {"C:\\Work\\disk.001", "D:\\Media\\disk.001"}, "C:\\Work\\", false},
        {"", "C:\\Work", "D:\\Media\\install1.exe", {"D:\\Media\\disk.001"}, "D:\\Media\\", false},
        {"", "C:\\", "A:\\setup.exe", {"A:\\disk.001"}, "A:\\", false},
        {"", "C:\\", "C:\\setup.exe", {"C:\\disk.001"}, "C:\\", false},
        // Neither holds it: the current folder (the prompts ask for disk 1 there).
        {"", "C:\\Users\\me\\Downloads", "A:\\setup.exe", {}, "C:\\Users\\me\\Downloads\\", false},
        // Another segment than the first does not count.
        {"", "C:\\Work", "D:\\Media\\setup.exe", {"C:\\Work\\disk.002", "D:\\Media\\disk.001"}, "D:\\Media\\",
         false},
        {"", "C:\\Work", "setup.exe", {}, "C:\\Work\\", false},
    };
    for (const auto& c : cases) {
        const auto exists = [&](const std::string& path) { return c.existing.count(path) > 0; };
        const SourceFolderChoice choice = ChooseSetupSourceDir(c.arguments, c.current, c.program, exists);
        EXPECT_EQ(choice.SourceDir, c.sourceDir) << c.arguments << " | " << c.current << " | " << c.program;
        EXPECT_EQ(choice.EnterFolder, c.enter) << c.arguments;
    }
}

TEST(SetupSourceDir, FloppyPromptLooksForTheSegmentInTheSourceFolder) {
    struct Case {
        const char* sourceDir;
        uint32_t number;
        const char* path;
    } cases[] = {
        {"A:\\", 1, "A:\\disk.001"},         {"A:\\", 7, "A:\\disk.007"},
        {"A:\\", 10, "A:\\disk.010"},        {"A:\\", 999, "A:\\disk.999"},
        {"A:\\", 1000, "A:\\disk.1000"},     {"A:\\", 65535, "A:\\disk.65535"},
        {"A:", 2, "A:disk.002"},             {"C:\\Media", 2, "C:\\Media\\disk.002"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloppyPromptPath(c.sourceDir, "disk", c.number), c.path) << c.number;
}

TEST(WorkFolder, NamesCarryTheTimeOfDayAndANumberAfterTheFirst) {
    EXPECT_EQ(TimeStamp(14, 25, 30), "142530");
    EXPECT_EQ(TimeStamp(0, 5, 9), "000509");
    EXPECT_EQ(TimeStamp(23, 59, 59), "235959");
    EXPECT_EQ(WorkFolderName("142530", 1), "p2000_142530");
    EXPECT_EQ(WorkFolderName("142530", 2), "p2000_142530_2");
    EXPECT_EQ(WorkFolderName("142530", 12), "p2000_142530_12");
    EXPECT_EQ(SegTempFolderIn("C:\\WINDOWS\\Temp\\p2000_142530\\"), "C:\\WINDOWS\\Temp\\p2000_142530\\p2000_seg\\");
}

TEST(WorkFolder, IsAlwaysFreshNeverAFolderOrFileThatWasThere) {
    ScratchDir dir;
    const std::string temp = dir.Path().string() + "/Windows/Temp";  // made with its parents
    const std::string first = CreateFreshWorkFolder(temp, "142530");
    EXPECT_EQ(first, temp + "\\p2000_142530\\");
    EXPECT_TRUE(stdfs::is_directory(files::HostPath(first)));

    // A crashed run's folder with its files, a file and a link in the way:
    // each is left alone and the next name is taken.
    WriteText(files::HostPath(first) + "/left.txt", "earlier run");
    WriteText(temp + "/p2000_142530_2", "a file");
    stdfs::create_directory_symlink(dir.Sub("elsewhere"), temp + "/p2000_142530_3");
    const std::string next = CreateFreshWorkFolder(temp, "142530");
    EXPECT_EQ(next, temp + "\\p2000_142530_4\\");
    EXPECT_TRUE(stdfs::is_empty(files::HostPath(next)));
    EXPECT_EQ(ReadText(files::HostPath(first) + "/left.txt"), "earlier run");
    EXPECT_EQ(ReadText(temp + "/p2000_142530_2"), "a file");
    EXPECT_TRUE(stdfs::is_empty(dir.Path().string() + "/elsewhere"));
}

TEST(WorkFolder, UncreatableFolderFailsWithItsPath) {
    ScratchDir dir;
    // The temp "folder" is a file: nothing can be made below it.
    WriteText(dir.Path().string() + "/Temp", "not a folder");
    try {
        CreateFreshWorkFolder(dir.Path().string() + "/Temp", "142530");
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(e.FullText().find(dir.Path().string() + "/Temp"), std::string::npos) << e.FullText();
    }
}

}  // namespace
}  // namespace pellmark::test
