/*
 * Checks how a work folder gets its name from the time of day, and how a free name is chosen when
 * some are taken. The test for a taken name is passed in as a function, so no real folder is
 * needed.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/setup/work_folder.h"

namespace pellmark::setup {
namespace {

TEST(WorkFolder, NamedAfterTheTimeOfDay) {
    EXPECT_EQ(TimeStamp({14, 25, 30}), "142530");
    EXPECT_EQ(TimeStamp({0, 0, 0}), "000000");
    EXPECT_EQ(TimeStamp({23, 59, 59}), "235959");
    // Hour 24 becomes 23, minute 60 becomes 59 and second -1 becomes 0.
    EXPECT_EQ(TimeStamp({24, 60, -1}), "235900");  // clamped, never three digits
    EXPECT_EQ(WorkFolderCandidate("C:\\WINDOWS\\Temp", {14, 25, 30}, 0), "C:\\WINDOWS\\Temp\\p2000_142530\\");
    EXPECT_EQ(WorkFolderCandidate("C:\\WINDOWS\\Temp\\", {9, 5, 7}, 0), "C:\\WINDOWS\\Temp\\p2000_090507\\");
    // Attempt 0 has no suffix; later attempts add their number.
    EXPECT_EQ(WorkFolderCandidate("C:\\T", {9, 5, 7}, 12), "C:\\T\\p2000_090507_12\\");
}

TEST(WorkFolder, ATakenNameGivesTheNextOneInTheSamePlace) {
    std::set<std::string> taken = {"C:\\T\\p2000_142530\\", "C:\\T\\p2000_142530_1\\"};
    std::vector<std::string> asked;
    const auto folder = ChooseWorkFolder("C:\\T", {14, 25, 30}, [&](const std::string& f) {
        // Counts the questions: two taken names, then the free one, make three.
        asked.push_back(f);
        return taken.count(f) > 0;
    });
    EXPECT_EQ(folder, "C:\\T\\p2000_142530_2\\");
    EXPECT_EQ(asked.size(), 3u);

    EXPECT_EQ(ChooseWorkFolder("C:\\T", {1, 2, 3}, [](const std::string&) { return false; }), "C:\\T\\p2000_010203\\");
}

TEST(WorkFolder, GivesUpWhenEveryNameIsTaken) {
    unsigned calls = 0;
    EXPECT_EQ(ChooseWorkFolder("C:\\T", {1, 2, 3},
                               [&](const std::string&) {
                                   ++calls;
                                   return true;
                               }),
              std::nullopt);
    // The search is bounded and asks exactly this many times before it returns nullopt.
    EXPECT_EQ(calls, kMaxWorkFolderAttempts);
}

}  // namespace
}  // namespace pellmark::setup
