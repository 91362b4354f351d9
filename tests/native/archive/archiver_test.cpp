/*
 * Exercises TArchiver, the archive reader, on archives built in memory: RawArchive and RawMember
 * describe an archive, Build turns it into bytes, and a MemoryStream feeds those bytes to header
 * reading, listing or expansion. Archive names use backslashes, while the results on disk are
 * checked with forward slashes through ListTree and ReadFile. The expansion tests share a fixture
 * that pairs one archiver with one scratch folder, so a handler, key or target path set in a test
 * holds for its later expansions. Offsets in the tests follow from a 21-byte archive header, then
 * for each member a 25-byte header, its name and its data.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <ctime>

#include "engine/archive/archiver.h"
#include "engine/fs/files.h"
#include "tests/native/support/archive_fixture.h"
#include "tests/native/support/checksum.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;
namespace fs = std::filesystem;

// Runs f and returns the text of the E it throws, so that one comparison checks both type and
// message. An exception of another type is not caught and fails the test by itself; a normal
// return gives the marker text, which matches no expected message.
template <typename E>
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<no exception>";
}

// ---- Properties and identifiers --------------------------------------------------

TEST(ArchiverProperties, StartEmptyAndTargetPathGetsOneBackslash) {
    TArchiver a;
    EXPECT_EQ(a.TargetPath(), "");
    EXPECT_FALSE(a.MakeDirectories());
    EXPECT_EQ(a.Key(), 0);
    EXPECT_FALSE(a.ExceptionOnFileError());
    EXPECT_FALSE(a.CheckSpaceBeforeExpand());
    EXPECT_FALSE(a.OnCheckFile());
    // Only a backslash counts as a closing separator: "x/" still gains one and becomes "x/\",
    // while an empty path stays empty rather than turning into the root.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Out", "C:\\Out\\"}, {"C:\\Out\\", "C:\\Out\\"}, {"", ""}, {"x/", "x/\\"}};
    for (const auto& [in, out] : cases) {
        a.SetTargetPath(in);
        EXPECT_EQ(a.TargetPath(), out) << in;
    }
}

TEST(ArchiverMethodFromID, KnownIdentifiersAreCaseSensitive) {
    TArchiver a;
    const std::pair<const char*, TCompressionMethod> known[] = {
        {"NON", coNone}, {"RLE", coRLE}, {"LZH", coLZH}, {"CUS", coCustom}, {"LH5", coLZH5}};
    for (const auto& [id, m] : known) EXPECT_EQ(a.MethodFromID(id), m) << id;
    EXPECT_EQ(MessageOf<EUnrecognizedCompressionMethod>([&] { a.MethodFromID("lzh"); }),
              "Unrecognized compression method: \"lzh\" in header");
}

TEST(ArchiverMethodFromID, RecognizeHandlerDecides) {
    TArchiver a;
    std::string seen;
    // The handler is asked only about identifiers outside the built-in table. The flag arrives
    // false, so a handler that leaves it alone refuses the identifier; setting it true maps the
    // identifier to coCustom.
    a.SetOnRecognize([&](const std::string& id, bool& recognized) {
        seen = id;
        EXPECT_FALSE(recognized);
        recognized = id == "XYZ";
    });
    EXPECT_EQ(a.MethodFromID("XYZ"), coCustom);
    EXPECT_EQ(seen, "XYZ");
    EXPECT_THROW(a.MethodFromID("ABC"), EUnrecognizedCompressionMethod);
    // RLE is built in, so seen must keep the "ABC" of the call before it.
    a.MethodFromID("RLE");
    EXPECT_EQ(seen, "ABC") << "a known identifier never reaches the handler";
}

TEST(ArchiverMemberNames, SafetyCheck) {
    // Two dots matter only when they make up a whole path component, so "..a" and "a..b" pass. A
    // leading separator passes too, and device names must match exactly: COM1 to COM9 are
    // reserved, but COM0, COM10 and "console" are ordinary names.
    const char* safe[] = {"a.txt", "sub\\a.txt", "sub/a.txt", "..a", "a..", "sub\\a..b\\c",
                          "\\abs\\x.txt", ".hidden", ".\\x", "a b\\c", "\\\\server\\share\\x",
                          "console.txt", "COM0", "COM10", "lpt", "nul-x", "sub\\CONFIG.SYS"};
    for (const char* n : safe) EXPECT_TRUE(TArchiver::IsSafeMemberName(n)) << n;
    // Refused are components of dots and spaces with at least two dots, a colon at any place, and
    // device names in any case, even with an extension or trailing spaces. Both slash styles
    // separate components, hence the mixed forms.
    const char* unsafe[] = {"..", "..\\evil", "sub\\..\\..\\evil", "a/../../b", "\\..\\evil",
                            "C:\\evil", "c:evil", "file:stream", "...\\x", ".. \\x", "sub\\. .\\x",
                            "x\\..", "CON", "sub\\nul.txt", "Com1", "lpt9.log", "aux .c", "conout$",
                            "\\\\.\\PhysicalDrive0", "\\\\?\\UNC\\h\\s", "//./pipe/x"};
    for (const char* n : unsafe) EXPECT_FALSE(TArchiver::IsSafeMemberName(n)) << n;
    // The explicit length 4 keeps the zero byte and the dots behind it in the string; without it
    // the literal would end after "a".
    EXPECT_FALSE(TArchiver::IsSafeMemberName(std::string("a\0..", 4)));
}

// ---- Headers ----------------------------------------------------------------------

TEST(ArchiverHeader, ErrorsCarryTheirMessages) {
    TArchiver a;
    // Each call gets its own stream and outputs, so one failed header can't affect the next check.
    auto read = [&](const Bytes& bytes) {
        MemoryStream s(bytes);
        std::string id;
        int32_t total = -1;
        a.ReadArchiveHeader(s, id, total);
    };
    RawArchive bad;
    bad.signature = {'H', 'V', 'R', 'Z', 0x1B};
    EXPECT_EQ(MessageOf<EInvalidHeader>([&] { read(bad.Build()); }),
              "Can't recognize compressed file header");
    RawArchive type0;
    type0.type = 0;
    EXPECT_EQ(MessageOf<EInvalidHeaderArchiveType>([&] { read(type0.Build()); }),
              "Archive type must be caMulti");
    RawArchive lower;
    lower.methodId = "lzh";
    EXPECT_THROW(read(lower.Build()), EUnrecognizedCompressionMethod);
}

TEST(ArchiverHeader, ShortStreamReadsNothing) {
    TArchiver a;
    Bytes bytes = RawArchive{}.Build();
    bytes.pop_back();  // 20 bytes
    MemoryStream s(bytes);
    // Both outputs start with junk to prove that a short stream clears them instead of leaving the
    // caller's old values. The position must also stay at 0, so the caller can tell that nothing
    // was consumed.
    std::string id = "junk";
    int32_t total = 99;
    a.ReadArchiveHeader(s, id, total);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(id, "");
    EXPECT_EQ(s.Position(), 0);
}

TEST(ArchiverHeader, GivesMethodAndTotal) {
    TArchiver a;
    RawArchive r;
    r.methodId = "LH5";
    r.totalSize = 123456;
    MemoryStream s(r.Build());
    std::string id;
    int32_t total = 0;
    a.ReadArchiveHeader(s, id, total);
    EXPECT_EQ(id, "LH5");
    EXPECT_EQ(total, 123456);
    // After a good header the stream stands at byte 21, where the first member header begins.
    EXPECT_EQ(s.Position(), 21);
}

// ---- Listing ----------------------------------------------------------------------

RawArchive TwoMembers() {
    RawArchive r;
    RawMember a{.name = "a.txt", .data = TextBytes("alpha")};
    RawMember b{.name = "sub\\b.bin", .data = TextBytes("beta!!"), .method = 1, .checksum = 77u, .lock = 2,
                .date = 0x12345678, .attributes = 0x8021, .expanded = 600};
    r.members = {a, b};
    return r;
}

TEST(ArchiverList, FillsEveryFieldInOrder) {
    TArchiver a;
    MemoryStream s(TwoMembers().Build());
    // The list starts with an entry because listing appends: the old entry must stay first, with
    // the members behind it in archive order.
    TArchiveList list{{"existing", {}}};
    a.ListArchiveStream(s, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "existing");
    EXPECT_EQ(list[1].Name, "a.txt");
    const auto& i1 = list[1].Info;
    EXPECT_EQ(i1.HeaderOffset, 21);
    EXPECT_EQ(i1.ExpandedSize, 5);
    EXPECT_EQ(i1.CompressedSize, 5);
    EXPECT_EQ(i1.Checksum, static_cast<int32_t>(ByteSum(TextBytes("alpha"))));
    EXPECT_EQ(i1.Method, coNone);
    EXPECT_EQ(i1.FileDate, kDate);
    EXPECT_FALSE(i1.Locked);
    EXPECT_EQ(list[2].Name, "sub\\b.bin");
    const auto& i2 = list[2].Info;
    // The offset is the member header's place from the start of the archive: 21 for the archive
    // header, then 25 + 5 + 5 for the first member's header, name and data, which gives 56.
    EXPECT_EQ(i2.HeaderOffset, 21 + 25 + 5 + 5);
    EXPECT_EQ(i2.ExpandedSize, 600);
    EXPECT_EQ(i2.CompressedSize, 6);
    EXPECT_EQ(i2.Method, coRLE);
    EXPECT_EQ(i2.Checksum, 77);
    EXPECT_EQ(i2.Attributes, 0x8021);
    EXPECT_EQ(i2.FileDate, 0x12345678);
    EXPECT_TRUE(i2.Locked);
}

// A member is listed once its header and name are whole, even if its data is cut off. The lengths
// sit on the edges of that rule: 45 is 21 + 24, one byte short of a first member header, and 46
// holds that header but no name.
TEST(ArchiverList, ShortOrCutArchivesListWhatIsWhole) {
    TArchiver a;
    const Bytes full = TwoMembers().Build();
    struct Case {
        size_t length;
        size_t members;
    } cases[] = {
        {45, 0},                 // below one archive header and one member header
        {46, 0},                 // member header whole, name missing
        {21 + 25 + 5, 1},        // name whole, data missing: listed
        {21 + 25 + 5 + 5 + 24, 1},  // second header cut
        {full.size() - 1, 2},       // second data cut: still listed
        {full.size(), 2},
    };
    for (const auto& c : cases) {
        MemoryStream s(Bytes(full.begin(), full.begin() + static_cast<long>(c.length)));
        TArchiveList list;
        a.ListArchiveStream(s, list);
        EXPECT_EQ(list.size(), c.members) << c.length;
    }
}

// The lock is a signed number and only values above zero lock a member, so -1 reads as unlocked.
TEST(ArchiverList, LockedMeansPositiveLock) {
    TArchiver a;
    RawArchive r;
    for (int32_t lock : {0, 1, 2, 7, -1})
        r.members.push_back({.name = "m" + std::to_string(lock), .data = TextBytes("x"), .lock = lock});
    MemoryStream s(r.Build());
    TArchiveList list;
    a.ListArchiveStream(s, list);
    ASSERT_EQ(list.size(), 5u);
    const bool expected[] = {false, true, true, true, false};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list[i].Info.Locked, expected[i]) << i;
}

// A compressed size of -26 is chosen to cancel the member's own length: 25 header bytes + 1 name
// byte - 26 = 0, so a reader that trusted it would stay on the same header forever. The offset 49
// in the message is 21 plus the 25 + 2 + 1 bytes of member "ok".
TEST(ArchiverList, NegativeSizesAreRefusedNotLooped) {
    TArchiver a;
    struct Case {
        RawMember m;
        const char* text;
    } cases[] = {
        {{.name = "a", .data = TextBytes("x"), .compressed = -26}, "negative compressed size -26 at offset 49"},
        {{.name = "a", .data = TextBytes("x"), .expanded = -1}, "negative expanded size -1"},
        {{.name = "a", .data = TextBytes("x"), .nameLength = -3}, "negative name length -3"},
    };
    for (const auto& c : cases) {
        RawArchive r;
        r.members = {{.name = "ok", .data = TextBytes("y")}, c.m, c.m};
        // The total is set well above the one byte of "ok", so expansion doesn't end before it
        // reaches the bad header.
        r.totalSize = 100;
        const Bytes bytes = r.Build();
        MemoryStream s(bytes);
        TArchiveList list;
        const std::string msg = MessageOf<EInvalidMemberHeader>([&] { a.ListArchiveStream(s, list); });
        EXPECT_NE(msg.find("Invalid member header: "), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.text), std::string::npos) << msg;
        // Members before the bad one are kept: listing leaves "ok" in the list, and the expansion
        // below leaves its file on disk.
        EXPECT_EQ(list.size(), 1u);
        ScratchDir dir;
        a.SetTargetPath(dir.Target());
        MemoryStream s2(bytes);
        EXPECT_THROW(a.ExpandArchiveStream(s2, nullptr), EInvalidMemberHeader);
        EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"ok"});
    }
}

TEST(ArchiverList, FileThatCannotBeOpenedRaisesOpenError) {
    TArchiver a;
    ScratchDir dir;
    TArchiveList list;
    EXPECT_THROW(a.ListArchiveFile((dir / "missing.arc").string(), list), EFOpenError);
    EXPECT_THROW(a.ExpandArchiveFile((dir / "missing.arc").string(), nullptr), EFOpenError);
    WriteFile(dir / "two.arc", TwoMembers().Build());
    a.ListArchiveFile((dir / "two.arc").string(), list);
    EXPECT_EQ(list.size(), 2u);
}

// ---- Expansion --------------------------------------------------------------------

struct Expansion : ::testing::Test {
    ScratchDir dir;
    TArchiver a;
    void SetUp() override {
        a.SetTargetPath(dir.Target());
        a.SetMakeDirectories(true);
    }
    // The list works both ways: on entry it names the members wanted, and after a successful run
    // it holds the paths written. A null pointer expands every member. The archive is built anew
    // on each call, so a test may alter r between calls.
    void Expand(const RawArchive& r, std::vector<std::string>* list = nullptr) {
        MemoryStream s(r.Build());
        a.ExpandArchiveStream(s, list);
    }
    // Builds the path as the archiver itself forms it, with backslashes, for comparison with
    // handler arguments and returned lists. Paths on disk are checked through dir instead.
    std::string Out(const std::string& rel) const { return dir.Target() + rel; }
};

TEST_F(Expansion, WritesFilesWithDateAndAttributes) {
    RawArchive r;
    r.members = {{.name = "empty", .data = {}},
                 {.name = "a.txt", .data = TextBytes("alpha")},
                 {.name = "sub\\deep\\b.txt", .data = TextBytes("beta"), .attributes = 0x21}};
    std::vector<std::string> list = {"ignored"};
    list.clear();
    Expand(r, &list);  // an empty list selects nothing
    EXPECT_TRUE(ListTree(dir.Path()).empty());
    EXPECT_TRUE(list.empty());

    // Without a list everything is written, unlike the empty list above. The nested member also
    // needs its two folders made on the way.
    Expand(r);
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"a.txt", "empty", "sub/deep/b.txt"}));
    EXPECT_EQ(ReadFile(dir / "a.txt"), TextBytes("alpha"));
    EXPECT_EQ(ReadFile(dir / "sub/deep/b.txt"), TextBytes("beta"));
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);

    struct stat st {};
    ASSERT_EQ(::stat((dir / "a.txt").c_str(), &st), 0);
    std::tm tm{};
    // The archive date is taken as local time. tm_mon counts from 0, so 5 is June, and tm_isdst =
    // -1 lets mktime decide whether summer time applies.
    tm.tm_year = 2001 - 1900, tm.tm_mon = 5, tm.tm_mday = 15, tm.tm_hour = 12, tm.tm_min = 34,
    tm.tm_sec = 56, tm.tm_isdst = -1;
    EXPECT_EQ(st.st_mtime, std::mktime(&tm));
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(::stat((dir / "sub/deep/b.txt").c_str(), &st), 0);
    // Bit 0 of the attributes means read-only, which on this host clears the write bits for owner,
    // group and others.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only attribute applied";
}

TEST_F(Expansion, FileListSelectsCaseBlindAndReturnsOutputPaths) {
    RawArchive r;
    r.members = {{.name = "sub\\a.txt", .data = TextBytes("1")},
                 {.name = "b.txt", .data = TextBytes("2")},
                 {.name = "c.txt", .data = TextBytes("3")}};
    // The names are in another order and case than the archive's. The result follows the archive's
    // order and spelling, and the name that matches nothing drops out without an error.
    std::vector<std::string> list = {"C.TXT", "SUB\\A.TXT", "nothere"};
    Expand(r, &list);
    EXPECT_EQ(list, (std::vector<std::string>{Out("sub\\a.txt"), Out("c.txt")}));
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"c.txt", "sub/a.txt"}));
}

TEST_F(Expansion, StartsAtTheStreamPosition) {
    RawArchive r;
    r.members = {{.name = "a", .data = TextBytes("x")}};
    Bytes bytes = TextBytes("prefix");
    const Bytes arc = r.Build();
    bytes.insert(bytes.end(), arc.begin(), arc.end());
    MemoryStream s(bytes);
    // 6 is the length of "prefix". Expansion must read the header from the current position, not
    // rewind to the start of the stream.
    s.SetPosition(6);
    a.ExpandArchiveStream(s, nullptr);
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"a"});
}

TEST_F(Expansion, TotalSizeEndsTheExpansion) {
    RawArchive r;
    r.members = {{.name = "a", .data = TextBytes("aaaa")},
                 {.name = "b", .data = TextBytes("bb")},
                 {.name = "zero", .data = {}},
                 {.name = "c", .data = TextBytes("c")}};
    // The running total is compared before each member: after a it is 4, below 5, so b is written
    // and lifts it to 6. The loop then ends, so even the zero-length member behind b is left out.
    r.totalSize = 5;  // reached with b
    std::vector<std::string> list = {"A", "B", "ZERO", "C"};
    Expand(r, &list);
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.size(), 2u);

    ScratchDir other;
    a.SetTargetPath(other.Target());
    // A total of 0 is already reached at the start, so no member is looked at.
    r.totalSize = 0;
    Expand(r);
    EXPECT_TRUE(ListTree(other.Path()).empty());
}

TEST_F(Expansion, SkippedByFileListStillCountsTowardsTotal) {
    RawArchive r;
    r.members = {{.name = "a", .data = TextBytes("aaaa")}, {.name = "b", .data = TextBytes("bb")}};
    // Member a isn't wanted, but its 4 bytes are still added and meet the total of 4. An unmatched
    // selection comes back as an empty list, not as the names passed in.
    r.totalSize = 4;
    std::vector<std::string> list = {"b"};
    Expand(r, &list);
    EXPECT_TRUE(list.empty()) << "a filled the total; b is never reached";
}

TEST_F(Expansion, ShortStreamsExpandNothingQuietly) {
    RawArchive r;
    r.members = {{.name = "a", .data = TextBytes("x")}, {.name = "b", .data = TextBytes("y")}};
    const Bytes full = r.Build();
    // All four lengths fall short of one whole member header, which needs 46 bytes. Such a stream
    // counts as an archive without members, not as an error.
    for (size_t len : {size_t{0}, size_t{20}, size_t{21}, size_t{45}}) {
        MemoryStream s(Bytes(full.begin(), full.begin() + static_cast<long>(len)));
        EXPECT_NO_THROW(a.ExpandArchiveStream(s, nullptr)) << len;
    }
    EXPECT_TRUE(ListTree(dir.Path()).empty());
    // Cut inside the second member's name: the first is written.
    MemoryStream s(Bytes(full.begin(), full.end() - 2));
    a.ExpandArchiveStream(s, nullptr);
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"a"});
}

TEST_F(Expansion, CheckFileRenamesSkipsAndStops) {
    RawArchive r;
    for (const char* n : {"one", "two", "three", "four"})
        r.members.push_back({.name = n, .data = TextBytes(n)});
    std::vector<std::string> seen;
    // The handler receives the full output path by reference and answers by changing it: a new
    // path redirects the member, an empty one skips it, and "*" ends the expansion.
    a.SetOnCheckFile([&](std::string& path, TCProcessMode mode) {
        EXPECT_EQ(mode, 1);
        // Recorded before the answer overwrites it, so seen holds the paths as offered.
        seen.push_back(path);
        if (path == Out("one")) path = Out("renamed\\uno");
        else if (path == Out("two")) path = "";
        else if (path == Out("four")) path = "*";
    });
    std::vector<std::string> list = {"one", "two", "three", "four"};
    Expand(r, &list);
    EXPECT_EQ(seen, (std::vector<std::string>{Out("one"), Out("two"), Out("three"), Out("four")}));
    // The returned list shows the path really written, so the renamed member appears under its new
    // name and the skipped and stopped ones are absent. The folder "renamed" is made after the
    // handler has answered.
    EXPECT_EQ(list, (std::vector<std::string>{Out("renamed\\uno"), Out("three")}));
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"renamed/uno", "three"}));
    EXPECT_EQ(ReadFile(dir / "renamed/uno"), TextBytes("one"));
}

TEST_F(Expansion, StarOnTheThirdLeavesTwoFiles) {
    RawArchive r;
    for (const char* n : {"1", "2", "3", "4"}) r.members.push_back({.name = n, .data = TextBytes(n)});
    int calls = 0;
    a.SetOnCheckFile([&](std::string& path, TCProcessMode) {
        // Only the third call answers "*". If that merely skipped one member, the fourth would
        // still be written, so the missing "4" proves that the loop ended.
        if (++calls == 3) path = "*";
    });
    EXPECT_NO_THROW(Expand(r));
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"1", "2"}));
}

// A member refused by the handler isn't added to the total, unlike one left out by the file list.
// If a's 4 bytes counted, the total of 4 would be met and b would not be written.
TEST_F(Expansion, EmptyAnswerDoesNotCountTowardsTotal) {
    RawArchive r;
    r.members = {{.name = "a", .data = TextBytes("aaaa")}, {.name = "b", .data = TextBytes("bb")}};
    r.totalSize = 4;
    a.SetOnCheckFile([](std::string& path, TCProcessMode) {
        if (path.back() == 'a') path.clear();
    });
    Expand(r);
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"b"});
}

TEST_F(Expansion, LeadingBackslashNameIsUsedUnchanged) {
    // On this host "\x\y" is the absolute path /x/y; the handler shows the
    // name reaches it unjoined and moves it into the scratch folder.
    RawArchive r;
    r.members = {{.name = "\\abs\\f.txt", .data = TextBytes("z")}};
    std::string seen;
    a.SetOnCheckFile([&](std::string& path, TCProcessMode) {
        seen = path;
        path = Out("moved") + path;
    });
    Expand(r);
    EXPECT_EQ(seen, "\\abs\\f.txt");
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"moved/abs/f.txt"});
}

TEST_F(Expansion, UnsafeNamesStopBeforeAnythingIsWrittenOutside) {
    const char* names[] = {"..\\escape.txt", "sub\\..\\..\\escape.txt", "a/../../escape.txt",
                           "\\..\\escape.txt", "C:\\escape.txt", "... \\escape.txt"};
    for (const char* name : names) {
        ScratchDir root;
        // The target is a subfolder of root, so a file that climbed one level out of it would land
        // in root and show up in the tree check.
        fs::create_directories(root / "out");
        a.SetTargetPath((root / "out").string());
        bool asked = false;
        a.SetOnCheckFile([&](std::string&, TCProcessMode) { asked = true; });
        RawArchive r;
        r.members = {{.name = "first", .data = TextBytes("1")}, {.name = name, .data = TextBytes("evil")},
                     {.name = "last", .data = TextBytes("3")}};
        std::vector<std::string> list = {"first", name, "last"};
        EXPECT_EQ(MessageOf<EUnsafeMemberName>([&] { Expand(r, &list); }),
                  std::string("Unsafe member name: ") + name);
        // Names are checked one member at a time, as each is reached: "first" is already on disk
        // when the bad name raises, and "last" is never handled.
        EXPECT_EQ(ListTree(root.Path()), std::vector<std::string>{"out/first"}) << name;
        // The caller's list is replaced only when the run succeeds, so after an exception it still
        // holds the names asked for.
        EXPECT_EQ(list.size(), 3u) << "the list stays as it was";
        EXPECT_TRUE(asked) << "the first member was offered";
        // The handler holds a reference to asked, which dies with this pass of the loop, while the
        // archiver lives on in the fixture.
        a.SetOnCheckFile(nullptr);
    }
}

// Selection comes before the name check, so a bad name that isn't wanted doesn't stop the others.
TEST_F(Expansion, UnsafeNameNotSelectedIsSkipped) {
    RawArchive r;
    r.members = {{.name = "..\\evil", .data = TextBytes("x")}, {.name = "good", .data = TextBytes("y")}};
    std::vector<std::string> list = {"good"};
    Expand(r, &list);
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"good"});
}

TEST_F(Expansion, FileErrorsSkipOrPropagate) {
    RawArchive r;
    r.members = {{.name = "missing\\a", .data = TextBytes("x")}, {.name = "b", .data = TextBytes("y")}};
    // With folder creation off, the file in "missing" can't be created. By default that member is
    // passed over and left out of the returned list; with ExceptionOnFileError set, the same
    // failure raises EFCreateError.
    a.SetMakeDirectories(false);
    std::vector<std::string> list = {"missing\\a", "b"};
    Expand(r, &list);
    EXPECT_EQ(list, std::vector<std::string>{Out("b")});
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"b"});

    a.SetExceptionOnFileError(true);
    EXPECT_THROW(Expand(r), EFCreateError);
}

TEST_F(Expansion, MissingFolderThatCannotBeMadeRaisesInOutError) {
    // A plain file takes the name the folder needs. The failed folder raises even though
    // ExceptionOnFileError is off, since that switch doesn't cover making folders.
    WriteFile(dir / "blocker", TextBytes("file"));
    RawArchive r;
    r.members = {{.name = "blocker\\a", .data = TextBytes("x")}};
    EXPECT_THROW(Expand(r), EInOutError);
}

TEST_F(Expansion, ExistingFileIsOverwritten) {
    // The old file is longer than the new data, so leftover bytes would show if it weren't cut to
    // length.
    WriteFile(dir / "a", TextBytes("old contents, longer"));
    RawArchive r;
    r.members = {{.name = "a", .data = TextBytes("new")}};
    Expand(r);
    EXPECT_EQ(ReadFile(dir / "a"), TextBytes("new"));
}

// ---- Checksums and keys ----------------------------------------------------------

TEST_F(Expansion, ChecksumRules) {
    const Bytes data = TextBytes("payload");
    const uint32_t sum = ByteSum(data);
    struct Case {
        const char* what;
        uint8_t method;
        uint32_t checksum;
        int32_t lock;
        int32_t key;
        int outcome;  // 0 ok, 1 EBadChecksum (file stays), 2 EInvalidKey (file gone)
    } cases[] = {
        {"stored, right", 0, sum, 0, 0, 0},
        {"stored, checksum 0 accepted", 0, 0, 0, 0, 0},
        {"stored, wrong", 0, sum + 1, 0, 0, 1},
        {"rle, checksum 0 refused", 1, 0, 0, 0, 1},
        {"rle, right", 1, sum, 0, 0, 0},
        {"lock 1 without key", 0, sum + 5, 1, 0, 2},
        {"lock 1, sum plus key", 0, sum + 5, 1, 5, 0},
        {"lock 1, sum alone also fine", 0, sum, 1, 5, 0},
        {"lock 1, wrong key", 0, sum + 5, 1, 6, 2},
        {"lock 1, negative key wraps", 0, sum - 1, 1, -1, 0},
        {"lock -1 counts as unlocked", 0, sum + 5, -1, 5, 1},
    };
    for (const auto& c : cases) {
        // Each case needs its own folder: a bad file stays behind read-only and could get in the
        // way of the next member "m".
        ScratchDir out;
        a.SetTargetPath(out.Target());
        a.SetKey(c.key);
        RawArchive r;
        r.members = {{.name = "m", .data = data, .method = c.method, .checksum = c.checksum,
                      .lock = c.lock, .attributes = 0x01}};
        SCOPED_TRACE(c.what);
        switch (c.outcome) {
            case 0:
                EXPECT_NO_THROW(Expand(r));
                EXPECT_EQ(ReadFile(out / "m"), data);
                break;
            case 1: {
                EXPECT_EQ(MessageOf<EBadChecksum>([&] { Expand(r); }),
                          "Bad checksum during expansion -- data may be invalid");
                ASSERT_TRUE(fs::exists(out / "m"));
                struct stat st {};
                ::stat((out / "m").c_str(), &st);
                // Bad data is reported only after the file is finished, so its attributes are
                // already set when the exception leaves.
                EXPECT_EQ(st.st_mode & 0222, 0u) << "attributes applied to the bad file";
                break;
            }
            default:
                EXPECT_EQ(MessageOf<EInvalidKey>([&] { Expand(r); }), "File locked -- valid key required");
                EXPECT_FALSE(fs::exists(out / "m"));
        }
    }
}

TEST_F(Expansion, Lock2UnscramblesWithTheKeyFromByteZeroEachMember) {
    const int32_t key = 0x11223344;
    const Bytes d1 = TextBytes("first member data"), d2 = TextBytes("second");
    RawArchive r;
    // Both members are scrambled from their own first byte, so the key sequence has to restart for
    // each one; carried on from a, it would garble b. The checksum covers the plain bytes plus the
    // key.
    r.members = {{.name = "a", .data = Scramble(d1, key), .checksum = ByteSum(d1) + key, .lock = 2},
                 {.name = "b", .data = Scramble(d2, key), .checksum = ByteSum(d2) + key, .lock = 2}};
    a.SetKey(key);
    Expand(r);
    EXPECT_EQ(ReadFile(dir / "a"), d1);
    EXPECT_EQ(ReadFile(dir / "b"), d2);

    ScratchDir other;
    a.SetTargetPath(other.Target());
    // A key off by one must end as EInvalidKey, with the half-read file removed and not left as
    // garbage.
    a.SetKey(key + 1);
    EXPECT_THROW(Expand(r), EInvalidKey);
    EXPECT_TRUE(ListTree(other.Path()).empty());
}

// The key is still 0, so the checksum of sum + 9 can't match. Files finished earlier in the same
// run stay.
TEST_F(Expansion, InvalidKeyDeletesOnlyTheFailingMember) {
    RawArchive r;
    r.members = {{.name = "plain", .data = TextBytes("ok")},
                 {.name = "locked",
                  .data = TextBytes("secret"),
                  .checksum = ByteSum(TextBytes("secret")) + 9,
                  .lock = 1}};
    EXPECT_THROW(Expand(r), EInvalidKey);
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"plain"});
}

TEST_F(Expansion, BadDecodeTableMeansWrongKeyOnlyForLockedMembers) {
    // All-ones coded bytes give the -lh5- decoder an impossible table.
    const Bytes coded(64, 0xFF);
    RawArchive r;
    r.members = {{.name = "m", .data = coded, .method = coLZH5, .checksum = 1u, .expanded = 1000}};
    EXPECT_EQ(MessageOf<ELZHBadDecodeTable>([&] { Expand(r); }), "Bad decode table in archive!");
    EXPECT_TRUE(fs::exists(dir / "m")) << "an unlocked member's file stays";

    ScratchDir other;
    a.SetTargetPath(other.Target());
    a.SetKey(3);
    // The same broken data in a locked member is put down to the key: the decoder's error becomes
    // EInvalidKey and the file is deleted.
    r.members[0].lock = 1;
    EXPECT_THROW(Expand(r), EInvalidKey);
    EXPECT_FALSE(fs::exists(other / "m"));
}

// ---- Custom method and progress ---------------------------------------------------

TEST_F(Expansion, CustomMethodGoesToOnExpand) {
    RawArchive r;
    r.methodId = "XYZ";
    const Bytes coded = TextBytes("CODED");
    const Bytes plain = TextBytes("plain text!");
    r.members = {{.name = "c", .data = coded, .method = 3, .checksum = ByteSum(plain), .expanded = 11},
                 {.name = "d", .data = TextBytes("next")}};
    // "XYZ" isn't a built-in identifier, so without this handler the archive header itself would
    // be refused.
    a.SetOnRecognize([](const std::string&, bool& ok) { ok = true; });
    // The handler gets the member's coded and expanded sizes, 5 and 11 here, and the identifier
    // from the archive header. It must read and write exactly those amounts and set the checksum,
    // which starts at 0 and is then compared with the member's own.
    a.SetOnExpand([&](Stream& dest, Stream& source, int32_t sourceSize, int32_t destSize,
                      const std::string& id, int32_t& checksum) {
        EXPECT_EQ(sourceSize, 5);
        EXPECT_EQ(destSize, 11);
        EXPECT_EQ(id, "XYZ");
        EXPECT_EQ(checksum, 0);
        Bytes in(5);
        source.ReadBuffer(in.data(), 5);
        EXPECT_EQ(in, coded);
        dest.WriteBuffer(plain.data(), 11);
        checksum = static_cast<int32_t>(ByteSum(plain));
    });
    Expand(r);
    EXPECT_EQ(ReadFile(dir / "c"), plain);
    // Member d is stored, so it bypasses the handler; its correct contents show that reading
    // resumed right after c's 5 coded bytes.
    EXPECT_EQ(ReadFile(dir / "d"), TextBytes("next"));
}

TEST_F(Expansion, MethodsThisReaderCannotDecodeAreRefusedBeforeTheFileIsMade) {
    // The application's own method without a handler, and a number outside
    // the five: an empty file with a zero checksum must not pass for the data.
    for (uint8_t method : {uint8_t{3}, uint8_t{5}, uint8_t{255}}) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(static_cast<int>(method));
        RawArchive r;
        r.members = {{.name = "c", .data = TextBytes("0123456789"), .method = method, .checksum = 0u}};
        EXPECT_THROW(Expand(r), EUnrecognizedCompressionMethod);
        EXPECT_FALSE(fs::exists(dir / "c"));
    }
}

TEST_F(Expansion, ProgressAbortStopsTheMemberAndRemovesItsFile) {
    RawArchive r;
    r.members = {{.name = "m", .data = RandomBytes(40000, 3)}};
    std::vector<int32_t> seen;
    a.SetOnShowProgress([&](int32_t& p) {
        seen.push_back(p);
        // The first call reports 0 and is let through, so the abort comes while data is being
        // copied. Writing a negative value back through the reference is the request to stop.
        if (p > 0) p = -1;
    });
    EXPECT_THROW(Expand(r), EExpansionAborted);
    EXPECT_EQ(seen.size(), 2u);  // the start, then the first refill, answered -1
    EXPECT_FALSE(fs::exists(dir / "m"));
}

TEST_F(Expansion, ProgressRunsFromZeroToHundred) {
    RawArchive r;
    r.members = {{.name = "m", .data = RandomBytes(20000, 1)}};
    std::vector<int32_t> seen;
    a.SetOnShowProgress([&](int32_t& p) { seen.push_back(p); });
    Expand(r);
    // Three reports require at least one between the start and the end; values may repeat but
    // never fall.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// ---- Space -------------------------------------------------------------------------

TEST_F(Expansion, UnknownFreeSpaceRefusesEvenEmptyMembers) {
    a.SetCheckSpaceBeforeExpand(true);
    // A negative answer means the free space is unknown. It is compared like any other amount, so
    // even a need of 0 bytes exceeds -1 and is refused.
    a.SetFreeSpaceQuery([](int, const std::string&) { return -1.0; });
    RawArchive r;
    r.members = {{.name = "empty", .data = {}}};
    r.totalSize = 1;  // a total of 0 would expand nothing at all
    EXPECT_EQ(MessageOf<EInsufficientDiskSpace>([&] { Expand(r); }),
              "Not enough disk space to expand " + Out("empty"));
    EXPECT_TRUE(ListTree(dir.Path()).empty());
}

TEST_F(Expansion, OverwrittenFileGivesItsSpaceBack) {
    a.SetCheckSpaceBeforeExpand(true);
    // The query always answers 3000, and the size of the file about to be replaced is added. First
    // 3000 + 10000 covers 12000 bytes; then the file is 12000 long, so 15000 are available and
    // 15001 is refused by a single byte.
    a.SetFreeSpaceQuery([](int, const std::string&) { return 3000.0; });
    WriteFile(dir / "big", Bytes(10000, 1));
    RawArchive r;
    r.members = {{.name = "big", .data = Bytes(12000, 2)}};
    EXPECT_NO_THROW(Expand(r));
    EXPECT_EQ(fs::file_size(dir / "big"), 12000u);
    r.members = {{.name = "big", .data = Bytes(15001, 2)}};
    EXPECT_THROW(Expand(r), EInsufficientDiskSpace);
    EXPECT_EQ(fs::file_size(dir / "big"), 12000u) << "refused before the file is created";
}

TEST(ArchiverSpace, DriveNumberAndLimits) {
    TArchiver a;
    EXPECT_EQ(a.SpaceForFile("c:\\x"), INT32_MAX) << "not checking";
    a.SetCheckSpaceBeforeExpand(true);
    int drive = -1;
    double freeBytes = 0;
    // Both variables are captured by reference: the handler records the drive number it is given
    // and returns whatever freeBytes holds at the time.
    a.SetFreeSpaceQuery([&](int d, const std::string&) {
        drive = d;
        return freeBytes;
    });
    // A drive number is the letter's place in the alphabet in either case, C being 3. It counts
    // only with the colon in second place; otherwise 0 stands for the current drive.
    const std::pair<const char*, int> drives[] = {{"c:\\x", 3}, {"A:\\x", 1}, {"Z:", 26}, {"x", 0}, {"\\x:", 0}};
    for (const auto& [path, d] : drives) {
        a.SpaceForFile(path);
        EXPECT_EQ(drive, d) << path;
    }
    // Fractions are cut off, so 1234.9 gives 1234, and amounts beyond the 32-bit range stop at
    // INT32_MAX instead of wrapping. The -1 for unknown passes through unchanged.
    const std::pair<double, int32_t> limits[] = {
        {1234.9, 1234}, {2147483646.0, 2147483646}, {2147483647.0, INT32_MAX}, {1e15, INT32_MAX}, {-1, -1}};
    for (const auto& [f, r] : limits) {
        freeBytes = f;
        // The file must not exist, since the size of an existing one would be added to the result.
        EXPECT_EQ(a.SpaceForFile("q:\\none"), r) << f;
    }
}

TEST(ArchiverSpace, RealFolderHasSomeSpace) {
    ScratchDir dir;
    TArchiver a;
    a.SetCheckSpaceBeforeExpand(true);
    // No query is set, so the real file system is asked. The folders in this path don't exist yet,
    // and the answer must still be above zero, as the check can come before they are made.
    EXPECT_GT(a.SpaceForFile(dir.Target() + "not\\yet\\there"), 0);
}

// ---- Folders ------------------------------------------------------------------------

TEST(ArchiverFolders, MakeDirectoryPathCreatesEveryLevel) {
    ScratchDir dir;
    TArchiver a;
    // A closing backslash is accepted and adds no empty level; the next call passes the same path
    // without it and must not fail on folders that exist.
    a.MakeDirectoryPath(dir.Target() + "a\\b\\c\\");
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    a.MakeDirectoryPath(dir.Target() + "a\\b\\c");  // exists: nothing to do
    a.MakeDirectoryPath("");
    a.MakeDirectoryPath("C:");
    a.MakeDirectoryPath("C:\\");
    // On this host "C:" is an ordinary file name, so a drive prefix handled as a folder would
    // leave one in the working directory.
    EXPECT_FALSE(fs::exists("C:"));
}

}  // namespace
}  // namespace pellmark
