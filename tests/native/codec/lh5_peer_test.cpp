// -lh5- against independent LHA tools: streams made by jlha (header levels
// 0, 1 and 2) decode in our decoder, and our streams in a minimal .lzh are
// extracted by lhasa and by 7-Zip. A missing tool skips its test.
#include <gtest/gtest.h>

#include <map>

#include "engine/codec/codec.h"
#include "engine/codec/lh5.h"
#include "lh5_support.h"
#include "tests/native/support/checksum.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;

namespace ls = lh5support;
using ls::Bytes;

// The corpus with its largest case cut to a 700 KB slice: enough for many
// blocks and window slides without slowing the JVM tool down.
std::vector<CorpusCase> PeerCorpus() {
    auto all = Corpus(true);
    std::vector<CorpusCase> out;
    for (auto& c : all) {
        if (c.name == "large_mixed") {
            c.data.resize(700000);
            c.name = "large_slice";
        }
        out.push_back(std::move(c));
    }
    return out;
}

Bytes Expand(const Bytes& coded, int32_t target) {
    ReadOnlyMemoryStream src(coded.data(), coded.size());
    MemoryStream dst;
    int32_t checksum = 0;
    RunCodec({.dest = dst,
              .source = src,
              .sourceSize = static_cast<int32_t>(coded.size()),
              .targetSize = target,
              .method = coLZH5,
              .checksum = checksum,
              .expand = true});
    return dst.Data();
}

class Lh5FromJlha : public ::testing::TestWithParam<int> {};

TEST_P(Lh5FromJlha, MembersDecodeToTheOriginalFiles) {
    if (!ls::HaveTool("jlha")) GTEST_SKIP() << "jlha not installed (Debian package jlha-utils)";
    const int level = GetParam();
    ScratchDir dir;
    std::map<std::string, Bytes> files;
    std::string names;
    for (const auto& c : PeerCorpus()) {
        const std::string name = c.name + ".bin";
        WriteFile(dir.Path() / name, c.data);
        files[name] = c.data;
        names += " " + name;
    }
    const std::string cmd = "jlha a" + std::to_string(level) + "o5 t.lzh" + names;
    ASSERT_EQ(ls::RunIn(dir.Path(), cmd), 0) << cmd;
    const auto members = ls::ReadLzh(ReadFile(dir.Path() / "t.lzh"));
    ASSERT_EQ(members.size(), files.size());

    int decoded = 0;
    for (const auto& m : members) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(m.level, level);
        ASSERT_EQ(files.count(m.name), 1u);
        const Bytes& original = files[m.name];
        ASSERT_EQ(m.originalSize, original.size());
        ASSERT_EQ(m.crc, Crc16(original));
        if (m.method != "-lh5-") continue;  // stored by jlha: nothing to decode
        const Bytes out = Expand(m.packed, static_cast<int32_t>(m.originalSize));
        EXPECT_TRUE(out == original) << "decoded bytes differ";
        ++decoded;
    }
    EXPECT_GE(decoded, 15) << "jlha compressed too few members to prove anything";
}

INSTANTIATE_TEST_SUITE_P(HeaderLevels, Lh5FromJlha, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "level" + std::to_string(info.param);
                         });

// Writes one archive with a level-0 -lh5- member per corpus case, made by our
// encoder, and has the tool extract it.
void CheckExtractedByPeer(const std::string& tool, const std::string& extractCmd) {
    if (!ls::HaveTool(tool)) GTEST_SKIP() << tool << " not installed";
    ScratchDir dir;
    Bytes archive;
    std::map<std::string, Bytes> files;
    for (const auto& c : PeerCorpus()) {
        const std::string name = c.name + ".bin";
        const Bytes coded = ls::RawRun(c.data, [](CodecIo& s) { LZH5Compress(s); });
        ls::AppendLevel0Member(archive, name, "-lh5-", coded, static_cast<uint32_t>(c.data.size()),
                               Crc16(c.data));
        files[name] = c.data;
    }
    archive.push_back(0);
    WriteFile(dir.Path() / "ours.lzh", archive);
    std::filesystem::create_directory(dir.Path() / "out");
    ASSERT_EQ(ls::RunIn(dir.Path(), extractCmd), 0)
        << extractCmd << "\n" << std::string(reinterpret_cast<const char*>(ReadFile(dir.Path() / "tool.log").data()),
                                             ReadFile(dir.Path() / "tool.log").size());
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        const auto path = dir.Path() / "out" / name;
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_TRUE(ReadFile(path) == data) << "extracted bytes differ";
    }
}

TEST(Lh5ToPeers, LhasaExtractsOurStreams) {
    CheckExtractedByPeer("lhasa", "lhasa xfqw=out ours.lzh");
}

TEST(Lh5ToPeers, SevenZipExtractsOurStreams) {
    CheckExtractedByPeer("7zz", "7zz x -y -oout ours.lzh");
}

}  // namespace
}  // namespace pellmark::test
