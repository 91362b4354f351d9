// -lh5- (method 4) round trips over the shared corpus, through the raw coder
// and through RunCodec, and the exact streams of small inputs.
#include <gtest/gtest.h>

#include "engine/codec/codec.h"
#include "engine/codec/lh5.h"
#include "lh5_support.h"
#include "tests/native/support/checksum.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;

using lh5support::Bytes;

// Goes through RawRun, which sets no practical output limit, so a case that grows still yields a
// stream to compare and decode.
Bytes RawCompress(const Bytes& data) {
    return lh5support::RawRun(data, [](CodecIo& s) { LZH5Compress(s); });
}

Bytes RawExpand(const Bytes& coded, int32_t target) {
    return lh5support::RawRun(coded, [target](CodecIo& s) { LZH5Expand(s, target); });
}

// result is the written count that RunCodec reports, kept apart from out so a test can check one
// against the other.
struct RunResult {
    Bytes out;
    int32_t checksum = 0;
    int32_t result = 0;
};

// key and keyed are separate inputs: the keyed test compresses with a key while keyed stays false,
// and sets keyed only when expanding. RunCodec stores the checksum straight into r, so r must
// exist before the call.
RunResult RunLh5(const Bytes& input, bool expand, int32_t target, int32_t key = 0, bool keyed = false) {
    ReadOnlyMemoryStream src(input.data(), input.size());
    MemoryStream dst;
    RunResult r;
    r.result = RunCodec({.dest = dst,
                         .source = src,
                         .sourceSize = static_cast<int32_t>(input.size()),
                         .targetSize = target,
                         .method = coLZH5,
                         .checksum = r.checksum,
                         .expand = expand,
                         .keyed = keyed,
                         .key = key})
                   .written;
    r.out = dst.Data();
    return r;
}

// Built on first call rather than as a namespace-scope object, because the suite instantiation
// below needs its size and names before any test body runs.
const std::vector<CorpusCase>& SharedCorpus() {
    static const auto corpus = Corpus();
    return corpus;
}

// Our stream of corpus case i, made once.
const Bytes& CodedCase(size_t i) {
    // A null entry means not coded yet. The vector keeps its size, so returned references stay
    // valid for the rest of the run.
    static std::vector<std::unique_ptr<Bytes>> cache(SharedCorpus().size());
    if (!cache[i]) cache[i] = std::make_unique<Bytes>(RawCompress(SharedCorpus()[i].data));
    return *cache[i];
}

class Lh5Corpus : public ::testing::TestWithParam<size_t> {};

TEST_P(Lh5Corpus, RoundTripsAndIsDeterministic) {
    const auto& c = SharedCorpus()[GetParam()];
    const Bytes& coded = CodedCase(GetParam());
    // The cached stream comes from a separate encoder run, so state carried over between runs
    // would show up here.
    EXPECT_TRUE(RawCompress(c.data) == coded) << "equal input must give equal bytes";
    if (c.data.empty()) {
        EXPECT_TRUE(coded.empty());
        return;
    }
    const Bytes plain = RawExpand(coded, static_cast<int32_t>(c.data.size()));
    ASSERT_EQ(plain.size(), c.data.size());
    EXPECT_TRUE(plain == c.data) << "decoded bytes differ";
}

TEST_P(Lh5Corpus, RunCodecCompressesOrAsksToStore) {
    const auto& c = SharedCorpus()[GetParam()];
    const Bytes& coded = CodedCase(GetParam());
    const auto sum = static_cast<int32_t>(ByteSum(c.data));
    // Strictly greater: a stream exactly as long as its input is still accepted, and only a longer
    // one makes RunCodec throw.
    if (coded.size() > c.data.size()) {
        EXPECT_THROW(RunLh5(c.data, false, 0), EUnableToCompress);
        return;
    }
    const RunResult comp = RunLh5(c.data, false, 0);
    EXPECT_TRUE(comp.out == coded);
    EXPECT_EQ(comp.result, static_cast<int32_t>(coded.size()));
    // The checksum covers the plain bytes in both directions, so the same sum is expected again
    // after expanding.
    EXPECT_EQ(comp.checksum, sum);
    if (c.data.empty()) return;
    const RunResult exp = RunLh5(coded, true, static_cast<int32_t>(c.data.size()));
    EXPECT_TRUE(exp.out == c.data);
    EXPECT_EQ(exp.checksum, sum);
}

INSTANTIATE_TEST_SUITE_P(All, Lh5Corpus, ::testing::Range<size_t>(0, SharedCorpus().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Case names become part of the test names, so they must be unique
                             // and hold only letters, digits and underscores.
                             return SharedCorpus()[info.param].name;
                         });

TEST(Lh5Stream, KeyedRunScramblesOnlyTheCodedBytes) {
    const Bytes data = TextData(20000, 77);
    const Bytes plainCoded = RunLh5(data, false, 0).out;
    const int32_t key = 0x1234ABCD;
    const RunResult keyed = RunLh5(data, false, 0, key);
    ASSERT_EQ(keyed.out.size(), plainCoded.size());
    for (size_t i = 0; i < plainCoded.size(); ++i) {
        // The key is applied low byte first and repeats every four bytes: 0x1234ABCD gives CD, AB,
        // 34, 12, then CD again at index 4.
        ASSERT_EQ(keyed.out[i], plainCoded[i] ^ static_cast<uint8_t>(key >> (8 * (i % 4)))) << i;
    }
    const RunResult back = RunLh5(keyed.out, true, static_cast<int32_t>(data.size()), key, true);
    EXPECT_TRUE(back.out == data);
    EXPECT_EQ(back.checksum, static_cast<int32_t>(ByteSum(data)));
}

// The 64-bit FNV-1a hash: XOR comes before the multiply, and the product wraps modulo 2^64.
uint64_t Fnv1a(const Bytes& b) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t v : b) h = (h ^ v) * 0x100000001b3ull;
    return h;
}

// The encoder's exact output for a few corpus cases, pinned so that a change
// in the match finder or the code builder that alters the stream is caught
// even when the stream still decodes.
TEST(Lh5Stream, EncoderOutputIsPinned) {
    struct Pin {
        const char* name;
        size_t size;
        uint64_t fnv;
    };
    const Pin pins[] = {
        {"text", 22813, 0xc2ce16e56c0d1b8cull},
        {"binary", 52301, 0x63d3ed449b7f7e3full},
        {"runs", 1018, 0x77cc495a8cfad0ecull},
        {"far_repeats", 58480, 0xca86d966d0d576c6ull},
        {"text_16641", 4087, 0xb6059a1ba348275full},
        {"large_mixed", 928964, 0x23dfa544739c6503ull},
    };
    for (const Pin& pin : pins) {
        SCOPED_TRACE(pin.name);
        const Bytes* coded = nullptr;
        for (size_t i = 0; i < SharedCorpus().size(); ++i)
            if (SharedCorpus()[i].name == pin.name) coded = &CodedCase(i);
        // A pinned name that is no longer in the corpus fails here instead of being skipped
        // silently.
        ASSERT_NE(coded, nullptr);
        EXPECT_EQ(coded->size(), pin.size);
        EXPECT_EQ(Fnv1a(*coded), pin.fnv) << std::hex << "0x" << Fnv1a(*coded);
    }
}

// One byte: 16 bits of item count, a single-symbol block (5+5+9+9 bits), a
// single position class (4+4 bits), a zero-length code, then padding.
TEST(Lh5Stream, OneByteIsSevenBytesAndAsksToStore) {
    const Bytes coded = RawCompress({0x41});
    // The fields take 16 + 28 + 8 = 52 bits, so four padding bits fill the seventh byte. The last
    // 9-bit field of the block holds 0x41 as 001000001, which straddles the bytes 0x04 and 0x10.
    const Bytes expected = {0x00, 0x01, 0x00, 0x00, 0x04, 0x10, 0x00};
    EXPECT_EQ(coded, expected);
    EXPECT_EQ(RawExpand(coded, 1), Bytes{0x41});
    // Seven coded bytes exceed the one input byte, so the limit that RawCompress avoids applies
    // here.
    EXPECT_THROW(RunLh5({0x41}, false, 0), EUnableToCompress);
}

}  // namespace
}  // namespace pellmark::test
