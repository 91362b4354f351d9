#include <gtest/gtest.h>

#include <set>

#include "engine/core/run_marker.h"
#include "engine/setup/leftovers.h"

namespace pellmark::setup {
namespace {

const RunIdentity kEnded{4100, 777};
const RunIdentity kLive{4200, 888};
const RunIdentity kReusedId{4100, 999};  // the ended run's id, taken again by a live process

std::string Marker(const RunIdentity& run, const std::string& kind) { return RunMarkerText({run, kind}); }

TEST(Leftovers, OnlyFoldersOfOursWhoseMarkerNamesAnEndedRunGo) {
    const struct {
        TempEntry entry;
        bool goes;
    } cases[] = {
        {{"p2000_142530", true, false, Marker(kEnded, "work")}, true},
        {{"p2000_142530_12", true, false, Marker(kEnded, "work")}, true},
        {{"P2000_091500", true, false, Marker(kEnded, "work")}, true},  // names compare without case
        {{"pellmark_uninstall_4100_123456", true, false, Marker(kEnded, "removal-copy")}, true},
        // A live run, or another process that has taken the ended run's id.
        {{"p2000_142531", true, false, Marker(kLive, "work")}, false},
        {{"p2000_142532", true, false, Marker(kReusedId, "work")}, false},
        {{"pellmark_uninstall_4200_1", true, false, Marker(kLive, "removal-copy")}, false},
        // No marker, a damaged one, one of another kind than the name says.
        {{"p2000_142533", true, false, std::nullopt}, false},
        {{"p2000_142534", true, false, std::string("[Run]\r\nProcess=4100\r\n")}, false},
        {{"p2000_142535", true, false, std::string("")}, false},
        {{"p2000_142536", true, false, Marker(kEnded, "removal-copy")}, false},
        {{"pellmark_uninstall_4100_2", true, false, Marker(kEnded, "work")}, false},
        // Names only like ours.
        {{"p2000_14253", true, false, Marker(kEnded, "work")}, false},
        {{"p2000_1425300", true, false, Marker(kEnded, "work")}, false},
        {{"p2000_142530_", true, false, Marker(kEnded, "work")}, false},
        {{"p2000_142530_1234", true, false, Marker(kEnded, "work")}, false},
        {{"p2000_142530x", true, false, Marker(kEnded, "work")}, false},
        {{"p2000_medium", true, false, Marker(kEnded, "work")}, false},
        {{"xp2000_142530", true, false, Marker(kEnded, "work")}, false},
        {{"pellmark_uninstall_4100", true, false, Marker(kEnded, "removal-copy")}, false},
        {{"pellmark_uninstall_4100_", true, false, Marker(kEnded, "removal-copy")}, false},
        {{"pellmark_uninstall_x_1", true, false, Marker(kEnded, "removal-copy")}, false},
        {{"pellmark_uninstall_4100_1_2", true, false, Marker(kEnded, "removal-copy")}, false},
        // A junction or link of that name is never followed; a file is no folder.
        {{"p2000_142537", true, true, Marker(kEnded, "work")}, false},
        {{"p2000_142538", false, false, Marker(kEnded, "work")}, false},
    };
    std::vector<TempEntry> entries;
    std::set<std::string> expected;
    for (const auto& c : cases) {
        entries.push_back(c.entry);
        if (c.goes) expected.insert(c.entry.name);
    }
    std::vector<RunIdentity> asked;
    const std::vector<Leftover> leftovers = LeftoversToRemove(entries, [&](const RunIdentity& run) {
        asked.push_back(run);
        return run == kEnded;
    });
    std::set<std::string> removed;
    for (const Leftover& leftover : leftovers) {
        removed.insert(leftover.name);
        EXPECT_EQ(leftover.run, kEnded) << leftover.name;
        EXPECT_EQ(leftover.kind, leftover.name.rfind("pellmark", 0) == 0 ? LeftoverKind::RemovalCopy
                                                                          : LeftoverKind::WorkFolder)
            << leftover.name;
    }
    EXPECT_EQ(removed, expected);
    // Only what is otherwise ours is asked about: the rest never reaches the system.
    EXPECT_EQ(asked.size(), 7u);
}

TEST(Leftovers, TheNamesTheRunsMakeAreRecognised) {
    EXPECT_EQ(LeftoverKindOfName("p2000_000000"), LeftoverKind::WorkFolder);
    EXPECT_EQ(LeftoverKindOfName("p2000_235959_999"), LeftoverKind::WorkFolder);
    EXPECT_EQ(LeftoverKindOfName("pellmark_uninstall_1234_5678"), LeftoverKind::RemovalCopy);
    EXPECT_EQ(LeftoverKindOfName("pellmark-run.ini"), std::nullopt);
    EXPECT_STREQ(MarkerKindOf(LeftoverKind::WorkFolder), "work");
    EXPECT_STREQ(MarkerKindOf(LeftoverKind::RemovalCopy), "removal-copy");
}

}  // namespace
}  // namespace pellmark::setup
