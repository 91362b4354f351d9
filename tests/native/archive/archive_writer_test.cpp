/*
 * Checks the archive writer against the reader and against the byte layout. Members go into a
 * TArchiveWriter, are written to a memory stream, and the bytes are then expanded or listed by a
 * TArchiver or picked apart at fixed offsets. Samples() feeds the round trip, and its order
 * matters because some results are looked up by index. Where Written() is consulted, the archive
 * has been written first. The remaining tests cover repeatable output, the date and attributes
 * taken from a file, and the names and methods that are refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/archive/archive_writer.h"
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

// Reads four bytes, low byte first. Each is widened to unsigned before the shift, as a byte of
// 0x80 or more moved up 24 bits would not fit an int. There is no bounds check, so callers make
// sure the archive is long enough.
uint32_t Get32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Appends whole 56-byte lines until there are at least n bytes, then cuts: for 3000 it builds 54
// lines, 3024 bytes, and drops the last 24.
Bytes Repetitive(size_t n) {
    Bytes out;
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789\r\n";
    while (out.size() < n) out.insert(out.end(), line.begin(), line.end());
    out.resize(n);
    return out;
}

struct Sample {
    const char* name;
    Bytes data;
};

// The round-trip test uses index 2 as the text and 3 as the random data. The empty sample stands
// first because the writer moves empty members to the front; placed later, it would shift those
// indexes.
std::vector<Sample> Samples() {
    Bytes runs;
    // Run lengths cycle from 1 to 7: one 0, two 1s, up to seven 6s, then one 7. Values wrap after
    // 255.
    for (int i = 0; i < 300; ++i) runs.insert(runs.end(), static_cast<size_t>(i % 7 + 1), static_cast<uint8_t>(i));
    runs.insert(runs.end(), 5000, 0x94);  // the run-length marker itself
    return {{"empty", {}},
            {"one", TextBytes("x")},
            {"text", Repetitive(70000)},
            {"random", RandomBytes(9000, 7)},
            {"runs", runs},
            {"exact8k", Repetitive(8192)}};
}

Bytes WriteArchive(TArchiveWriter& w) {
    MemoryStream out;
    w.Write(out);
    return out.Data();
}

// Every method, with and without a key: what goes in comes out, and the
// members that cannot shrink are stored.
TEST(ArchiveWriter, RoundTripsEveryMethodWithAndWithoutKey) {
    for (TCompressionMethod method : {coNone, coRLE, coLZH, coLZH5}) {
        for (int32_t key : {0, 0x5A17C3E1, -77}) {
            SCOPED_TRACE("method " + std::to_string(method) + " key " + std::to_string(key));
            TArchiveWriter w;
            w.SetMethod(method);
            w.SetKey(key);
            for (const auto& s : Samples()) w.AddMember(std::string("dir\\") + s.name, s.data, kDate, 0x20);
            const Bytes arc = WriteArchive(w);

            ASSERT_EQ(w.Written().size(), Samples().size());
            for (const auto& m : w.Written()) {
                // A member either keeps the method asked for or falls back to stored; it must not
                // end up with some third method.
                if (m.Method != method) {
                    EXPECT_EQ(m.Method, coNone) << m.Name;
                }
                if (method == coNone) {
                    EXPECT_EQ(m.CompressedSize, m.ExpandedSize);
                }
                EXPECT_LE(m.CompressedSize, m.ExpandedSize) << m.Name;
            }
            // Run-length coding is left out here: no byte in the sample sentence is followed by
            // its equal, so it has nothing to shorten in the text.
            if (method == coLZH || method == coLZH5) {
                EXPECT_EQ(w.Written()[2].Method, method) << "text shrinks";
                EXPECT_LT(w.Written()[2].CompressedSize, 70000 / 2);
                EXPECT_EQ(w.Written()[3].Method, coNone) << "random data is stored";
            }

            ScratchDir dir;
            TArchiver a;
            a.SetTargetPath(dir.Target());
            a.SetMakeDirectories(true);
            a.SetKey(key);
            MemoryStream in(arc);
            // The first name is in capitals on purpose: lookup ignores case, while the path that
            // comes back uses the spelling stored in the archive.
            std::vector<std::string> list = {"DIR\\EMPTY", "dir\\one", "dir\\text", "dir\\random",
                                             "dir\\runs", "dir\\exact8k"};
            ASSERT_NO_THROW(a.ExpandArchiveStream(in, &list));
            std::vector<std::string> written;
            for (const auto& s : Samples()) written.push_back(dir.Target() + "dir\\" + s.name);
            EXPECT_EQ(list, written) << "the names asked for become the paths written";
            for (const auto& s : Samples()) EXPECT_EQ(ReadFile(dir / "dir" / s.name), s.data) << s.name;

            // A keyed archive must not expand without its key. A second stream over the same bytes
            // is used because the first has already been read.
            if (key != 0) {
                TArchiver noKey;
                ScratchDir other;
                noKey.SetTargetPath(other.Target());
                noKey.SetMakeDirectories(true);
                MemoryStream again(arc);
                EXPECT_THROW(noKey.ExpandArchiveStream(again, nullptr), EInvalidKey);
            }
        }
    }
}

TEST(ArchiveWriter, HeaderFieldsFollowTheFormat) {
    struct Case {
        int32_t key;
        uint32_t archiveLock, memberLock;
    } cases[] = {{0, 0, 0}, {1234, 2, 2}, {-5, 2, 2}};  // any non-zero key locks both
    for (const auto& c : cases) {
        TArchiveWriter w;
        w.SetMethod(coRLE);
        w.SetKey(c.key);
        const Bytes d1 = TextBytes("hello"), d2 = Repetitive(3000);
        w.AddMember("a.txt", d1, 0x11112222, 0x21);
        w.AddMember("b\\c.txt", d2, kDate, 0x20, coLZH);
        const Bytes arc = WriteArchive(w);
        SCOPED_TRACE(c.key);
        // The least possible size: the 21-byte header, then 25 fixed bytes plus the name for each
        // member, coded data not counted. Stopping here keeps the fixed offsets below from reading
        // past the end.
        ASSERT_GE(arc.size(), 21u + 25 + 5 + 25 + 7);
        // The id in the header names the writer's default method, RLE, although the second member
        // is coded with LZH; each member has its own method byte at offset 16.
        EXPECT_EQ(0, std::memcmp(arc.data(), "HVRZ\x1aRLE", 8));
        EXPECT_EQ(Get32(arc, 8), 5u + 3000u) << "TotalSize";
        EXPECT_EQ(arc[12], 1) << "ArchiveType";
        EXPECT_EQ(Get32(arc, 13), 0u) << "reserved";
        EXPECT_EQ(Get32(arc, 17), c.archiveLock);
        // First member.
        const size_t m = 21;
        EXPECT_EQ(arc[m] | arc[m + 1] << 8, 5);
        EXPECT_EQ(Get32(arc, m + 2), 0x11112222u);
        EXPECT_EQ(arc[m + 6] | arc[m + 7] << 8, 0x21);
        EXPECT_EQ(Get32(arc, m + 8), 5u);
        EXPECT_EQ(arc[m + 16], w.Written()[0].Method);
        // The stored checksum is the byte sum of the expanded data plus the key, modulo 2^32.
        // "hello" sums to 532, so key 1234 gives 1766 and key -5 gives 527.
        EXPECT_EQ(Get32(arc, m + 17), ByteSum(d1) + static_cast<uint32_t>(c.key));
        EXPECT_EQ(Get32(arc, m + 21), c.memberLock);
        EXPECT_EQ(std::string(arc.begin() + m + 25, arc.begin() + m + 30), "a.txt");
        // Offset 12 of a member holds its coded size, which can differ from the expanded one, so
        // the next header is found through it. With "hello" stored as 5 bytes, m2 is 21 + 25 + 5 +
        // 5 = 56.
        const size_t m2 = m + 25 + 5 + Get32(arc, m + 12);
        EXPECT_EQ(arc[m2 + 16], coLZH);
        EXPECT_EQ(Get32(arc, m2 + 17), ByteSum(d2) + static_cast<uint32_t>(c.key));
        EXPECT_EQ(arc.size(), m2 + 25 + 7 + Get32(arc, m2 + 12)) << "nothing after the last member";

        TArchiveList list;
        TArchiver a;
        MemoryStream s(arc);
        a.ListArchiveStream(s, list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].Info.HeaderOffset, static_cast<int32_t>(m2));
        EXPECT_EQ(list[1].Info.Locked, c.key != 0);
    }
}

TEST(ArchiveWriter, SameInputsGiveTheSameBytes) {
    ScratchDir dir;
    WriteFile(dir / "f1", Repetitive(5000));
    WriteFile(dir / "f2", RandomBytes(100, 3));
    auto build = [&](int32_t date) {
        TArchiveWriter w;
        w.SetKey(99);
        // With date and attributes fixed, only names and contents of the files can reach the
        // archive.
        w.SetFixedDate(date);
        w.SetFixedAttributes(0x20);
        w.AddFile((dir / "f1").string(), "f1");
        w.AddFile((dir / "f2").string(), "sub\\f2", coRLE);
        return WriteArchive(w);
    };
    const Bytes first = build(kDate);
    // Moves the file's time by more than two days; the bytes would differ if the writer still took
    // the date from disk.
    fs::last_write_time(dir / "f1", fs::last_write_time(dir / "f1") - std::chrono::hours(50));
    EXPECT_EQ(build(kDate), first);
    EXPECT_NE(build(kDate + 1), first);
}

TEST(ArchiveWriter, AddFileTakesDateAndAttributesFromTheFile) {
    ScratchDir dir;
    WriteFile(dir / "ro", TextBytes("read only"));
    // Without a write bit the file must be recorded as read-only, in addition to the archive
    // attribute.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::group_read);
    int32_t date = 0;
    ASSERT_TRUE(files::FileDosDateTime((dir / "ro").string(), date));
    TArchiveWriter w;
    w.SetMethod(coNone);
    w.AddFile((dir / "ro").string(), "ro");
    MemoryStream s(WriteArchive(w));
    TArchiveList list;
    TArchiver a;
    a.ListArchiveStream(s, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Info.FileDate, date);
    EXPECT_EQ(list[0].Info.Attributes, faArchive | faReadOnly);

    // Expanded again elsewhere, the copy carries the same time, to the two
    // seconds a DOS time can tell.
    ScratchDir out;
    a.SetTargetPath(out.Target());
    // The listing has already read through this stream, so it goes back to the start.
    s.SetPosition(0);
    a.ExpandArchiveStream(s, nullptr);
    const auto diff = fs::last_write_time(dir / "ro") - fs::last_write_time(out / "ro");
    // A DOS time drops the odd second, so the copy is never newer: 12:34:57 comes back as
    // 12:34:56, a difference of one.
    EXPECT_GE(diff, std::chrono::seconds(0));
    EXPECT_LT(diff, std::chrono::seconds(2));
}

TEST(ArchiveWriter, RefusesWhatTheReaderWouldRefuse) {
    TArchiveWriter w;
    // The last name goes down one folder and up two, so it ends outside the target although it
    // does not start with "..".
    for (const char* bad : {"", "..\\x", "C:\\x", "a\\..\\..\\x"})
        EXPECT_THROW(w.AddMember(bad, TextBytes("x"), 0, 0), EUnsafeMemberName) << bad;
    EXPECT_THROW(w.AddMember("x", TextBytes("x"), 0, 0, coCustom), Exception);
    EXPECT_THROW(w.SetMethod(coCustom), Exception);
    // A signed 16-bit name length stops at 32767, so 40000 characters cannot be recorded.
    EXPECT_THROW(w.AddMember(std::string(40000, 'n'), TextBytes("x"), 0, 0), Exception);
    EXPECT_THROW(w.AddFile("/nonexistent/pellmark/file", "x"), EFOpenError);
}

// No method is set, so the id also shows the default, LH5.
TEST(ArchiveWriter, EmptyArchiveIsAHeaderOnly) {
    TArchiveWriter w;
    const Bytes arc = WriteArchive(w);
    ASSERT_EQ(arc.size(), 21u);
    EXPECT_EQ(0, std::memcmp(arc.data(), "HVRZ\x1aLH5", 8));
    EXPECT_EQ(Get32(arc, 8), 0u);
}

}  // namespace
}  // namespace pellmark
