// Building sets and reading them back: every method, segment sizes and
// names, reproducible output, leftovers of earlier builds.
#include <gtest/gtest.h>

#include "engine/fs/files.h"
#include "engine/segment/segment.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;

// The tests go round in full: MakePayload writes source files, BuildSet packs them into an archive
// and cuts it into segments, ExpandInto reads the set back, and ExpectPayloadExpanded compares the
// result with the sources byte for byte.
class SetWriter : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string srcDir = scratch.Sub("src");
    std::string setDir = scratch.Sub("set");
    std::string tmpDir = scratch.Sub("tmp");
    std::string outDir = scratch.Sub("out");

    // A small payload: text, noise, an empty file, a nested folder.
    std::vector<SetMemberInput> MakePayload(size_t noiseSize = 70000) {
        // The files behave differently under compression: one long run, noise that hardly shrinks,
        // nothing at all, and lines that repeat every 97. The noise size therefore sets a lower
        // bound for the size of the set, which the tests use to force a number of segments.
        WriteText(srcDir + "/readme.txt", std::string(5000, 'r') + "\r\nend\r\n");
        WriteFile(srcDir + "/bin/tool.exe", RandomBytes(noiseSize, 1));
        WriteFile(srcDir + "/empty.dat", {});
        std::string text;
        for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 97) + "\r\n";
        WriteText(srcDir + "/doc/deep/notes.txt", text);
        // Each entry pairs the path on disk with the name stored in the archive, which uses
        // backslashes.
        return {{srcDir + "/readme.txt", "readme.txt"},
                {srcDir + "/bin/tool.exe", "bin\\tool.exe"},
                {srcDir + "/empty.dat", "empty.dat"},
                {srcDir + "/doc/deep/notes.txt", "doc\\deep\\notes.txt"}};
    }

    std::vector<std::string> BuildSet(const std::vector<SetMemberInput>& members, TCompressionMethod method,
                                      SegmentSetWriter& writer, const std::string& templ = "C:\\Payload\\*.*") {
        const std::string archive = scratch.At("payload.arc");
        BuildArchive(members, archive, method, 0, 0x2C210000);
        SetArchiveInput in;
        in.Template = templ;
        in.ArchivePath = archive;
        // The name list is taken from the stored names, so each member is listed and must come out
        // again.
        for (const auto& m : members) in.Names.push_back(m.StoredName);
        return writer.Write({in});
    }

    // Handlers that a test needs during the expansion have to be set on the reader before this
    // call, as it runs the whole expansion.
    void ExpandInto(TSegExpander& reader) {
        Prepare(reader, setDir, tmpDir, outDir);
        reader.SegExpand();
    }

    void ExpectPayloadExpanded(const std::string& root) {
        EXPECT_EQ(ReadFile(root + "/readme.txt"), ReadFile(srcDir + "/readme.txt"));
        EXPECT_EQ(ReadFile(root + "/bin/tool.exe"), ReadFile(srcDir + "/bin/tool.exe"));
        EXPECT_EQ(ReadFile(root + "/doc/deep/notes.txt"), ReadFile(srcDir + "/doc/deep/notes.txt"));
        // There are no bytes to compare in an empty file, so its presence and its size are checked
        // instead.
        EXPECT_TRUE(std::filesystem::exists(root + "/empty.dat"));
        EXPECT_EQ(std::filesystem::file_size(root + "/empty.dat"), 0u);
    }
};

TEST_F(SetWriter, RoundTripForEveryMethod) {
    const auto members = MakePayload();
    for (TCompressionMethod method : {coNone, coRLE, coLZH, coLZH5}) {
        SCOPED_TRACE(static_cast<int>(method));
        // All the methods share one output folder, so files from the method before have to go or
        // they could stand in for missing ones.
        std::filesystem::remove_all(outDir);
        SegmentSetWriter writer(setDir);
        writer.SetSegSize(16384);
        writer.SetNameListMethod(method);
        const auto paths = BuildSet(members, method, writer);
        // The 70000 bytes of noise do not fit into one segment of 16384 under any of the methods,
        // so the set is sure to cross a boundary.
        EXPECT_GE(paths.size(), 2u);
        TSegExpander reader;
        ExpandInto(reader);
        // "Payload" is the directory part of the default template, without its drive.
        ExpectPayloadExpanded(outDir + "/Payload");
        EXPECT_EQ(ListTree(tmpDir), std::vector<std::string>{});
    }
}

TEST_F(SetWriter, SegmentSizesAndNames) {
    const auto members = MakePayload(200000);
    SegmentSetWriter writer(setDir);
    writer.SetSegSize(1000);  // raised to 16384
    const auto paths = BuildSet(members, coNone, writer);
    // The size includes the 8-byte header, so a segment carries 16376 bytes of the stream. 200000
    // bytes of stored noise alone need 12.2 of these, hence at least 13.
    ASSERT_GE(paths.size(), 13u);
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(paths[i], SegmentFilePath(setDir, SegmentFileName("disk", "", static_cast<uint32_t>(i + 1))));
        const Bytes file = ReadFile(paths[i]);
        ASSERT_GE(file.size(), 8u);
        EXPECT_EQ(DecodeSegmentHeader(file.data()).Number, i + 1);
        EXPECT_EQ(file[4], 0);
        EXPECT_EQ(file[5], 0);
        // Each segment is filled to the limit before the next one starts; only the last may be
        // shorter.
        if (i + 1 < paths.size()) EXPECT_EQ(file.size(), 16384u);
        else EXPECT_LE(file.size(), 16384u);
    }
    // The stream starts with the set header, then the scan record.
    const Bytes first = ReadFile(paths[0]);
    // The stream begins at offset 8, behind the segment header. The set header takes 21 bytes,
    // which puts the scan record at 8 + 21 = 29.
    EXPECT_EQ(std::string(first.begin() + 8, first.begin() + 12), "SHdr");
    EXPECT_EQ(DecodeSetHeader(first.data() + 8).ArchiveCount, 1);
    EXPECT_EQ(std::string(first.begin() + 29, first.begin() + 33), "Scan");
    TSegExpander reader;
    ExpandInto(reader);
    ExpectPayloadExpanded(outDir + "/Payload");
}

TEST_F(SetWriter, DefaultIsFloppySizedAndOneSegmentKeepsAll) {
    // Chosen to lie just above the default segment size of 1440000, so the stored noise spills
    // into a second segment.
    const auto members = MakePayload(1500000);
    {
        SegmentSetWriter writer(setDir);
        const auto paths = BuildSet(members, coNone, writer);
        ASSERT_EQ(paths.size(), 2u);
        EXPECT_EQ(std::filesystem::file_size(files::HostPath(paths[0])), 1440000u);
    }
    {
        // Writes into the same folder as the block above. A disk.002 left there would belong to
        // another set, so the writer has to remove it.
        SegmentSetWriter writer(setDir);
        writer.SetOneSegment(true);
        const auto paths = BuildSet(members, coNone, writer);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_GT(std::filesystem::file_size(files::HostPath(paths[0])), 1500000u);
        // The second segment of the earlier build is gone.
        EXPECT_FALSE(std::filesystem::exists(setDir + "/disk.002"));
    }
    TSegExpander reader;
    ExpandInto(reader);
    ExpectPayloadExpanded(outDir + "/Payload");
}

TEST_F(SetWriter, SameInputsGiveIdenticalSegments) {
    const auto members = MakePayload();
    const std::string other = scratch.Sub("set2");
    SegmentSetWriter a(setDir), b(other);
    a.SetSegSize(20000);
    b.SetSegSize(20000);
    const auto pa = BuildSet(members, coLZH5, a);
    const auto pb = BuildSet(members, coLZH5, b);
    // Both lists are indexed together below, so their lengths must agree first.
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(ReadFile(pa[i]), ReadFile(pb[i])) << i;
}

TEST_F(SetWriter, SeveralArchivesWithTheirOwnTemplates) {
    const auto members = MakePayload(3000);
    BuildArchive({members[0], members[1]}, scratch.At("a0.arc"), coLZH, 0, 0x2C210000);
    BuildArchive({members[3]}, scratch.At("a1.arc"), coRLE, 0, 0x2C210000);
    std::vector<SetArchiveInput> ins(2);
    // A template that is only a drive root puts the members directly into outDir.
    ins[0].Template = "C:\\";
    ins[0].ArchivePath = scratch.At("a0.arc");
    ins[0].Names = {"readme.txt"};  // tool.exe stays in the archive, unnamed
    ins[1].Template = "D:\\Docs\\*.*";
    ins[1].ArchivePath = scratch.At("a1.arc");
    // The stored name keeps its own folders, which are added below the template's directory:
    // "D:\Docs\" and "doc\deep\notes.txt" give "Docs/doc/deep/notes.txt".
    ins[1].Names = {"doc\\deep\\notes.txt"};
    ins[1].ScanInfo = 7;
    SegmentSetWriter writer(setDir);
    // SetSegSize would raise this to 16384. The unchecked setter allows segments so small that
    // headers, templates and lists are spread over many of them.
    writer.SetSegSizeUnchecked(40);
    writer.Write(ins);
    TSegExpander reader;
    std::vector<uint8_t> infos;
    reader.SetOnSegBeforeExpand([&](TSegArcList& list) {
        for (int i = 0; i < list.Count(); ++i) infos.push_back(list[i].ScanInfo);
    });
    ExpandInto(reader);
    // The first input leaves ScanInfo at its default of 0; the 7 shows that the value travels with
    // its own archive.
    EXPECT_EQ(infos, (std::vector<uint8_t>{0, 7}));
    EXPECT_EQ(ListTree(outDir), (std::vector<std::string>{"Docs/doc/deep/notes.txt", "readme.txt"}));
}

TEST_F(SetWriter, ExtensionPutsEachSegmentInItsOwnFolder) {
    const auto members = MakePayload(40000);
    SegmentSetWriter writer(setDir);
    writer.SetSegExt("dsk");
    writer.SetSegSize(16384);
    const auto paths = BuildSet(members, coNone, writer);
    ASSERT_GE(paths.size(), 3u);
    // All segments have the same file name here, so the folder carries the number: segment 2 is
    // disk.dsk in the folder disk2.
    EXPECT_EQ(paths[1], SegmentFilePath(SegmentFilePath(setDir, "disk2"), "disk.dsk"));
    TSegExpander reader;
    Prepare(reader, setDir, tmpDir, outDir);
    reader.SetSegExt("dsk");
    reader.SetSegPopUp(true);
    ScriptedQuestions q;
    q.onAsk = [&](const std::string&, const std::string&, std::string& folder) {
        // While the question is open, SegNumber already gives the segment that is wanted, and the
        // writer can say which folder it put that one in.
        folder = writer.SegmentFolder(reader.SegNumber());
        return true;
    };
    reader.SetQuestions(&q);
    reader.SegExpand();
    ExpectPayloadExpanded(outDir + "/Payload");
}

// The writer applies the reader's limits with the same messages, so such a set fails when it is
// built and not when it is expanded. A width of 0 lets the writer take the width from the names,
// so the name of 8192 characters breaks the width limit by itself. The template has 3 + 8189 =
// 8192 characters, one too many, and "long.txt" needs 8 where 4 are given.
TEST_F(SetWriter, RefusesWhatCannotBeRead) {
    const auto members = MakePayload(100);
    BuildArchive(members, scratch.At("a.arc"), coNone, 0);
    struct Case {
        std::string templ;
        std::vector<std::string> names;
        int32_t width;
        const char* message;
    } cases[] = {
        {"C:\\" + std::string(8189, 'x'), {"a"}, 0, "(TSegArchiver) Template longer than 8191 bytes"},
        {"C:\\..\\", {"a"}, 0, "(TSegArchiver) Unsafe template path: C:\\..\\"},
        {"C:\\A\\", {"..\\a"}, 0, "(TSegArchiver) Unsafe member name: ..\\a"},
        {"C:\\A\\", {std::string(8192, 'n')}, 0, "(TSegArchiver) Name record width outside 1 to 8191"},
        {"C:\\A\\", {"long.txt"}, 4, "(TSegArchiver) Name longer than the record width: long.txt"},
    };
    for (const auto& c : cases) {
        SetArchiveInput in;
        in.Template = c.templ;
        in.Names = c.names;
        in.RecordWidth = c.width;
        in.ArchivePath = scratch.At("a.arc");
        SegmentSetWriter writer(setDir);
        try {
            writer.Write({in});
            ADD_FAILURE() << c.message;
        } catch (const ESegError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(SetWriter, ProgressReachesTheTotal) {
    const auto members = MakePayload();
    SegmentSetWriter writer(setDir);
    int64_t last = 0, total = 0;
    bool forward = true;
    writer.SetOnProgress([&](int64_t done, int64_t all) {
        // Equal values are allowed in a row; only a step back counts as wrong.
        forward = forward && done >= last;
        last = done;
        total = all;
    });
    const auto paths = BuildSet(members, coLZH, writer);
    EXPECT_TRUE(forward);
    EXPECT_EQ(last, total);
    // Progress counts stream bytes, without the 8-byte segment header. The comparison works
    // because this payload fits into one segment of the default size, so paths[0] is the whole
    // set.
    EXPECT_EQ(total + 8, static_cast<int64_t>(std::filesystem::file_size(files::HostPath(paths[0]))));
}

}  // namespace
}  // namespace pellmark
