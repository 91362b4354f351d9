/*
 * Checks that follow-up program entries lose their drive or leading backslash and land below a
 * given work folder, that entries which could lead elsewhere come back with an empty path and a
 * reason, and that a command line is quoted when its path holds a blank.
 */
#include "engine/install/finish_actions.h"

#include <gtest/gtest.h>

namespace pellmark::install {
namespace {

TEST(FollowUpProgramsTest, EntriesLandBelowTheWorkFolderOrAreSkipped) {
    const std::string work = "C:\\windows\\Temp\\p2000_101010\\";
    struct Case {
        const char* entry;
        const char* path;  // "" when skipped
    };
    const Case cases[] = {
        {"C:\\tool.exe", "C:\\windows\\Temp\\p2000_101010\\tool.exe"},
        {"D:\\sub\\run.exe", "C:\\windows\\Temp\\p2000_101010\\sub\\run.exe"},
        {"\\tool.exe", "C:\\windows\\Temp\\p2000_101010\\tool.exe"},
        {"C:\\..\\..\\evil.exe", ""},
        {"C:\\sub\\..\\x.exe", ""},
        {"C:\\D:\\x.exe", ""},
        {"C:\\*.exe", ""},
        {"C:\\", ""},
    };
    for (const Case& c : cases) {
        // A skipped entry still yields one result, so a caller can report it; the size is asserted
        // because programs[0] is read next.
        const auto programs = FollowUpPrograms({c.entry}, work);
        ASSERT_EQ(programs.size(), 1u);
        EXPECT_EQ(programs[0].path, c.path) << c.entry;
        EXPECT_EQ(programs[0].why.empty(), *c.path != '\0') << c.entry;
    }
}

TEST(FollowUpProgramsTest, KeepsTheOrderOfTheSection) {
    const auto programs = FollowUpPrograms({"C:\\b.exe", "C:\\a.exe"}, "W:\\");
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].path, "W:\\b.exe");
    EXPECT_EQ(programs[1].path, "W:\\a.exe");
}

TEST(ProgramCommandLineTest, QuotesOnlyPathsWithBlanks) {
    EXPECT_EQ(ProgramCommandLine("C:\\Temp\\run.exe"), "C:\\Temp\\run.exe");
    EXPECT_EQ(ProgramCommandLine("C:\\Program Files\\App\\run.exe"), "\"C:\\Program Files\\App\\run.exe\"");
}

}  // namespace
}  // namespace pellmark::install
