/*
 * Checks WithoutMovesOf, which takes a staged file's moves out of a flat list of pending renames.
 * The strings come in pairs of source and target; an empty target means deletion and an empty
 * source ends the list.
 */
#include "engine/install/pending_renames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellmark::install {
namespace {

using Strings = std::vector<std::string>;

TEST(PendingRenames, OnlyTheMovesOfTheFileAreTakenOut) {
    const std::string staged = "C:\\Windows\\System\\tool.dll.pellmark-restart";
    const std::string ours = "\\??\\" + staged, target = "!\\??\\C:\\Windows\\System\\tool.dll";
    const struct {
        const char* name;
        Strings strings;
        // What is left comes back without the closing empty string, and a source with no target
        // behind it gets an empty one.
        Strings left;
        // Counts pairs, not strings: in the case "twice" a move and a deletion make 2. A pair
        // counts when its source is the staged file, whatever the case of the letters.
        size_t removed;
    } cases[] = {
        {"nothing pending", {}, {}, 0},
        {"only ours, with the list's end", {ours, target, ""}, {}, 1},
        {"ours among others' moves and deletions",
         {"\\??\\C:\\a.tmp", "", ours, target, "\\??\\C:\\b.new", "!\\??\\C:\\b.dll", ""},
         {"\\??\\C:\\a.tmp", "", "\\??\\C:\\b.new", "!\\??\\C:\\b.dll"},
         1},
        {"named in another case", {"\\??\\c:\\WINDOWS\\system\\TOOL.DLL.PELLMARK-RESTART", target, ""}, {}, 1},
        {"twice", {ours, target, ours, "", ""}, {}, 2},
        {"another file with ours as its start", {ours + "1", target, ""}, {ours + "1", target}, 0},
        {"ours as a target only", {"\\??\\C:\\x", "!" + ours, ""}, {"\\??\\C:\\x", "!" + ours}, 0},
        {"without the list's end", {"\\??\\C:\\a.tmp", "", ours, target}, {"\\??\\C:\\a.tmp", ""}, 1},
        {"a last pair cut short", {"\\??\\C:\\a.tmp"}, {"\\??\\C:\\a.tmp", ""}, 0},
        {"what follows the list's end is not read", {ours, target, "", "\\??\\C:\\x", ""}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PendingRenamesLeft left = WithoutMovesOf(c.strings, staged);
        EXPECT_EQ(left.strings, c.left);
        EXPECT_EQ(left.removed, c.removed);
    }
}

}  // namespace
}  // namespace pellmark::install
