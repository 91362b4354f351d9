/*
 * Tests the archive commands from end to end by calling RunArc in process with an argument list
 * and checking exit code, both output streams and the files left on disk. The expected codes are 0
 * for success, 1 for bad data or files and 2 for a bad command line. Archives come from the tool
 * itself, from TArchiveWriter, or from RawArchive where a test needs unusual headers, names or
 * checksums. Each test that touches files works in its own ScratchDir.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/archive/archive_writer.h"
#include "tests/native/support/archive_fixture.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tools/arc/arc_cli.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;
namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out, err;
};

Result RunTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = RunArc(args, out, err);
    return {code, out.str(), err.str()};
}

// Same as RunTool, but with the progress argument set, so the bar is drawn although the output is
// only a string.
Result RunWithBar(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = RunArc(args, out, err, true);
    return {code, out.str(), err.str()};
}

// Counts line ends, so a last line without one is not counted.
size_t Lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

TEST(ArcCli, UsageErrorsExitTwo) {
    // The files named here are not set up by the test, so code 2 rather than 1 shows that the
    // arguments are judged first. For the key, "zz" tests the digits, while 0x1FFFFFFFF is proper
    // hex but needs 33 bits.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"q", "a.arc"},
        {"l"},
        {"l", "a.arc", "b.arc"},
        {"c", "a.arc"},
        {"--key", "zz", "l", "a.arc"},
        {"--key", "0x1FFFFFFFF", "l", "a.arc"},
        {"l", "a.arc", "--key"},
        {"-m", "zip", "c", "a.arc", "f"},
        {"--bogus", "l", "a.arc"},
        {"lx", "a.arc"},
        {"--threads", "0", "c", "a.arc", "f"},
        {"--threads", "two", "c", "a.arc", "f"},
    };
    for (const auto& args : cases) {
        const Result r = RunTool(args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.code, 2) << joined;
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix check.
        EXPECT_EQ(r.err.rfind("pellmark-arc: ", 0), 0u) << joined;
        EXPECT_TRUE(r.out.empty()) << joined;
    }
}

TEST(ArcCli, HelpExitsZero) {
    for (const char* h : {"--help", "-h"}) {
        const Result r = RunTool({h});
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("Usage: pellmark-arc"), std::string::npos);
        EXPECT_NE(r.out.find("-m none|rle|lzh|lh5"), std::string::npos);
    }
}

// Each case must end in code 1 with a single line on the error stream, whether the file is
// missing, malformed or damaged.
TEST(ArcCli, DataAndFileErrorsExitOneWithOneLine) {
    ScratchDir dir;
    WriteFile(dir / "junk.arc", TextBytes("this is not an archive at all, but it is long enough"));
    RawArchive type0;
    type0.type = 0;
    type0.members = {{.name = "a", .data = TextBytes("x")}};
    WriteFile(dir / "type0.arc", type0.Build());
    RawArchive bad;
    // The stored checksum is forced to a value that does not fit the data, so the header reads
    // well and the fault shows up only on expansion.
    bad.members = {{.name = "a", .data = TextBytes("x"), .method = 1, .checksum = 1u}};
    WriteFile(dir / "badsum.arc", bad.Build());
    // A folder is taken as a segment set, so an empty one is reported as lacking its first
    // segment.
    fs::create_directories(dir / "emptyfolder");
    const struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"l", (dir / "missing.arc").string()}, "Cannot open file"},
        {{"t", (dir / "junk.arc").string()}, "Can't recognize compressed file header"},
        {{"x", (dir / "type0.arc").string(), "-o", (dir / "o1").string()}, "Archive type must be caMulti"},
        {{"t", (dir / "badsum.arc").string()}, "a: Bad checksum during expansion"},
        {{"x", (dir / "badsum.arc").string(), "-o", (dir / "o2").string()}, "Bad checksum"},
        {{"l", (dir / "emptyfolder").string()}, "no disk.001 in this folder"},
        {{"c", (dir / "new.arc").string(), (dir / "nofile").string()}, "no such file or folder"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.code, 1) << c.text;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("pellmark-arc: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
    // A failed create must leave neither the archive nor its temporary file behind.
    EXPECT_FALSE(fs::exists(dir / "new.arc"));
    EXPECT_FALSE(fs::exists(dir / "new.arc.tmp"));
}

// The parameter is the value passed to -m.
struct ArcRoundTrip : ::testing::TestWithParam<const char*> {};

// Takes one folder and one single file through create, list, test and extract, first without a key
// and then with one.
TEST_P(ArcRoundTrip, CreateThenListTestExtract) {
    ScratchDir dir;
    fs::create_directories(dir / "in/sub/deeper");
    Bytes text;
    // 4000 lines with only 97 different texts, so the compressing methods find plenty of repeats.
    for (int i = 0; i < 4000; ++i) {
        const std::string line = "line " + std::to_string(i % 97) + "\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    WriteFile(dir / "in/a.txt", text);
    // Random bytes hardly compress, which covers the opposite of the text; the empty file below
    // covers a member without data.
    WriteFile(dir / "in/sub/r.bin", RandomBytes(5000, 11));
    WriteFile(dir / "in/sub/deeper/empty", {});
    WriteFile(dir / "single.dat", TextBytes("single file"));
    const std::string arc = (dir / "p.arc").string();

    // Both rounds write the same archive path, so the second replaces the first and leaves the
    // locked archive that the last loop needs. The order of the keys therefore matters.
    for (const char* key : {"0", "123456789"}) {
        SCOPED_TRACE(key);
        Result r = RunTool({"c", arc, (dir / "in").string(), (dir / "single.dat").string(), "-m", GetParam(), "--key", key});
        ASSERT_EQ(r.code, 0) << r.err;
        // Three files from the folder and the single one.
        EXPECT_NE(r.out.find("4 members"), std::string::npos) << r.out;

        r = RunTool({"l", arc, "--key", key});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("a.txt"), std::string::npos);
        // Names are stored with backslashes and without the name of the folder given, so "in" does
        // not appear.
        EXPECT_NE(r.out.find("sub\\deeper\\empty"), std::string::npos);
        EXPECT_NE(r.out.find("sub\\r.bin"), std::string::npos);
        // Key 0 counts as no key, and the listing must then show the member as not locked.
        EXPECT_NE(r.out.find(std::string(key) == "0" ? " no " : " yes "), std::string::npos) << r.out;
        // Four member lines and two others.
        EXPECT_EQ(Lines(r.out), 6u) << r.out;

        r = RunTool({"t", arc, "--key", key});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "4 members OK\n");

        // Each key gets its own output folder, so files from the first round cannot make the
        // second one pass.
        const std::string out = (dir / (std::string("out") + key)).string();
        r = RunTool({"x", arc, "-o", out, "--key", key});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(ListTree(out), (std::vector<std::string>{"a.txt", "single.dat", "sub/deeper/empty", "sub/r.bin"}));
        EXPECT_EQ(ReadFile(fs::path(out) / "a.txt"), text);
        // The same size and seed produce the same bytes again, so the input need not be kept.
        EXPECT_EQ(ReadFile(fs::path(out) / "sub/r.bin"), RandomBytes(5000, 11));
        EXPECT_EQ(ReadFile(fs::path(out) / "single.dat"), TextBytes("single file"));
    }
    // Locked now: no key, or the wrong one, fails the test.
    for (const char* key : {"0", "123456788"}) {
        // The second key is one less than the right one: a near miss must be refused as firmly as
        // no key at all.
        const Result r = RunTool({"t", arc, "--key", key});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("File locked -- valid key required"), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, ArcRoundTrip, ::testing::Values("none", "rle", "lzh", "lh5"));

TEST(ArcCli, FixedTimeMakesReproducibleArchives) {
    ScratchDir dir;
    fs::create_directories(dir / "in");
    WriteFile(dir / "in/a", TextBytes("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    WriteFile(dir / "in/b", TextBytes("b"));
    ASSERT_EQ(RunTool({"c", (dir / "1.arc").string(), (dir / "in").string(), "--fixed-time"}).code, 0);
    // Moves the file 30 hours back, which changes its date as well as its time. Had the tool
    // stored the real time, the two archives would differ.
    fs::last_write_time(dir / "in/a", fs::last_write_time(dir / "in/a") - std::chrono::hours(30));
    ASSERT_EQ(RunTool({"c", (dir / "2.arc").string(), (dir / "in").string(), "--fixed-time"}).code, 0);
    EXPECT_EQ(ReadFile(dir / "1.arc"), ReadFile(dir / "2.arc"));
    // Nor with the number of threads.
    for (const char* threads : {"1", "3"}) {
        // Overwrites 3.arc in each round and compares it with the first archive, so the number of
        // threads must not affect a single byte.
        ASSERT_EQ(RunTool({"c", (dir / "3.arc").string(), (dir / "in").string(), "--fixed-time", "--threads", threads}).code, 0);
        EXPECT_EQ(ReadFile(dir / "1.arc"), ReadFile(dir / "3.arc")) << threads << " threads";
    }
}

// Chosen names match regardless of case, as "C.TXT" finds c.txt. The unchosen a.txt must stay out,
// and a name that starts with a backslash must land below the output folder instead of at the
// root.
TEST(ArcCli, ExtractChosenNamesAndKeepRootedNamesInside) {
    ScratchDir dir;
    RawArchive r;
    r.members = {{.name = "a.txt", .data = TextBytes("a")},
                 {.name = "\\rooted\\b.txt", .data = TextBytes("b")},
                 {.name = "c.txt", .data = TextBytes("c")}};
    WriteFile(dir / "r.arc", r.Build());
    const std::string out = (dir / "o").string();
    Result res = RunTool({"x", (dir / "r.arc").string(), "-o", out, "C.TXT", "\\rooted\\b.txt"});
    EXPECT_EQ(res.code, 0) << res.err;
    EXPECT_EQ(ListTree(dir / "o"), (std::vector<std::string>{"c.txt", "rooted/b.txt"}));
    res = RunTool({"x", (dir / "r.arc").string(), "-o", out, "nothere"});
    // A chosen name that is not in the archive is an error, not an empty success.
    EXPECT_EQ(res.code, 1);
}

TEST(ArcCli, ExtractMakesTheOutputFolderWhateverItsName) {
    ScratchDir dir;
    RawArchive r;
    r.members = {{.name = "sub\\a", .data = TextBytes("a")}};
    WriteFile(dir / "r.arc", r.Build());
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is changed only around the two calls
    // and put back before the checks and before the scratch folder is removed.
    fs::current_path(dir.Path());
    const Result res = RunTool({"x", "r.arc", "-o", "o"});
    // A nested path with a trailing slash: both levels must be created and the slash must not
    // upset the joining of names.
    const Result dotted = RunTool({"x", "r.arc", "-o", "p/q/"});
    fs::current_path(before);
    EXPECT_EQ(res.code, 0) << res.err;
    EXPECT_EQ(dotted.code, 0) << dotted.err;
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"o/sub/a", "p/q/sub/a", "r.arc"}));
}

TEST(ArcCli, ExtractRefusesUnsafeNames) {
    ScratchDir dir;
    RawArchive r;
    // The good member comes first, so the test also shows that it is extracted before the second
    // one stops the command.
    r.members = {{.name = "ok", .data = TextBytes("a")}, {.name = "..\\..\\escape", .data = TextBytes("b")}};
    WriteFile(dir / "evil.arc", r.Build());
    // Two levels deep, so "..\..\escape" would end up directly in the scratch folder, where
    // ListTree would see it.
    fs::create_directories(dir / "deep/out");
    const Result res = RunTool({"x", (dir / "evil.arc").string(), "-o", (dir / "deep/out").string()});
    EXPECT_EQ(res.code, 1);
    EXPECT_NE(res.err.find("Unsafe member name: ..\\..\\escape"), std::string::npos) << res.err;
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"deep/out/ok", "evil.arc"}));
    // The test command must refuse the name too, although it writes no files.
    EXPECT_EQ(RunTool({"t", (dir / "evil.arc").string()}).code, 1);
}

TEST(ArcCli, CorruptedDataFailsTheTest) {
    ScratchDir dir;
    fs::create_directories(dir / "in");
    Bytes text;
    // Repeats a nine-letter pattern, 3000 bytes in all.
    for (int i = 0; i < 3000; ++i) text.push_back(static_cast<uint8_t>("abcabcabd"[i % 9]));
    WriteFile(dir / "in/t", text);
    for (const char* m : {"rle", "lzh", "lh5"}) {
        const std::string arc = (dir / (std::string(m) + ".arc")).string();
        ASSERT_EQ(RunTool({"c", arc, (dir / "in").string(), "-m", m}).code, 0);
        Bytes bytes = ReadFile(arc);
        // Changes a byte close to the end of the file. Xor with a non-zero value always alters it,
        // so the archive is sure to differ from what was written.
        bytes[bytes.size() - 3] ^= 0x55;
        WriteFile(arc, bytes);
        const Result r = RunTool({"t", arc});
        EXPECT_EQ(r.code, 1) << m;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
    }
}

TEST(ArcCliProgress, BarIsDrawnAndCleared) {
    ScratchDir dir;
    TArchiveWriter w;
    w.AddMember("big.bin", RandomBytes(40000, 5), kDate, 0x20);
    w.WriteFile((dir / "b.arc").string());
    const Result r = RunWithBar({"t", (dir / "b.arc").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // Searched for, not compared whole, since the bar is redrawn after a carriage return and
    // earlier states stay in the captured text.
    EXPECT_NE(r.out.find("\r[##############################] 100% big.bin"), std::string::npos);
    EXPECT_NE(r.out.find("1 member OK\n"), std::string::npos);
    // The exact comparison on the same archive proves that nothing of the bar is printed when
    // progress is not asked for.
    EXPECT_EQ(RunTool({"t", (dir / "b.arc").string()}).out, "1 member OK\n") << "no bar off a terminal";
}

}  // namespace
}  // namespace pellmark
