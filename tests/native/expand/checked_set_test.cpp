// Checked sets: the CRC-32s the set writer records are where a reader that
// does not know them never looks, so such a reader expands a checked set
// byte for byte as before; the expansion refuses every damaged field with
// the archive's bad-checksum error before the member it hits counts as good.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/archive/archive_writer.h"
#include "engine/archive/archiver.h"
#include "engine/expand/expansion.h"
#include "engine/fs/files.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;

constexpr const char* kBadChecksum = "Bad checksum during expansion -- data may be invalid";

uint32_t Get32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// A reader that follows the set format as it always was and knows nothing
// of checks: the segments' data one after the other, the set header's
// count, each scan record's template and name list (its first member, in
// records of the given width, cut at a zero byte, without trailing blanks),
// then each archive expanded by the archive component with that list.
// Every byte marked as not examined is skipped unseen.
void ReadAsEver(const std::vector<std::string>& segments, const std::string& outDir) {
    Bytes stream;
    for (const auto& s : segments) {
        const Bytes file = ReadFile(s);
        stream.insert(stream.end(), file.begin() + 8, file.end());
    }
    size_t at = 0;
    const uint16_t count = Get16(stream, at + 6);
    at += 21;
    struct Entry {
        std::string Folder;
        std::vector<std::string> Names;
    };
    std::vector<Entry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t n = Get16(stream, at + 6);
        const uint32_t width = Get32(stream, at + 9);
        const uint32_t size = Get32(stream, at + 13);
        at += 17;
        std::string templ(reinterpret_cast<const char*>(&stream[at]), strnlen(reinterpret_cast<const char*>(&stream[at]), n));
        at += n;
        Entry e;
        e.Folder = templ.substr(3, templ.rfind('\\') + 1 - 3);  // below the drive
        ReadOnlyMemoryStream list(&stream[at], size);
        TArchiver plain;
        std::string method;
        int32_t total = 0;
        plain.ReadArchiveHeader(list, method, total);
        TMemberHeader header;
        std::string name;
        EXPECT_TRUE(plain.ReadMemberHeader(list, header, name));
        MemoryStream text;
        plain.ExpandMember(text, list, header, method);
        for (size_t r = 0; r < text.Data().size(); r += width) {
            const char* record = reinterpret_cast<const char*>(&text.Data()[r]);
            std::string recordName(record, strnlen(record, std::min<size_t>(width, text.Data().size() - r)));
            recordName.erase(recordName.find_last_not_of(' ') + 1);
            e.Names.push_back(recordName);
        }
        at += size;
        entries.push_back(e);
    }
    for (uint16_t i = 0; i < count; ++i) {
        EXPECT_EQ(Get16(stream, at + 6), i);
        const uint32_t size = Get32(stream, at + 12);
        at += 16;
        ReadOnlyMemoryStream archive(&stream[at], size);
        TArchiver plain;
        plain.SetTargetPath(outDir + "\\" + entries[i].Folder);
        plain.SetMakeDirectories(true);
        plain.ExpandArchiveStream(archive, &entries[i].Names);
        at += size;
    }
}

class CheckedSet : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::string media = scratch.Sub("media");
    std::map<std::string, Bytes> sources;  // path below the output -> contents

    // Two archives: texts coded with lh5, a binary stored, an empty file; the
    // second archive names only one of its two members.
    std::vector<std::string> Build(bool oneSegment) {
        std::vector<SetArchiveInput> inputs;
        const struct {
            const char* name;
            Bytes data;
            TCompressionMethod method;
            bool named;
        } members[2][3] = {
            {{"a.bin", RandomBytes(700, 1), coNone, true},
             {"docs\\read.txt", TextData(9000, 2), coLZH5, true},
             {"empty.txt", {}, coLZH5, true}},
            {{"b.txt", TextData(5000, 3), coLZH, true}, {"c.txt", TextData(300, 4), coRLE, false}, {}},
        };
        for (int a = 0; a < 2; ++a) {
            TArchiveWriter writer;
            SetArchiveInput in;
            in.Template = a == 0 ? "C:\\Product\\*.*" : "C:\\Product\\more\\*.*";
            for (const auto& m : members[a]) {
                if (!m.name) continue;
                writer.AddMember(m.name, m.data, 0x00210000, faArchive, m.method);
                if (!m.named) continue;
                in.Names.push_back(m.name);
                std::string path = std::string(a == 0 ? "Product/" : "Product/more/") + m.name;
                std::replace(path.begin(), path.end(), '\\', '/');
                sources[path] = m.data;
            }
            in.ArchivePath = scratch.At("a" + std::to_string(a) + ".arc");
            writer.WriteFile(in.ArchivePath);
            inputs.push_back(in);
        }
        SegmentSetWriter set(media);
        set.SetNameListMethod(coNone);
        if (oneSegment)
            set.SetOneSegment(true);
        else
            set.SetSegSizeUnchecked(1000);
        std::vector<std::string> paths;
        for (const auto& p : set.Write(inputs)) paths.push_back(files::HostPath(p));
        return paths;
    }

    ExpansionResult Run(ExpansionAction action, const std::string& out) {
        ExpansionRequest request;
        request.Action = action;
        request.Source = ExpansionSource::SegmentSet;
        request.SetFolder = media;
        request.TargetRoot = out;
        ExpansionObserver nobody;
        return RunExpansion(request, nobody);
    }
};

TEST_F(CheckedSet, AReaderThatKnowsNoChecksReadsItAsEver) {
    const auto segments = Build(false);
    ASSERT_GT(segments.size(), 4u);
    const std::string plain = scratch.Sub("plain");
    ReadAsEver(segments, plain);
    EXPECT_EQ(FilesWithContents(plain), sources);
    // The checking reader writes the same files.
    const std::string checked = scratch.Sub("checked");
    const ExpansionResult r = Run(ExpansionAction::Extract, checked);
    ASSERT_EQ(r.Outcome, ExpansionOutcome::Done) << r.Error;
    EXPECT_EQ(FilesWithContents(checked), sources);
    // Its name lists hold the names, not the records of the checks.
    ASSERT_EQ(r.Archives.size(), 2u);
    EXPECT_EQ(r.Archives[0].Names, (std::vector<std::string>{"a.bin", "docs\\read.txt", "empty.txt"}));
    EXPECT_EQ(r.Archives[1].Names, std::vector<std::string>{"b.txt"});
}

TEST_F(CheckedSet, EveryDamagedFieldIsABadChecksumBeforeItsMemberIsKept) {
    const std::string segment = Build(true).front();
    const Bytes whole = ReadFile(segment);
    // Where the records lie in the one segment.
    const size_t set = 8, scan0 = set + 21;
    const size_t scan1 = scan0 + 17 + Get16(whole, scan0 + 6) + Get32(whole, scan0 + 13);
    const size_t arc0 = scan1 + 17 + Get16(whole, scan1 + 6) + Get32(whole, scan1 + 13);
    const size_t archive = arc0 + 16;
    const size_t member0 = archive + 21;  // the empty file: empty members come first
    const size_t member1 = member0 + 25 + Get16(whole, member0);  // a.bin, stored
    const size_t data1 = member1 + 25 + Get16(whole, member1);
    const size_t member2 = data1 + Get32(whole, member1 + 12);  // docs\read.txt, lh5
    const size_t data2 = member2 + 25 + Get16(whole, member2);
    const size_t arc1 = archive + Get32(whole, arc0 + 12);
    ASSERT_EQ(std::string(whole.begin() + static_cast<long>(arc0), whole.begin() + static_cast<long>(arc0) + 4), "SArc");
    ASSERT_EQ(std::string(whole.begin() + static_cast<long>(arc1), whole.begin() + static_cast<long>(arc1) + 4), "SArc");

    const struct {
        const char* field;
        size_t at;
    } cases[] = {
        {"segment header, reserved", 4},
        {"set header, reserved", set + 4},
        {"set header, archive count", set + 6},
        {"set header, byte 8", set + 8},
        {"set header, scan length", set + 9},
        {"set header, scan CRC", set + 13},
        {"set header, own CRC", set + 20},
        {"scan header, scan info", scan0 + 8},
        {"scan header, record width", scan0 + 9},
        {"scan header, name list size", scan0 + 13},
        {"template", scan0 + 17 + 4},
        {"name list, a name", scan0 + 17 + Get16(whole, scan0 + 6) + 21 + 25 + 12 + 2},
        {"name list, the checks", scan1 - 3},
        {"second scan record", scan1 + 20},
        {"archive record, reserved", arc0 + 4},
        {"archive record, unexamined", arc0 + 9},
        {"archive record, size", arc0 + 12},
        {"archive header, total size", archive + 8},
        {"archive header, reserved", archive + 14},
        {"archive header, lock", archive + 17},
        {"empty member, name length", member0},
        {"empty member, name", member0 + 26},
        {"member, date", member1 + 3},
        {"member, attributes", member1 + 6},
        {"member, expanded size", member1 + 8},
        {"member, compressed size", member1 + 12},
        {"member, method", member1 + 16},
        {"member, checksum", member1 + 17},
        {"member, lock", member1 + 21},
        {"member, name", member1 + 25},
        {"stored data, first byte", data1},
        {"stored data, last byte", member2 - 1},
        {"lh5 member, expanded size", member2 + 9},
        {"lh5 data", data2 + 100},
        {"lh5 data, last byte", arc1 - 1},
        {"second archive record", arc1 + 13},
        {"second archive, unnamed member's data", whole.size() - 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Bytes damaged = whole;
        damaged[c.at] ^= 0x01;
        WriteFile(segment, damaged);
        for (const ExpansionAction action : {ExpansionAction::Extract, ExpansionAction::Test}) {
            const std::string out = scratch.At(std::string("out-") + c.field);
            const ExpansionResult r = Run(action, out);
            EXPECT_EQ(r.Outcome, ExpansionOutcome::Failed);
            const std::string said = action == ExpansionAction::Test && !r.Problems.empty() ? r.Problems.front().Text : r.Error;
            EXPECT_EQ(said.rfind(kBadChecksum, 0), 0u) << said;
            // What stays is whole: members before the damage, none after it.
            for (const auto& [path, data] : FilesWithContents(out)) EXPECT_EQ(data, sources.at(path)) << path;
            std::error_code ec;
            stdfs::remove_all(out, ec);
        }
    }
    // A segment cut short leaves the reader without its last bytes.
    WriteFile(segment, Bytes(whole.begin(), whole.end() - 1));
    const ExpansionResult cut = Run(ExpansionAction::Extract, scratch.At("cut"));
    EXPECT_EQ(cut.Outcome, ExpansionOutcome::Failed);
    EXPECT_EQ(cut.Error.rfind("Segment 2 is missing", 0), 0u) << cut.Error;
}

}  // namespace
}  // namespace pellmark
