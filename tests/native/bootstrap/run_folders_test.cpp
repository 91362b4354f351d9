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

}  // namespace
}  // namespace pellmark::test
