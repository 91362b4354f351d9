// Reading sets: the stream across segment boundaries, the records and their
// errors, mounting with its questions, events, skipping, the archive streams
// handed to a reader, and that nothing is written beside the output.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/fs/files.h"
#include "engine/segment/segment.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;

// Three small archives with name lists that pick some of their members.
struct ThreeArchiveSet {
    // The stream is built in the order the reader takes it: set header, then one scan record for
    // each archive, then the archives numbered from 0. Between them the three cover a listed name
    // in another case than the member, a member that is not listed, and two named compression
    // types.
    RawStream stream;
    ThreeArchiveSet() {
        stream.SetHeader(3);
        stream.ScanNames("C:\\App\\*.*", {"a.txt", "SUB\\B.TXT"});
        stream.ScanNames("C:\\App\\doc\\", {"readme.txt"}, 16);
        stream.ScanNames("C:\\Other\\x.dat", {"c.bin"});
        stream.Archive(0, MakeArchive({{"a.txt", TextBytes("alpha")},
                                       {"skip.txt", TextBytes("not listed")},
                                       {"sub\\b.txt", TextBytes("beta")}}));
        stream.Archive(1, MakeArchive({{"readme.txt", TextBytes("read me")}}, coRLE));
        stream.Archive(2, MakeArchive({{"c.bin", RandomBytes(300, 3)}}, coLZH));
    }
};

// The drive of each template is gone and its folder sits below the output folder. "skip.txt" is
// missing because no name list picks it, and "x.dat" because it is the file part of a template and
// names no member.
const std::vector<std::string> kThreeArchiveTree = {"App/a.txt", "App/doc/readme.txt", "App/sub/b.txt",
                                                    "Other/c.bin"};

class SegmentReader : public ::testing::Test {
protected:
    // Declaration order matters: the three folders are made from scratch, so it has to be
    // constructed first. The questions object stands before the reader that is given its address,
    // and so outlives it on destruction.
    ScratchDir scratch;
    std::string segDir = scratch.Sub("set");
    std::string tmpDir = scratch.Sub("tmp");
    std::string outDir = scratch.Sub("out");
    ScriptedQuestions questions;
    TSegExpander reader;

    void SetUp() override {
        Prepare(reader, segDir, tmpDir, outDir);
        reader.SetQuestions(&questions);
    }
    std::string Seg(int n) { return SegmentFilePath(segDir, SegmentFileName("disk", "", static_cast<uint32_t>(n))); }
    // Nothing is written but the members: no file in the temp folder, beside
    // the segments or anywhere else in the scratch folder.
    void ExpectNoTempFiles() {
        // "set/disk.001" has exactly 12 characters, so this accepts segments with three-character
        // endings. A set of more than 999 segments or one in another folder would fail here, and
        // tests with such files must not call it.
        for (const auto& file : ListTree(scratch.Path()))
            EXPECT_TRUE(file.rfind("out/", 0) == 0 || (file.rfind("set/disk.", 0) == 0 && file.size() == 12)) << file;
    }
    // FAIL leaves just this helper, so the calling test runs on after a missing error. Exceptions
    // that are not ESegError pass through, which is why checksum errors are tested without this
    // helper.
    void ExpectError(const std::string& message) {
        try {
            reader.SegExpand();
            FAIL() << "no error, expected " << message;
        } catch (const ESegError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
};

TEST_F(SegmentReader, ExpandsListedMembersBelowTheirTemplates) {
    ThreeArchiveSet set;
    // Slices of 100 bytes make records and archives straddle several segments even in this basic
    // case.
    WriteEvenSegments(segDir, set.stream.Data, 100);
    reader.SegExpand();

    EXPECT_EQ(ListTree(outDir), kThreeArchiveTree);
    EXPECT_EQ(ReadText(outDir + "/App/sub/b.txt"), "beta");
    EXPECT_EQ(ReadFile(outDir + "/Other/c.bin"), RandomBytes(300, 3));
    // After a successful run the source property holds the templates read from the set, in the
    // order of its scan records.
    EXPECT_EQ(reader.SegSource(), (std::vector<std::string>{"C:\\App\\*.*", "C:\\App\\doc\\", "C:\\Other\\x.dat"}));
    ASSERT_EQ(reader.SegArcList().Count(), 3);
    const TSegArc& first = reader.SegArcList()[0];
    EXPECT_EQ(first.BaseDir, "C:\\App\\");
    EXPECT_EQ(first.Sequence, 0);
    // By now Files holds the paths the members were written to and no longer the names from the
    // list. The spelling comes from the archive, so "sub\b.txt" appears although the list says
    // "SUB\B.TXT".
    EXPECT_EQ(first.Files, (std::vector<std::string>{files::JoinPath(outDir, "\\App\\a.txt"),
                                                      files::JoinPath(outDir, "\\App\\sub\\b.txt")}));
    EXPECT_EQ(reader.SegArcList()[2].Sequence, 2);
    EXPECT_EQ(reader.TargetPath(), "");
    EXPECT_TRUE(reader.MakeDirectories());
    EXPECT_GT(questions.processed, 0);
    EXPECT_TRUE(questions.confirmMessages.empty());
    ExpectNoTempFiles();
}

// Every cut position of the stream into two segments, so a boundary falls
// inside the set header, each scan header, template and name list, each
// archive record and each archive.
TEST_F(SegmentReader, ReadsAcrossACutAtEveryPosition) {
    ThreeArchiveSet set;
    const Bytes& data = set.stream.Data;
    // The cut runs from 1 to one byte before the end, so both segments carry at least one byte of
    // the stream.
    for (size_t cut = 1; cut < data.size(); ++cut) {
        // Output left by the previous cut would satisfy the checks even if this pass wrote
        // nothing.
        std::filesystem::remove_all(outDir);
        for (const auto& p : ListTree(segDir)) std::filesystem::remove(segDir + "/" + p);
        WriteSegments(segDir, data, {cut});
        reader.SegExpand();
        ASSERT_EQ(ListTree(outDir), kThreeArchiveTree) << "cut at " << cut;
        ASSERT_EQ(ReadFile(outDir + "/Other/c.bin"), RandomBytes(300, 3)) << "cut at " << cut;
    }
    ExpectNoTempFiles();
}

// Hands out what a reader reads of each archive, in pieces of changing size
// with a seek ahead now and then; records what it was given.
class PiecewiseReader : public TSegArchiveReader {
public:
    // The default lets the reader go on until a read returns 0. A smaller limit is checked between
    // steps, so the last step may run past it.
    explicit PiecewiseReader(size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
    void ReadArchive(TSegArc& arc, const TSegArcHeader& header, Stream& data) override {
        sequences.push_back(arc.Sequence);
        sizes.push_back(data.Size());
        EXPECT_EQ(data.Size(), header.ArcSize);
        Bytes got;
        // The sizes sit on both sides of 8192 and go from a single byte to more than a whole
        // archive. SeenThroughPieces holds the same table, and the two must be changed together.
        static const int32_t pieces[] = {1, 25, 3, 8192, 5000, 100000, 7, 8191, 8193};
        for (size_t i = 0; got.size() < stopAfter_; ++i) {
            // Steps 3, 7, 11 and so on seek instead of reading. With nine sizes and a seek at each
            // fourth step, the pairing shifts from round to round, so each size gets its turn at
            // being read.
            if (i % 4 == 3) {
                const int64_t at = data.Position();
                const int64_t to = data.Seek(11, SeekOrigin::Current);
                // A seek past the end is expected to stop at the end. The next read then returns 0
                // and ends the loop.
                EXPECT_EQ(to, std::min<int64_t>(at + 11, data.Size()));
                got.insert(got.end(), static_cast<size_t>(to - at), 0xEE);  // marks what was skipped
                continue;
            }
            Bytes piece(static_cast<size_t>(pieces[i % std::size(pieces)]));
            const int32_t n = data.Read(piece.data(), static_cast<int32_t>(piece.size()));
            if (n == 0) break;
            got.insert(got.end(), piece.begin(), piece.begin() + n);
        }
        // Skipped bytes were added as filler, so the length collected equals the stream position
        // whether bytes were read or jumped over.
        EXPECT_EQ(data.Position(), static_cast<int64_t>(got.size()));
        received.push_back(std::move(got));
    }
    std::vector<uint16_t> sequences;
    std::vector<int64_t> sizes;
    std::vector<Bytes> received;

private:
    size_t stopAfter_;
};

// What the reader was given, with the skipped bytes marked as it marks them.
Bytes SeenThroughPieces(const Bytes& archive) {
    // This replays the steps of PiecewiseReader on the plain bytes and assumes that each read is
    // filled completely unless the archive ends. A read cut short at a segment boundary would
    // shift the later seeks and make the comparison fail.
    Bytes seen;
    static const int32_t pieces[] = {1, 25, 3, 8192, 5000, 100000, 7, 8191, 8193};
    for (size_t i = 0; seen.size() < archive.size(); ++i) {
        const size_t n = std::min(i % 4 == 3 ? size_t{11} : static_cast<size_t>(pieces[i % std::size(pieces)]),
                                  archive.size() - seen.size());
        if (i % 4 == 3)
            seen.insert(seen.end(), n, 0xEE);
        else
            seen.insert(seen.end(), archive.begin() + static_cast<std::ptrdiff_t>(seen.size()),
                        archive.begin() + static_cast<std::ptrdiff_t>(seen.size() + n));
    }
    return seen;
}

// Each archive comes to the reader as its own bytes and nothing else, read
// from the segments across every kind of cut; what a reader leaves unread is
// read through, so the next archive is found.
TEST_F(SegmentReader, AnArchiveReaderGetsExactlyEachArchiveAcrossTheSegments) {
    // The archives are plain noise and not valid archives: SegReadList hands their bytes to the
    // given reader, so nothing here tries to unpack them. Different seeds make a mix-up of two
    // archives visible.
    const Bytes first = RandomBytes(30000, 5), second = RandomBytes(700, 6), third = RandomBytes(20000, 7);
    RawStream s;
    s.SetHeader(3);
    for (const char* templ : {"C:\\A\\", "C:\\B\\", "C:\\C\\"}) s.ScanNames(templ, {"x"});
    s.Archive(0, first);
    s.Archive(1, second);
    s.Archive(2, third);
    for (size_t slice : {97, 8191, 8192, 8193, 16384}) {
        SCOPED_TRACE("segments of " + std::to_string(slice) + " bytes");
        // Larger slices make fewer segments, so files of the previous round would stay behind with
        // stale content.
        for (const auto& p : ListTree(segDir)) std::filesystem::remove(segDir + "/" + p);
        WriteEvenSegments(segDir, s.Data, slice);
        PiecewiseReader everything;
        TSegArcList list;
        reader.SegReadList(list, everything);
        EXPECT_EQ(everything.sequences, (std::vector<uint16_t>{0, 1, 2}));
        EXPECT_EQ(everything.sizes, (std::vector<int64_t>{30000, 700, 20000}));
        ASSERT_EQ(everything.received.size(), 3u);
        EXPECT_EQ(everything.received[0], SeenThroughPieces(first));
        EXPECT_EQ(everything.received[1], SeenThroughPieces(second));
        EXPECT_EQ(everything.received[2], SeenThroughPieces(third));

        // With a limit of 30 the reader takes 1, 25 and 3 bytes, which makes 29, then seeks 11
        // ahead and stops at 40. Most of each archive is left unread, and the third is still found
        // at its right start.
        PiecewiseReader aFewBytes(30);
        reader.SegReadList(list, aFewBytes);
        ASSERT_EQ(aFewBytes.received.size(), 3u);
        const Bytes seen = SeenThroughPieces(third);
        EXPECT_EQ(aFewBytes.received[2], Bytes(seen.begin(), seen.begin() + 40));
    }
    EXPECT_TRUE(ListTree(outDir).empty());
    ExpectNoTempFiles();
}

TEST_F(SegmentReader, AnArchiveStreamDoesNotMoveBack) {
    RawStream s;
    s.SetHeader(1);
    s.ScanNames("C:\\A\\", {"x"});
    s.Archive(0, RandomBytes(5000, 8));
    WriteEvenSegments(segDir, s.Data, 1000);
    struct SeeksBack : TSegArchiveReader {
        void ReadArchive(TSegArc&, const TSegArcHeader&, Stream& data) override {
            uint8_t bytes[100];
            EXPECT_EQ(data.Read(bytes, 100), 100);
            // A seek by 0 from the current place just asks for the position and must stay allowed.
            EXPECT_EQ(data.Seek(0, SeekOrigin::Current), 100);
            // Going from 100 back to 0 has to raise the error. It passes out of ReadArchive and
            // SegReadList to the test.
            data.SetPosition(0);
        }
    } seeksBack;
    TSegArcList list;
    try {
        reader.SegReadList(list, seeksBack);
        FAIL() << "a seek back went through";
    } catch (const ESegError& e) {
        // The message is the general one for a failed read, while Cause carries the particular
        // reason.
        EXPECT_STREQ(e.what(), segmsg::kStreamReadFailed);
        EXPECT_EQ(e.Cause(), "an archive of a set is read forward only");
    }
}

TEST_F(SegmentReader, EightByteSegmentsAndOneByteSlices) {
    ThreeArchiveSet set;
    // Empty segments at the start, in the middle and at the end.
    WriteSegments(segDir, set.stream.Data, {0, 30, 0, 0, 200, 0});
    reader.SegExpand();
    EXPECT_EQ(ListTree(outDir), kThreeArchiveTree);

    std::filesystem::remove_all(outDir);
    for (const auto& p : ListTree(segDir)) std::filesystem::remove(segDir + "/" + p);
    // One stream byte for each segment puts a mount between any two bytes, so the number of
    // segments equals the length of the stream.
    WriteEvenSegments(segDir, set.stream.Data, 1);
    std::vector<uint16_t> after;
    // The event belongs to leaving a segment for the next one. The last segment is not left that
    // way, which explains the count of one less than the segments written.
    reader.SetOnSegAfter([&](TSegMode mode, const std::string&, uint16_t n) {
        EXPECT_EQ(mode, smExpand);
        after.push_back(n);
    });
    reader.SegExpand();
    EXPECT_EQ(ListTree(outDir), kThreeArchiveTree);
    // Every segment but the last is reported once, in order.
    ASSERT_EQ(after.size(), set.stream.Data.size() - 1);
    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], i + 1);
}

TEST_F(SegmentReader, EmptySetExpandsNothing) {
    RawStream s;
    s.SetHeader(0);
    // With a count of 0 the reader is done after the set header; these bytes would otherwise be
    // taken for a scan record and fail on their identifier.
    s.Append(TextBytes("trailing bytes are never read"));
    WriteSegments(segDir, s.Data, {});
    reader.SegExpand();
    EXPECT_EQ(reader.SegArcList().Count(), 0);
    EXPECT_TRUE(reader.SegSource().empty());
    EXPECT_TRUE(ListTree(outDir).empty());
}

TEST_F(SegmentReader, NameRecords) {
    // A record of blanks names nothing; a zero byte ends a name; the last
    // record may be shorter than the width.
    Bytes text = TextBytes("readme.txt      ");
    text.insert(text.end(), 16, ' ');
    // The name takes five bytes, then a zero, then Z up to the width of 16. If the zero did not
    // end the name, the Z would show up in it.
    Bytes withZero = TextBytes("a.txt");
    withZero.push_back(0);
    withZero.resize(16, 'Z');
    text.insert(text.end(), withZero.begin(), withZero.end());
    // This record is 10 bytes of a width of 16, and its trailing blank has to be cut off.
    Bytes shortLast = TextBytes("sub\\b.txt ");
    text.insert(text.end(), shortLast.begin(), shortLast.end());

    RawStream s;
    s.SetHeader(2);
    s.Scan("C:\\App\\", 16, MakeArchive({{"list", text}, {"ignored", TextBytes("second member")}}), 0x42);
    // The second scan record carries no name list, so archive 1 has nothing to pick by and "n.txt"
    // must not be written.
    s.Scan("C:\\None\\", 16, {});
    s.Archive(0, MakeArchive({{"readme.txt", TextBytes("r")}, {"a.txt", TextBytes("a")}, {"sub\\b.txt", TextBytes("b")}}));
    s.Archive(1, MakeArchive({{"n.txt", TextBytes("n")}}));
    WriteSegments(segDir, s.Data, {});

    std::vector<std::string> seenNames;
    // The names are caught in this event because expansion later replaces them with the paths
    // written.
    reader.SetOnSegBeforeExpand([&](TSegArcList& list) {
        seenNames = list[0].Files;
        EXPECT_EQ(list[0].ScanInfo, 0x42);
        EXPECT_TRUE(list[1].Files.empty());
    });
    reader.SegExpand();
    // The blank record keeps its place as an empty entry, so positions in Files still match the
    // records of the list.
    EXPECT_EQ(seenNames, (std::vector<std::string>{"readme.txt", "", "a.txt", "sub\\b.txt"}));
    EXPECT_EQ(ListTree(outDir), (std::vector<std::string>{"App/a.txt", "App/readme.txt", "App/sub/b.txt"}));
    // Only the first member of a name list is written, to the list's own file.
    ExpectNoTempFiles();
}

TEST_F(SegmentReader, NameListArchiveWithoutMembersNamesNothing) {
    RawStream s;
    s.SetHeader(1);
    // This list is present but has no members, unlike the missing list in NameRecords. In both
    // cases no names means no members, not all of them.
    s.Scan("C:\\App\\", 8, MakeArchive({}));
    s.Archive(0, MakeArchive({{"a.txt", TextBytes("a")}}));
    WriteSegments(segDir, s.Data, {});
    reader.SegExpand();
    EXPECT_TRUE(reader.SegArcList()[0].Files.empty());
    EXPECT_TRUE(ListTree(outDir).empty());
    ExpectNoTempFiles();
}

TEST_F(SegmentReader, CheckFileSeesOnlyPayloadMembers) {
    ThreeArchiveSet set;
    WriteSegments(segDir, set.stream.Data, {50});
    std::vector<std::string> seen;
    int progress = 0;
    // This replaces the handler set up by the fixture, so it has to redirect the output itself:
    // the path comes in by reference, and dropping the first two characters removes "C:" before
    // joining.
    reader.SetOnCheckFile([&](std::string& path, TCProcessMode mode) {
        EXPECT_EQ(mode, pmExpand);
        seen.push_back(path);
        path = files::JoinPath(outDir, path.substr(2));
    });
    reader.SetOnShowProgress([&](int32_t&) { ++progress; });
    reader.SegExpand();
    // The order is that of the archives, then of the members within each. Neither "skip.txt" nor
    // the members of the name lists come past the handler.
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\App\\a.txt", "C:\\App\\sub\\b.txt", "C:\\App\\doc\\readme.txt",
                                              "C:\\Other\\c.bin"}));
    EXPECT_GT(progress, 0) << "the payload reports its progress to the application";
    // The application's handlers are back after the scan (not the scan's own
    // ones) and stay assigned: calling them reaches this test.
    ASSERT_TRUE(static_cast<bool>(reader.OnCheckFile()));
    ASSERT_TRUE(static_cast<bool>(reader.OnShowProgress()));
    std::string probe = "C:\\probe";
    reader.OnCheckFile()(probe, pmExpand);
    EXPECT_EQ(seen.back(), "C:\\probe");
    const int before = progress;
    int32_t pct = 50;
    reader.OnShowProgress()(pct);
    EXPECT_EQ(progress, before + 1);
}

TEST_F(SegmentReader, BeforeExpandMaySkipArchivesAndClearFiles) {
    ThreeArchiveSet set;
    WriteSegments(segDir, set.stream.Data, {120});
    reader.SetOnSegBeforeExpand([](TSegArcList& list) {
        ASSERT_EQ(list.Count(), 3);
        list.Delete(0);            // archive 0 is read through, not written
        // Deleting entry 0 moves the others down, so index 1 now stands for archive 2.
        list[1].Files.clear();     // archive 2 is expanded with nothing named
    });
    std::vector<uint16_t> expanded;
    reader.SetOnSegAfterArchive([&](const TSegArcHeader& h, const std::string& templ) {
        expanded.push_back(h.Sequence);
        EXPECT_EQ(h.ID, kArcId);
        EXPECT_GT(h.ArcSize, 0);
    });
    reader.SegExpand();
    // Archive 2 is reported although nothing was written from it: the event follows the entries
    // left in the list, not the files.
    EXPECT_EQ(expanded, (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(ListTree(outDir), (std::vector<std::string>{"App/doc/readme.txt"}));
    EXPECT_EQ(reader.SegSource(), (std::vector<std::string>{"C:\\App\\doc\\", "C:\\Other\\x.dat"}));
}

TEST_F(SegmentReader, BeforeExpandMayPutAnotherList) {
    ThreeArchiveSet set;
    WriteSegments(segDir, set.stream.Data, {});
    reader.SetOnSegBeforeExpand([](TSegArcList& list) {
        TSegArcList other;
        // Extract takes the entry out of the list, and the swap leaves it as the sole one. The
        // entries for archives 0 and 1 go away with the local list, and their records are read
        // through until sequence 2 comes up.
        other.Add(list.Extract(2));
        list.Swap(other);
    });
    reader.SegExpand();
    EXPECT_EQ(ListTree(outDir), (std::vector<std::string>{"Other/c.bin"}));
}

TEST_F(SegmentReader, ArchivesOutOfOrderRaiseSequenceError) {
    ThreeArchiveSet set;
    // The set header still counts three, so this extra archive has no scan record. It gives the
    // reader something to find after archive 2; without it the stream would end and a missing
    // segment would be asked for.
    set.stream.Archive(3, MakeArchive({{"d.txt", TextBytes("d")}}));  // a record behind archive 2
    WriteSegments(segDir, set.stream.Data, {});
    reader.SetOnSegBeforeExpand([](TSegArcList& list) {
        auto second = list.Extract(1);
        // After archive 2 the reader looks for sequence 1, which has already gone by. The next
        // record carries 3, and as the stream is read forward this can just be an error.
        list.Add(std::move(second));  // order 0, 2, 1
    });
    ExpectError("(TSegArchiver) Invalid Archive sequence number");
    // Archives 0 and 2 were written before the error.
    EXPECT_EQ(ListTree(outDir), (std::vector<std::string>{"App/a.txt", "App/sub/b.txt", "Other/c.bin"}));
    ExpectNoTempFiles();
}

TEST_F(SegmentReader, WrongRecordIdentifiers) {
    struct Case {
        const char* name;
        size_t offset;  // into the stream
        const char* message;
    };
    ThreeArchiveSet set;
    const Bytes good = set.stream.Data;
    // Offsets of the records in the stream.
    const size_t scan0 = kSetHeaderSize;
    size_t arc0 = 0;
    // Archive records follow the scan records, so the search takes the first place where the
    // identifier stands.
    for (size_t i = 0; i + 4 <= good.size(); ++i) {
        if (std::memcmp(&good[i], "SArc", 4) == 0) {
            arc0 = i;
            break;
        }
    }
    ASSERT_GT(arc0, 0u);
    const Case cases[] = {
        {"set header", 0, "(TSegArchiver) Invalid Segment Header ID"},
        {"scan header", scan0, "(TSegArchiver) Invalid Scan ID Header"},
        {"archive record", arc0, "(TSegArchiver) Invalid Archive ID Header"},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        // Offset 3 is the last letter of each identifier. Flipping 0x20 turns the r of "SHdr" from
        // 0x72 into 0x52, a capital R.
        bad[c.offset + 3] = static_cast<uint8_t>(bad[c.offset + 3] ^ 0x20);  // case matters
        WriteSegments(segDir, bad, {});
        SCOPED_TRACE(c.name);
        ExpectError(c.message);
        ExpectNoTempFiles();
    }
}

TEST_F(SegmentReader, RefusesOversizedTemplateAndRecordWidths) {
    struct Case {
        uint16_t templateLength;
        int32_t width;
        bool withList;
        const char* message;
    } cases[] = {
        {8192, 1, false, "(TSegArchiver) Template longer than 8191 bytes"},
        {65535, 1, false, "(TSegArchiver) Template longer than 8191 bytes"},
        {4, 0, true, "(TSegArchiver) Name record width outside 1 to 8191"},
        {4, 8192, true, "(TSegArchiver) Name record width outside 1 to 8191"},
        {4, -1, true, "(TSegArchiver) Name record width outside 1 to 8191"},
    };
    for (const auto& c : cases) {
        RawStream s;
        s.SetHeader(1);
        ScanHeader h;
        h.TemplateLength = c.templateLength;
        h.RecordWidth = c.width;
        const Bytes list = MakeArchive({{"l", TextBytes("x")}});
        // A size of 0 tells the reader that no list follows, which keeps the template cases apart
        // from the width cases.
        h.NameListSize = c.withList ? static_cast<int32_t>(list.size()) : 0;
        s.Append(EncodeScanHeader(h));
        s.Append(Bytes(c.templateLength, 'a'));
        if (c.withList) s.Append(list);
        WriteSegments(segDir, s.Data, {});
        SCOPED_TRACE(c.message);
        ExpectError(c.message);
    }
    // The limits themselves are accepted: an 8191-byte template, width 8191.
    RawStream s;
    s.SetHeader(1);
    // "C:\" is 3 characters, and with 8188 more the template is exactly 8191 long.
    const std::string longTemplate = "C:\\" + std::string(8188, 'd');
    s.ScanNames(longTemplate, {"a.txt"}, 8191);
    // The archive holds "b.txt" while the list names "a.txt", so nothing is written and no folder
    // with this very long name has to be created.
    s.Archive(0, MakeArchive({{"b.txt", TextBytes("b")}}));
    WriteSegments(segDir, s.Data, {});
    reader.SegExpand();
    EXPECT_EQ(reader.SegSource(), std::vector<std::string>{longTemplate});
}

TEST_F(SegmentReader, RefusesUnsafeTemplatesAndNames) {
    {
        RawStream s;
        s.SetHeader(1);
        // The archive and its list are in order, so the template alone causes the error, and the
        // message quotes it.
        s.ScanNames("C:\\..\\..\\evil\\", {"a.txt"});
        s.Archive(0, MakeArchive({{"a.txt", TextBytes("a")}}));
        WriteSegments(segDir, s.Data, {});
        ExpectError("(TSegArchiver) Unsafe template path: C:\\..\\..\\evil\\");
    }
    {
        RawStream s;
        s.SetHeader(1);
        // Here the template is fine and the listed name starts at the root. The list is refused
        // although the archive has no such member.
        s.ScanNames("C:\\App\\", {"\\evil.txt"});
        s.Archive(0, MakeArchive({{"a.txt", TextBytes("a")}}));
        WriteSegments(segDir, s.Data, {});
        ExpectError("(TSegArchiver) Unsafe member name: \\evil.txt");
    }
    EXPECT_TRUE(ListTree(outDir).empty());
    ExpectNoTempFiles();
}

TEST_F(SegmentReader, SkipsArchivesNotWanted) {
    // Records 0, 1, 2 in the stream; only 0 and 2 wanted.
    ThreeArchiveSet set;
    WriteSegments(segDir, set.stream.Data, {});
    // The bytes of archive 1 still lie between the wanted ones and have to be read past before
    // record 2 can be found.
    reader.SetOnSegBeforeExpand([](TSegArcList& list) { list.Delete(1); });
    reader.SegExpand();
    EXPECT_EQ(ListTree(outDir), (std::vector<std::string>{"App/a.txt", "App/sub/b.txt", "Other/c.bin"}));
}

TEST_F(SegmentReader, ArchiveErrorsPropagateAndRemoveTempFiles) {
    RawStream s;
    s.SetHeader(1);
    s.ScanNames("C:\\App\\", {"a.txt"});
    Bytes archive = MakeArchive({{"a.txt", TextBytes("hello hello hello")}}, coRLE);
    archive.back() ^= 0x01;  // a data byte: checksum mismatch
    s.Archive(0, archive);
    WriteSegments(segDir, s.Data, {});
    try {
        // The checksum error has to reach the caller as its own type, not turned into an
        // ESegError.
        reader.SegExpand();
        FAIL();
    } catch (const EBadChecksum&) {
    }
    ExpectNoTempFiles();
}

TEST_F(SegmentReader, NameListErrorsRemoveTempFiles) {
    RawStream s;
    s.SetHeader(1);
    Bytes list = MakeArchive({{"l", TextBytes("a.txt")}}, coRLE);
    list.back() ^= 0x01;
    // The width of 5 fits "a.txt" exactly. No archive record follows, as the scan has to fail on
    // the damaged list before one is needed.
    s.Scan("C:\\App\\", 5, list);
    WriteSegments(segDir, s.Data, {});
    EXPECT_THROW(reader.SegExpand(), EBadChecksum);
    ExpectNoTempFiles();
    // The application's handler (placing members below outDir) is restored
    // after a failed scan too, not left as the scan's own.
    ASSERT_TRUE(static_cast<bool>(reader.OnCheckFile()));
    std::string path = "C:\\App\\a.txt";
    // Calling the handler shows which one is in place: the application's moves the path below the
    // output folder.
    reader.OnCheckFile()(path, pmExpand);
    EXPECT_EQ(path, files::JoinPath(outDir, "\\App\\a.txt"));
}

TEST_F(SegmentReader, NegativeSizesAreRefused) {
    {
        RawStream s;
        s.SetHeader(1);
        ScanHeader h;
        h.RecordWidth = 4;
        // No list bytes follow the header, so the size has to be refused before anything is read
        // for it.
        h.NameListSize = -5;
        s.Append(EncodeScanHeader(h));
        WriteSegments(segDir, s.Data, {});
        ExpectError("(TSegArchiver) Negative name list size");
    }
    {
        RawStream s;
        s.SetHeader(1);
        s.ScanNames("C:\\A\\", {"a"});
        // The header stands at the very end of the stream. Were the size not checked first, there
        // would be nothing left to read.
        s.Append(EncodeArcHeader(0, -1));
        WriteSegments(segDir, s.Data, {});
        ExpectError("(TSegArchiver) Negative archive size");
    }
}

TEST_F(SegmentReader, ProgressOfTheArchiveCopy) {
    // A stored member of noise: the archive is a little above 300000 bytes.
    const Bytes payload = RandomBytes(300000, 9);
    RawStream s;
    s.SetHeader(1);
    s.ScanNames("C:\\Big\\", {"big.bin"});
    const Bytes archive = MakeArchive({{"big.bin", payload}}, coNone);
    s.Archive(0, archive);
    WriteEvenSegments(segDir, s.Data, 100000);
    std::vector<int32_t> seen;
    reader.SetOnSegShowProgress([&](int32_t p) { seen.push_back(p); });
    reader.SegExpand();
    const int64_t total = static_cast<int64_t>(archive.size());
    // One report is expected for each piece of up to 8192 bytes, rounded up: 300000 bytes would
    // give 37. The cuts at 100000 add no reports of their own.
    ASSERT_EQ(seen.size(), static_cast<size_t>((total + 8191) / 8192));
    // With a total just above 300000 this is 8192 / 3000, so the first report is 2.
    EXPECT_EQ(seen.front(), 8192 / (total / 100));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(ReadFile(outDir + "/Big/big.bin"), payload);
}

// ---- Mounting and the questions ---------------------------------------------------

TEST_F(SegmentReader, MissingSegmentAskedThenFound) {
    ThreeArchiveSet set;
    const auto paths = WriteSegments(segDir, set.stream.Data, {60});
    // The bytes are kept before the file is deleted, so the answer to the question can put the
    // same segment back.
    const Bytes second = ReadFile(paths[1]);
    std::filesystem::remove(paths[1]);

    std::vector<std::string> events;
    reader.SetOnSegBefore([&](TSegMode, const std::string& name, uint16_t n) {
        events.push_back("before " + name + " " + std::to_string(n));
    });
    reader.SetOnSegAfter([&](TSegMode, const std::string& name, uint16_t n) {
        events.push_back("after " + name + " " + std::to_string(n));
    });
    questions.onConfirm = [&](const std::string&) {
        WriteFile(paths[1], second);  // the user puts the disk in
        return true;
    };
    reader.SegExpand();
    EXPECT_EQ(questions.confirmMessages, std::vector<std::string>{MissingMessage("disk.002")});
    // The second segment gets two before events, one for each attempt to open it. It gets no after
    // event because it is the last one and is not left for another.
    EXPECT_EQ(events, (std::vector<std::string>{"before disk.001 1", "after disk.001 1", "before disk.002 2",
                                                "before disk.002 2"}));
    EXPECT_EQ(ListTree(outDir), kThreeArchiveTree);
}

TEST_F(SegmentReader, MissingSegmentFoundInAnotherFolder) {
    ThreeArchiveSet set;
    const auto paths = WriteSegments(segDir, set.stream.Data, {60});
    const std::string other = scratch.Sub("other");
    std::filesystem::rename(paths[1], other + "/disk.002");
    // The answer names the folder that holds the segment.
    questions.onConfirm = [&](const std::string&) {
        // The folder changes while the reader is waiting for the answer, so the path has to be
        // built anew for the next attempt and not reused.
        reader.SetSegDir(other);
        return true;
    };
    reader.SegExpand();
    EXPECT_EQ(questions.confirmMessages.size(), 1u);
    EXPECT_EQ(reader.SegPath(), SegmentFilePath(other, "disk.002"));
    EXPECT_EQ(ListTree(outDir), kThreeArchiveTree);
}

TEST_F(SegmentReader, MissingSegmentCancelled) {
    ThreeArchiveSet set;
    // Two slices and the rest make three segments; the middle one is removed, so the question
    // comes up during the run.
    const auto paths = WriteSegments(segDir, set.stream.Data, {60, 60});
    std::filesystem::remove(paths[1]);
    questions.onConfirm = [](const std::string&) { return false; };
    ExpectError("(TSegArchiver) Operation aborted by user");
    EXPECT_TRUE(reader.Aborted());
    EXPECT_EQ(questions.confirmMessages, std::vector<std::string>{MissingMessage("disk.002")});
    ExpectNoTempFiles();
    // A later expansion starts afresh.
    questions.onConfirm = nullptr;
    // The whole set is written again, which brings back the removed segment. The same reader must
    // then succeed and clear its aborted state.
    WriteSegments(segDir, set.stream.Data, {60, 60});
    reader.SegExpand();
    EXPECT_FALSE(reader.Aborted());
}

TEST_F(SegmentReader, NoQuestionsObjectMeansCancel) {
    ThreeArchiveSet set;
    const auto paths = WriteSegments(segDir, set.stream.Data, {60});
    std::filesystem::remove(paths[1]);
    reader.SetQuestions(nullptr);
    // With nobody to ask, a missing segment ends the run like a cancelled question.
    ExpectError("(TSegArchiver) Operation aborted by user");
}

TEST_F(SegmentReader, WrongSegmentNumberAskedNotRaised) {
    ThreeArchiveSet set;
    const auto paths = WriteSegments(segDir, set.stream.Data, {60});
    const Bytes second = ReadFile(paths[1]);
    Bytes wrong = second;
    // The number starts at byte 6 with its low byte, behind the identifier and two other bytes.
    wrong[6] = 3;  // carries segment number 3 where 2 is wanted
    WriteFile(paths[1], wrong);
    int asked = 0;
    questions.onConfirm = [&](const std::string&) {
        // The first answer leaves the wrong file in place, so the reader has to check again and
        // ask a second time before it goes on.
        if (++asked == 2) WriteFile(paths[1], second);
        return true;
    };
    reader.SegExpand();
    EXPECT_EQ(questions.confirmMessages,
              (std::vector<std::string>{kWrongSegmentMessage, kWrongSegmentMessage}));
    EXPECT_EQ(ListTree(outDir), kThreeArchiveTree);
}

TEST_F(SegmentReader, UnreadableSegmentHeaders) {
    ThreeArchiveSet set;
    struct Case {
        const char* name;
        Bytes segment2;
    } cases[] = {
        {"short", TextBytes("SSeg")},
        {"empty", {}},
        {"not SSeg", {'S', 'S', 'E', 'G', 0, 0, 2, 0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        const auto paths = WriteSegments(segDir, set.stream.Data, {60});
        WriteFile(paths[1], c.segment2);
        SCOPED_TRACE(c.name);
        ExpectError("(TSegArchiver) Stream open failed");
        EXPECT_TRUE(questions.confirmMessages.empty());
        ExpectNoTempFiles();
    }
}

TEST_F(SegmentReader, StreamEndingEarlyAsksForTheNextSegment) {
    ThreeArchiveSet set;
    // The last archive loses 10 bytes. The reader cannot tell this from a set whose next segment
    // is missing, so it asks for "disk.002", and the unanswered question counts as a cancel.
    Bytes cut(set.stream.Data.begin(), set.stream.Data.end() - 10);
    WriteSegments(segDir, cut, {});
    ExpectError("(TSegArchiver) Operation aborted by user");
    EXPECT_EQ(questions.confirmMessages, std::vector<std::string>{MissingMessage("disk.002")});
    ExpectNoTempFiles();
}

TEST_F(SegmentReader, PopUpAsksBeforeEveryMount) {
    ThreeArchiveSet set;
    const std::string otherDir = scratch.Sub("Disk Two");
    const auto paths = WriteSegments(segDir, set.stream.Data, {60});
    std::filesystem::rename(paths[1], otherDir + "/disk.002");
    reader.SetSegPopUp(true);
    int calls = 0;
    // The folder goes in as the suggestion and comes out as the answer. Call 1 leaves it alone for
    // segment 1, call 2 empties it, and call 3 names the other folder for segment 2.
    questions.onAsk = [&](const std::string& caption, const std::string&, std::string& folder) {
        ++calls;
        if (calls == 2) {
            folder = "";  // an empty answer is asked again
        } else if (calls == 3) {
            folder = otherDir;  // kept as typed
        }
        return true;
    };
    std::vector<std::string> beforeNames;
    reader.SetOnSegBefore([&](TSegMode, const std::string& name, uint16_t) { beforeNames.push_back(name); });
    reader.SegExpand();
    EXPECT_EQ(questions.askCaptions, (std::vector<std::string>{"Mount Segment #1", "Mount Segment #2",
                                                                "Mount Segment #2"}));
    EXPECT_EQ(questions.askPrompts, (std::vector<std::string>(3, "Directory Path:")));
    // The third suggestion is still the old folder, so the empty answer was not stored.
    EXPECT_EQ(questions.askInitial, (std::vector<std::string>{segDir, segDir, segDir}));
    EXPECT_EQ(reader.SegDir(), otherDir);
    // Three questions but two repaints: the count follows the mounts and not the number of times
    // the user was asked.
    EXPECT_EQ(questions.repainted, 2);
    EXPECT_EQ(beforeNames, (std::vector<std::string>{"disk.001", "disk.002"}));
    EXPECT_EQ(ListTree(outDir), kThreeArchiveTree);
}

TEST_F(SegmentReader, PopUpCancelled) {
    ThreeArchiveSet set;
    WriteSegments(segDir, set.stream.Data, {});
    reader.SetSegPopUp(true);
    bool beforeCalled = false;
    reader.SetOnSegBefore([&](TSegMode, const std::string&, uint16_t) { beforeCalled = true; });
    // No answer is scripted, so the first question ends the run. The before event must stay
    // silent, since it comes after the folder is settled.
    ExpectError("(TSegArchiver) Operation aborted by user");
    EXPECT_TRUE(reader.Aborted());
    EXPECT_FALSE(beforeCalled);
    EXPECT_EQ(questions.repainted, 1);
}

TEST_F(SegmentReader, HandlersMayAbort) {
    ThreeArchiveSet set;
    // Two segments are needed, because with a single one the after event would not fire and its
    // case could not abort.
    WriteSegments(segDir, set.stream.Data, {80});
    struct Case {
        const char* name;
        std::function<void(TSegExpander&)> install;
        std::vector<std::string> tree;  // what was written before the stop
    } cases[] = {
        {"OnSegBefore",
         [](TSegExpander& r) { r.SetOnSegBefore([&r](TSegMode, const std::string&, uint16_t) { r.Abort(); }); },
         {}},
        {"OnSegAfter",
         [](TSegExpander& r) { r.SetOnSegAfter([&r](TSegMode, const std::string&, uint16_t) { r.Abort(); }); },
         {}},
        {"OnSegBeforeExpand", [](TSegExpander& r) { r.SetOnSegBeforeExpand([&r](TSegArcList&) { r.Abort(); }); },
         {}},
        {"OnSegAfterArchive",
         [](TSegExpander& r) {
             r.SetOnSegAfterArchive([&r](const TSegArcHeader&, const std::string&) { r.Abort(); });
         },
         {"App/a.txt", "App/sub/b.txt"}},
    };
    for (const auto& c : cases) {
        // Handlers stay assigned to a reader, so each case takes a new one to keep the earlier
        // handler from aborting first.
        TSegExpander fresh;
        Prepare(fresh, segDir, tmpDir, outDir);
        std::filesystem::remove_all(outDir);
        c.install(fresh);
        // The source property is replaced by a successful run alone; an aborted one has to leave
        // this value standing.
        fresh.SetSegSource({"kept"});
        SCOPED_TRACE(c.name);
        try {
            fresh.SegExpand();
            ADD_FAILURE() << "no abort";
        } catch (const ESegError& e) {
            EXPECT_STREQ(e.what(), "(TSegArchiver) Operation aborted by user");
        }
        EXPECT_TRUE(fresh.Aborted());
        EXPECT_EQ(fresh.SegSource(), std::vector<std::string>{"kept"});
        EXPECT_EQ(ListTree(outDir), c.tree);
        ExpectNoTempFiles();
    }
}

TEST_F(SegmentReader, ExtensionNamesEverySegmentAlike) {
    ThreeArchiveSet set;
    const std::string d1 = scratch.Sub("d1"), d2 = scratch.Sub("d2");
    const auto paths = WriteSegments(d1, set.stream.Data, {70});
    // Both segments must be called "disk.bin", which one folder cannot hold twice. They are
    // therefore written under numbered names first and then moved to a folder each.
    std::filesystem::rename(paths[0], d1 + "/disk.bin");
    std::filesystem::rename(paths[1], d2 + "/disk.bin");
    reader.SetSegExt("bin");
    reader.SetSegDir(d1);
    reader.SetSegPopUp(true);
    int calls = 0;
    questions.onAsk = [&](const std::string&, const std::string&, std::string& folder) {
        // The file name is the same for both mounts, so the folder answered is what leads from the
        // first segment to the second.
        folder = ++calls == 1 ? d1 : d2;
        return true;
    };
    reader.SegExpand();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ListTree(outDir), kThreeArchiveTree);
}

}  // namespace
}  // namespace pellmark
