// pellmark-arc hands sets to the set commands: a folder with <base>.001 or
// the .001 file itself; plain archives stay with the archive commands.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/archive/archive_writer.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/archive_fixture.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tools/arc/arc_cli.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;

struct ToolResult {
    int code;
    std::string out, err;
};

// Calls the tool's entry point in this process with string streams as its output, so a test can
// check the exit code and both texts.
ToolResult RunTool(const std::vector<std::string>& args, bool progress = false) {
    std::ostringstream out, err;
    const int code = RunArc(args, out, err, progress);
    return {code, out.str(), err.str()};
}

// A set of one archive with one member, Payload\a.txt, under base name base.
void MakeSet(const ScratchDir& dir, const std::string& folder, const std::string& base) {
    std::filesystem::create_directories(dir / folder);
    TArchiveWriter w;
    w.AddMember("a.txt", TextBytes("set member"), kDate, 0x20);
    // The archive goes beside the set folder, not into it, so the folder handed to the tool does
    // not also contain a plain archive.
    const std::string arc = (dir / (base + ".arc")).string();
    w.WriteFile(arc);
    SegmentSetWriter sets((dir / folder).string());
    sets.SetSegBaseName(base);
    sets.Write({{.Template = "C:\\Payload\\*.*", .Names = {"a.txt"}, .ArchivePath = arc}});
}

// Runs one set through list, test and extract, named once by its first segment file and otherwise
// by its folder.
TEST(ArcCliSets, FolderOrFirstSegmentGoesToTheSetCommands) {
    ScratchDir dir;
    MakeSet(dir, "set", "disk");
    ToolResult r = RunTool({"l", (dir / "set").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("a.txt"), std::string::npos) << r.out;
    r = RunTool({"t", (dir / "set/disk.001").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    r = RunTool({"x", (dir / "set").string(), "-o", (dir / "out").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // The template supplies the folder and the name list the file: "C:\Payload\*.*" with "a.txt"
    // lands at Payload/a.txt below the -o folder, without the drive.
    EXPECT_EQ(ReadFile(dir / "out/Payload/a.txt"), TextBytes("set member"));
    // The set does contain a.txt, so code 2 comes from giving a name at all, not from a name that
    // was not found.
    r = RunTool({"x", (dir / "set").string(), "a.txt"});
    EXPECT_EQ(r.code, 2) << "names cannot be chosen from a set";
}

// The folder holds media.001, and without --base the tool looks for disk.001. The first run must
// therefore fail with code 1 and name the file it missed; the second finds the set.
TEST(ArcCliSets, BaseNamesTheSegmentFiles) {
    ScratchDir dir;
    MakeSet(dir, "media", "media");
    ToolResult r = RunTool({"l", (dir / "media").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no disk.001 in this folder"), std::string::npos) << r.err;
    r = RunTool({"l", (dir / "media").string(), "--base", "media"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("a.txt"), std::string::npos) << r.out;
}

TEST(ArcCliSets, ListingMarksTheMembersTheNameListLeavesOut) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "set");
    TArchiveWriter w;
    // Each member's content is its own name. 0xC9 is "É" in code page 1252, a letter outside ASCII
    // whose case must be folded too.
    for (const char* name : {"a.txt", "B.txt", "\xC9.txt", "c.txt"}) w.AddMember(name, TextBytes(name), kDate, 0x20);
    const std::string arc = (dir / "p.arc").string();
    w.WriteFile(arc);
    SegmentSetWriter sets((dir / "set").string());
    // "A.TXT", "b.txt" and 0xE9 ("é") differ from their members only in case and must still match;
    // "a.txt" names the first member a second time, and c.txt is not named. No base name is set,
    // so the writer's default has to be the one the tool looks for.
    sets.Write({{.Template = "C:\\Payload\\*.*", .Names = {"A.TXT", "b.txt", "\xE9.TXT", "a.txt"}, .ArchivePath = arc}});
    const ToolResult r = RunTool({"l", (dir / "set").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const struct Case {
        const char* member;
        const char* mark;  // two blanks: named; "- ": left out
    } cases[] = {{"a.txt", "  "}, {"B.txt", "  "}, {"\xC3\x89.txt", "  "}, {"c.txt", "- "}};  // the unmarked set's 1252 "É" printed as UTF-8
    for (const auto& c : cases) {
        // A line ends in one blank, the two-character mark and the name, so a.txt is preceded by
        // three blanks and c.txt by " - ". The newline keeps a longer name from matching.
        const std::string line = std::string(" ") + c.mark + c.member + "\n";
        EXPECT_NE(r.out.find(line), std::string::npos) << c.member << "\n" << r.out;
    }
    // The second count is of name list entries, not of matched members: the repeated a.txt makes
    // it 4 although only three members are named.
    EXPECT_NE(r.out.find("(4 members, 4 named, "), std::string::npos) << r.out;
}

// The extension alone must not decide: x.001 holds a plain archive without a segment header, and
// the tool has to list it as one.
TEST(ArcCliSets, PlainArchiveNamedLikeASegmentStaysPlain) {
    ScratchDir dir;
    TArchiveWriter w;
    w.AddMember("p.txt", TextBytes("plain"), kDate, 0x20);
    w.WriteFile((dir / "x.001").string());
    const ToolResult r = RunTool({"l", (dir / "x.001").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("p.txt"), std::string::npos);
}

}  // namespace
}  // namespace pellmark
