// pellmark-arc reads a set's names in the code page its mark names, an
// unmarked set (and an archive file) in 1252 unless --code-page says
// otherwise, and lists, tests and extracts them in UTF-8.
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

ToolResult RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunArc(args, out, err, false);
    return {code, out.str(), err.str()};
}

// A set of one archive: template and member names as bytes of its code page.
std::string MakeSet(const ScratchDir& dir, const std::string& templ, const std::string& member, uint16_t mark) {
    // Template and member are raw bytes and are not converted here. The archive and the name list
    // get the same bytes, so they match whatever the code page; mark 0 leaves the set unmarked.
    std::filesystem::create_directories(dir / "set");
    TArchiveWriter w;
    w.AddMember(member, TextBytes("member"), kDate, 0x20);
    const std::string arc = (dir / "p.arc").string();
    w.WriteFile(arc);
    SegmentSetWriter sets((dir / "set").string());
    sets.Write({{.Template = templ, .Names = {member}, .ArchivePath = arc, .CodePage = mark}});
    return (dir / "set").string();
}

// Each case stores names as bytes of one code page and gives the UTF-8 the tool must show and
// write. For example, the byte 0xCF is "П" in 1251 and must come out as D0 9F, and the pair 83 5C
// is "ソ" in 932 and must come out as E3 82 BD. Splitting the latter path at bytes before decoding
// would cut that letter in two.
TEST(ArcCodePage, SetsAreReadInTheirCodePage) {
    const struct Case {
        const char* what;
        std::string templ, member;
        uint16_t mark;
        std::vector<std::string> options;
        std::string shownTemplate, landed;  // UTF-8
    } cases[] = {
        {"a marked UTF-8 set", "C:\\Caf\xC3\xA9\\*.*", "\xD0\x9F.txt", 65001, {}, "C:\\Caf\xC3\xA9\\*.*",
         "Caf\xC3\xA9/\xD0\x9F.txt"},
        {"an unmarked set in 1252", "C:\\Caf\xE9\\*.*", "caf\xE9.txt", 0, {}, "C:\\Caf\xC3\xA9\\*.*",
         "Caf\xC3\xA9/caf\xC3\xA9.txt"},
        {"an unmarked set said to be in 1251", "C:\\App\\*.*", "\xCF.txt", 0, {"--code-page", "1251"},
         "C:\\App\\*.*", "App/\xD0\x9F.txt"},
        {"a marked cp932 set: its trail byte 0x5C is no separator", "C:\\\x83\x5C\\*.*", "\x83\x5C.txt", 932, {},
         "C:\\\xE3\x82\xBD\\*.*", "\xE3\x82\xBD/\xE3\x82\xBD.txt"},
        {"the mark wins over --code-page", "C:\\App\\*.*", "caf\xC3\xA9.txt", 65001, {"--code-page", "1252"},
         "C:\\App\\*.*", "App/caf\xC3\xA9.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, because MakeSet reuses the same file names and the output
        // tree is compared as a whole.
        ScratchDir dir;
        const std::string set = MakeSet(dir, c.templ, c.member, c.mark);
        // Appends the case's options to each command, so listing, test and extraction all read the
        // names under the same setting.
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.end(), c.options.begin(), c.options.end());
            return RunTool(args);
        };
        ToolResult r = with({"l", set});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(c.shownTemplate), std::string::npos) << r.out;
        // The expected paths have one folder, so what follows the first "/" is the member name:
        // "App/П.txt" gives "П.txt".
        const std::string name = c.landed.substr(c.landed.find('/') + 1);
        // The two blanks are the mark of a member that the name list names; a member left out
        // would show "- " there. So this also checks that member and list still match once
        // decoded.
        EXPECT_NE(r.out.find("  " + name + "\n"), std::string::npos) << r.out;
        r = with({"t", set});
        EXPECT_EQ(r.code, 0) << r.err;
        r = with({"x", set, "-o", (dir / "out").string()});
        EXPECT_EQ(r.code, 0) << r.err;
        // Comparing the whole tree also catches a second file or a folder written under a wrongly
        // decoded name.
        EXPECT_EQ(ListTree(dir / "out"), std::vector<std::string>{c.landed});
    }
}

// Reads the same byte 0xE9 in three ways. An archive file carries no mark, so the result depends
// on the option alone: "é" by default and "ι" with 1253.
TEST(ArcCodePage, ArchiveFilesTakeTheCodePageTheyAreSaidToBeIn) {
    ScratchDir dir;
    TArchiveWriter w;
    w.AddMember("caf\xE9.txt", TextBytes("member"), kDate, 0x20);
    w.WriteFile((dir / "p.arc").string());
    ToolResult r = RunTool({"l", (dir / "p.arc").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(" caf\xC3\xA9.txt\n"), std::string::npos) << r.out;
    r = RunTool({"x", (dir / "p.arc").string(), "-o", (dir / "out").string(), "--code-page", "1253"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ListTree(dir / "out"), std::vector<std::string>{"caf\xCE\xB9.txt"});  // 0xE9 is "ι" in 1253
    // In UTF-8, 0xE9 opens a three-byte sequence, but "." follows it, so the name cannot be
    // decoded. The tool must stop with code 1 and show the bad byte in escaped form, as the four
    // characters \xE9.
    r = RunTool({"l", (dir / "p.arc").string(), "--code-page", "65001"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("\"caf\\xE9.txt\" is not valid text of code page 65001"), std::string::npos) << r.err;
}

// The exit code tells where the trouble lies: 437 given as an option is a wrong command line (2),
// while the same number as the set's mark is a fault of the set (1). In the last case the code
// page is known, but the 1252 byte 0xE9 is not valid UTF-8.
TEST(ArcCodePage, RefusesUnknownCodePagesAndUnreadableNames) {
    const struct Case {
        const char* what;
        std::vector<std::string> args;  // {} : the set below
        uint16_t mark;
        int code;
        std::string err;
    } cases[] = {
        {"an unknown --code-page", {"--code-page", "437"}, 0, 2, "--code-page needs 65001 or one of"},
        {"an unknown mark", {}, 437, 1, "marked as code page 437"},
        {"invalid UTF-8 in a marked set", {}, 65001, 1, "is not valid text of code page 65001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string set = MakeSet(dir, "C:\\App\\*.*", "caf\xE9.txt", c.mark);
        std::vector<std::string> args = {"x", set, "-o", (dir / "out").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // A refusal has to come before anything is extracted, so not even the template's folder
        // App may exist.
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / "App"));
    }
}

// The help text is expected on the normal output, not among the errors; the exit code is not
// checked here.
TEST(ArcCodePage, TheUsageTextSaysHowNamesAreRead) {
    const ToolResult r = RunTool({"--help"});
    EXPECT_NE(r.out.find("--code-page N"), std::string::npos);
    EXPECT_NE(r.out.find("code page 1252 on Linux"), std::string::npos);
}

}  // namespace
}  // namespace pellmark
