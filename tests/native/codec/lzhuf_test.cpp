// LZHUF (method 2): the adaptive model, the position code, hand-checked
// streams, encoder choices and round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "codec_test_util.h"
#include "engine/codec/codec_io.h"
#include "engine/codec/lzhuf.h"
#include "engine/codec/lzhuf_model.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;

using namespace lzhuf;

std::vector<LzhufToken> Tokens(const Bytes& coded, size_t target) {
    return LZHDecodeTokens(coded.data(), coded.size(), static_cast<int32_t>(target));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- model -----------------------------------------------------------------

// Weights sorted, every inner node the sum of its children, links agreeing.
void ExpectModelConsistent(const LzhufState& z) {
    for (int i = 0; i + 1 < kNodes; ++i) ASSERT_LE(z.freq[i], z.freq[i + 1]) << "node " << i;
    ASSERT_EQ(z.freq[kNodes], 0xFFFF);
    ASSERT_EQ(z.parents[kRoot], 0);
    int leaves = 0;
    for (int i = 0; i < kNodes; ++i) {
        const int c = z.children[i];
        if (c >= kNodes) {
            ++leaves;
            ASSERT_EQ(z.parents[c], i);
        } else {
            ASSERT_EQ(z.freq[i], z.freq[c] + z.freq[c + 1]) << "node " << i;
            ASSERT_EQ(z.parents[c], i);
            ASSERT_EQ(z.parents[c + 1], i);
        }
    }
    ASSERT_EQ(leaves, kSymbols);
}

int CodeLength(const LzhufState& z, int symbol) {
    int len = 0;
    for (int k = z.parents[symbol + kNodes]; k != kRoot; k = z.parents[k]) ++len;
    return len;
}

TEST(LzhufModel, InitialTreeGivesEightAndNineBitCodes) {
    LzhufState z;
    AllocateModel(z);
    StartModel(z);
    ExpectModelConsistent(z);
    EXPECT_EQ(z.freq[kRoot], kSymbols);
    int eight = 0;
    for (int s = 0; s < kSymbols; ++s) {
        const int len = CodeLength(z, s);
        ASSERT_TRUE(len == 8 || len == 9) << s;
        eight += len == 8;
    }
    EXPECT_EQ(eight, 198);  // 2 * 256 - 314 symbols one level up
    EXPECT_EQ(CodeLength(z, 0), 9);
    EXPECT_EQ(CodeLength(z, 255), 8);
}

TEST(LzhufModel, RebuildsWhenTheRootReaches0x8000) {
    LzhufState z;
    AllocateModel(z);
    StartModel(z);
    const int updates = 0x8000 - kSymbols;  // 32454 updates bring the root to 0x8000
    for (int i = 0; i < updates; ++i) UpdateModel(z, 'A');
    ExpectModelConsistent(z);
    EXPECT_EQ(z.freq[kRoot], 0x8000);
    UpdateModel(z, 'A');
    ExpectModelConsistent(z);
    // 'A' had 32455, halved rounding up to 16228, plus this update; the other
    // 313 leaves stay at 1.
    EXPECT_EQ(z.freq[kRoot], 16228 + 1 + 313);
    EXPECT_EQ(CodeLength(z, 'A'), 1);
}

TEST(LzhufModel, StaysConsistentUnderMixedUpdates) {
    LzhufState z;
    AllocateModel(z);
    StartModel(z);
    const Bytes r = RandomBytes(200000, 77);
    for (size_t i = 0; i < r.size(); ++i) {
        // Skewed: low symbols far more often, a match length now and then.
        const int s = (i % 7 == 0) ? 256 + r[i] % 58 : r[i] % (1 + r[(i + 1) % r.size()]);
        UpdateModel(z, s);
        if (i % 40000 == 0) ExpectModelConsistent(z);
    }
    ExpectModelConsistent(z);
}

TEST(LzhufPositionCode, TablesFormACanonicalPrefixCode) {
    const auto& t = kPositionCode;
    EXPECT_EQ(t.code[0], 0x00);
    EXPECT_EQ(t.len[0], 3);
    const uint8_t four[] = {0x20, 0x30, 0x40};
    for (int u = 1; u <= 3; ++u) EXPECT_EQ(t.code[u], four[u - 1]);
    for (int u = 4; u <= 11; ++u) EXPECT_EQ(t.code[u], 0x50 + (u - 4) * 0x08);
    for (int u = 12; u <= 23; ++u) EXPECT_EQ(t.code[u], 0x90 + (u - 12) * 0x04);
    for (int u = 24; u <= 47; ++u) EXPECT_EQ(t.code[u], 0xC0 + (u - 24) * 0x02);
    for (int u = 48; u <= 63; ++u) EXPECT_EQ(t.code[u], 0xF0 + (u - 48));
    int kraft = 0;  // in units of 2^-8
    for (int u = 0; u < 64; ++u) kraft += 1 << (8 - t.len[u]);
    EXPECT_EQ(kraft, 256);
    for (int v = 0; v < 256; ++v) {
        const int u = t.decodeU[v];
        EXPECT_EQ(t.decodeLen[v], t.len[u]);
        EXPECT_EQ(v >> (8 - t.len[u]), t.code[u] >> (8 - t.len[u])) << v;
    }
}

// ---- hand-checked streams ---------------------------------------------------

// In the initial tree symbol 256 (a match of 3) has the code 10001100 and
// 255 the code 10001011; position 0 is 000 + 000000.
TEST(LzhufVectors, FirstMatchReachesIntoTheInitialSpaces) {
    const Bytes coded = {0x8C, 0x00, 0x00};
    EXPECT_EQ(Expand(coded, coLZH, 3).out, Bytes(3, ' '));
    const auto c = Compress(Bytes(3, ' '), coLZH);
    EXPECT_EQ(c.out, coded);
    EXPECT_EQ(c.result, 3);  // exactly the input size: accepted
    EXPECT_EQ(c.checksum, 3 * ' ');
}

TEST(LzhufVectors, SingleLiteral) {
    EXPECT_EQ(Compress({0xFF}, coLZH).out, (Bytes{0x8B}));
    EXPECT_EQ(Expand({0x8B}, coLZH, 1).out, (Bytes{0xFF}));
    // Symbol 0 needs 9 bits: two bytes for one, so it does not shrink.
    EXPECT_THROW(Compress({0x00}, coLZH), EUnableToCompress);
}

TEST(LzhufVectors, BitsJustPastTheEndReadAsZeroButNoMore) {
    // The missing position bits of the last item are all zero anyway.
    EXPECT_EQ(Expand({0x8C}, coLZH, 3).out, Bytes(3, ' '));
    // No input at all is a member whose data is missing.
    EXPECT_THROW(Expand({}, coLZH, 100000), ECodedDataTruncated);
}

TEST(LzhufVectors, LastMatchIsNotCut) {
    const auto e = Expand({0x8C, 0x00, 0x00}, coLZH, 1);
    EXPECT_EQ(e.out, Bytes(3, ' '));
    EXPECT_EQ(e.checksum, 3 * ' ');
}

TEST(LzhufVectors, TargetSizeZeroReadsNothing) {
    Bytes coded = {0x8C, 0x00, 0x00};
    ProbeStream src(coded);
    ProbeStream dst;
    int32_t sum = -1;
    RunCodec({.dest = dst, .source = src, .sourceSize = 3, .method = coLZH, .checksum = sum, .expand = true});
    EXPECT_TRUE(src.reads.empty());
    EXPECT_TRUE(dst.Data().empty());
    EXPECT_EQ(sum, 0);
}

// ---- encoder choices --------------------------------------------------------

TEST(LzhufEncoder, EmptyInputGivesAnEmptyStream) {
    const auto c = Compress({}, coLZH);
    EXPECT_TRUE(c.out.empty());
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.checksum, 0);
}

TEST(LzhufEncoder, LeadingSpacesAreMatchedFromTheStart) {
    const Bytes data = Concat({Bytes(10, ' '), TextBytes("hello, world")});
    const auto c = Compress(data, coLZH);
    const auto t = Tokens(c.out, data.size());
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].symbol, 253 + 10);
    EXPECT_EQ(t[0].position, 0);
    EXPECT_EQ(Expand(c.out, coLZH, static_cast<int32_t>(data.size())).out, data);
}

TEST(LzhufEncoder, LongRunIsALiteralThenDistanceOneMatches) {
    const Bytes data(100, 'A');
    const auto c = Compress(data, coLZH);
    const auto t = Tokens(c.out, data.size());
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].symbol, 'A');
    EXPECT_EQ(t[1].symbol, 253 + 60);
    EXPECT_EQ(t[1].position, 0);
    EXPECT_EQ(t[2].symbol, 253 + 39);
    EXPECT_EQ(t[2].position, 0);
    EXPECT_EQ(Expand(c.out, coLZH, 100).out, data);
}

TEST(LzhufEncoder, PrefersTheNearestOfEquallyLongMatches) {
    // "abcd" occurs at distances 12 and 6; both give 4 bytes, and both lie
    // on the search path of the third copy because '~' sorts after X and Z.
    const Bytes data = TextBytes("abcdXYabcdZWabcd");
    const auto c = Compress(Concat({data, Bytes(200, '~')}), coLZH);
    const auto t = Tokens(c.out, data.size());
    size_t produced = 0;
    bool seen = false;
    for (const auto& k : t) {
        if (produced == 12) {
            EXPECT_EQ(k.symbol, 253 + 4);
            EXPECT_EQ(k.position, 5);  // distance 6 - 1
            seen = true;
        }
        produced += k.symbol < 256 ? 1 : k.symbol - 253;
        if (produced >= data.size()) break;
    }
    EXPECT_TRUE(seen);
}

TEST(LzhufEncoder, MatchesReachBackAcrossTheWindow) {
    // A 3000-byte block repeated after 1000 bytes of other data is coded
    // with matches of up to 4035 back; nothing reaches further.
    const Bytes block = RandomBytes(3000, 21);
    const Bytes data = Concat({block, RandomBytes(1000, 22), block, RandomBytes(5000, 23), block});
    const auto c = Compress(data, coLZH);
    const auto t = Tokens(c.out, data.size());
    size_t matched = 0, farthest = 0;
    for (const auto& k : t) {
        if (k.symbol >= 256) {
            matched += k.symbol - 253;
            if (k.position == 3999) farthest += k.symbol - 253;  // the second block, 4000 back
        }
    }
    EXPECT_GE(farthest, 2990u);
    EXPECT_LT(matched, 3100u);  // the third copy is out of reach
    EXPECT_EQ(Expand(c.out, coLZH, static_cast<int32_t>(data.size())).out, data);
}

TEST(LzhufEncoder, IsDeterministicAcrossRunsAndRunners) {
    const Bytes a = Concat({RandomBytes(5000, 1), Bytes(300, 'z'), RandomBytes(20, 2)});
    const Bytes b = Concat({Bytes(50, ' '), TextBytes("short tail")});
    auto run = [&](const Bytes& d) {
        ReadOnlyMemoryStream src(d.data(), d.size());
        MemoryStream dst;
        int32_t sum = 0;
        try {
            RunCodec({.dest = dst,
                      .source = src,
                      .sourceSize = static_cast<int32_t>(d.size()),
                      .method = coLZH,
                      .checksum = sum});
        } catch (const EUnableToCompress&) {
        }
        return dst.Data();
    };
    const Bytes first = run(b);
    ASSERT_FALSE(first.empty()) << "b must compress, or the comparisons prove nothing";
    run(a);  // leaves tables of another input behind if anything carried over
    EXPECT_EQ(run(b), first);
    EXPECT_EQ(Compress(b, coLZH).out, first);
}

// ---- codes longer than 16 bits ----------------------------------------------

// Drives a model into a skewed shape: eight match lengths with Fibonacci
// weights, spread evenly. Symbol 0 then sits 17 levels deep.
std::vector<int> SkewedSymbols() {
    const int weights[8] = {1, 1, 2, 3, 5, 8, 13, 21};
    int64_t acc[8] = {};
    std::vector<int> out;
    for (int t = 0; t < 20000; ++t) {
        int k = 0;
        for (int i = 0; i < 8; ++i) {
            acc[i] += weights[i];
            if (acc[i] > acc[k]) k = i;
        }
        acc[k] -= 54;
        out.push_back(313 - k);
    }
    return out;
}

// A coder's output into a memory stream, for driving the coder pieces.
struct Writer {
    CodecIo s;
    LzhufState lzh;
    MemoryStream dst;
    uint8_t buf[kCodecBufferSize];
    Writer() {
        s.outBuf = s.outCursor = buf;
        s.outEnd = buf + kCodecBufferSize;
        s.outLimit = 0x7fffffff;
        s.dest = &dst;
        AllocateModel(lzh);
        StartModel(lzh);
    }
    Bytes Finish() {
        FlushCode(s, lzh);
        dst.Write(buf, static_cast<int32_t>(s.outCursor - buf));
        return dst.Data();
    }
};

TEST(LzhufLongCodes, SymbolCodeLongerThan16BitsIsWrittenInTwoParts) {
    Writer w;
    for (int sym : SkewedSymbols()) UpdateModel(w.lzh, sym);
    ASSERT_EQ(CodeLength(w.lzh, 0), 17);
    const LzhufState& z = w.lzh;
    const std::vector<uint16_t> son(z.children.get(), z.children.get() + kNodes);
    // A 3-bit prefix puts the code across byte boundaries.
    PutCode(w.s, w.lzh, 3, 0xA000);
    EncodeSymbol(w.s, w.lzh, 0);
    const Bytes out = w.Finish();
    ASSERT_EQ(out.size(), 3u);  // 20 bits
    auto bit = [&](int i) { return (out[i / 8] >> (7 - i % 8)) & 1; };
    EXPECT_EQ(bit(0), 1);
    EXPECT_EQ(bit(1), 0);
    EXPECT_EQ(bit(2), 1);
    // Walking the tree as it was before the symbol with the written bits
    // arrives at leaf 0 after 17 of them.
    int x = son[kRoot];
    int n = 0;
    while (x < kNodes) x = son[x + bit(3 + n++)];
    EXPECT_EQ(x - kNodes, 0);
    EXPECT_EQ(n, 17);
    for (int i = 20; i < 24; ++i) EXPECT_EQ(bit(i), 0);
}

TEST(LzhufLongCodes, StreamWithA17BitCodeDecodes) {
    // Matches of distance 1 into the initial spaces, then literal 0 with its
    // 17-bit code, then literal 'x'.
    Writer w;
    size_t spaces = 0;
    for (int sym : SkewedSymbols()) {
        EncodeSymbol(w.s, w.lzh, sym);
        EncodePosition(w.s, w.lzh, 0);
        spaces += sym - 253;
    }
    ASSERT_EQ(CodeLength(w.lzh, 0), 17);
    EncodeSymbol(w.s, w.lzh, 0);
    EncodeSymbol(w.s, w.lzh, 'x');
    const Bytes coded = w.Finish();
    const Bytes expect = Concat({Bytes(spaces, ' '), Bytes{0, 'x'}});
    const auto e = Expand(coded, coLZH, static_cast<int32_t>(expect.size()));
    EXPECT_EQ(e.out, expect);
    const auto t = Tokens(coded, expect.size());
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[t.size() - 2].symbol, 0);
    EXPECT_EQ(t[t.size() - 2].codeBits, 17);
}

// ---- round trips ------------------------------------------------------------

struct Sample {
    const char* name;
    Bytes data;
    bool shrinks;
};

std::vector<Sample> Corpus() {
    Bytes mixed = Concat({TextData(300000, 7), BinaryData(300000, 99), RandomBytes(50000, 3),
                          Bytes(100000, 0), TextData(200000, 7), Bytes(70000, ' '),
                          BinaryData(500000, 99)});
    std::vector<Sample> s = {
        {"1 byte 0xFF", {0xFF}, true},
        {"2 bytes", {'a', 'b'}, false},
        {"text", TextData(20000, 7), true},
        {"binary", BinaryData(30000, 99), true},
        {"random", RandomBytes(20000, 11), false},
        {"zeros", Bytes(200000, 0), true},
        {"spaces", Bytes(5000, ' '), true},
        {"4 KiB window edge", Concat({TextData(4096, 7), TextData(4096, 7)}), true},
        {"8 KiB buffer - 1", TextData(8191, 7), true},
        {"8 KiB buffer", TextData(8192, 7), true},
        {"8 KiB buffer + 1", TextData(8193, 7), true},
        {"two buffers + 1", BinaryData(16385, 99), true},
        {"text with a random island", Concat({TextData(6000, 7), RandomBytes(3000, 4), TextData(6000, 7)}), true},
        {"mixed, several MB", std::move(mixed), true},
    };
    return s;
}

TEST(LzhufRoundTrip, Corpus) {
    for (const auto& sample : Corpus()) {
        SCOPED_TRACE(sample.name);
        const Bytes& data = sample.data;
        CodecResult c;
        try {
            c = Compress(data, coLZH);
        } catch (const EUnableToCompress&) {
            EXPECT_FALSE(sample.shrinks);
            continue;
        }
        EXPECT_TRUE(sample.shrinks);
        EXPECT_LE(c.out.size(), data.size());
        EXPECT_EQ(c.result, static_cast<int32_t>(c.out.size()));
        EXPECT_EQ(c.checksum, static_cast<int32_t>(ByteSum(data)));
        const auto e = Expand(c.out, coLZH, static_cast<int32_t>(data.size()));
        EXPECT_EQ(e.out.size(), data.size());
        EXPECT_TRUE(e.out == data);
        EXPECT_EQ(e.checksum, static_cast<int32_t>(ByteSum(data)));
    }
}

TEST(LzhufRoundTrip, CompressesTypicalDataWell) {
    const Bytes text = TextData(100000, 7);
    EXPECT_LT(Compress(text, coLZH).out.size(), text.size() / 3);
    // 60-byte matches of distance 1: about 10 bits per 60 bytes.
    EXPECT_LT(Compress(Bytes(100000, 0), coLZH).out.size(), 2200u);
}

TEST(LzhufRoundTrip, KeyedMember) {
    const Bytes data = TextData(20000, 7);
    const int32_t key = static_cast<int32_t>(0xDEADBEEF);
    const auto plain = Compress(data, coLZH);
    const auto c = Compress(data, coLZH, key);
    ASSERT_EQ(c.out.size(), plain.out.size());
    EXPECT_NE(c.out, plain.out);
    const auto e = Expand(c.out, coLZH, static_cast<int32_t>(data.size()), key, true);
    EXPECT_EQ(e.out, data);
    EXPECT_EQ(e.checksum, static_cast<int32_t>(ByteSum(data)));
}

TEST(LzhufRoundTrip, MembersBackToBackInOneStream) {
    const Bytes a = TextData(9000, 7), b = BinaryData(12000, 99);
    const auto ca = Compress(a, coLZH), cb = Compress(b, coLZH);
    const Bytes both = Concat({ca.out, cb.out, Bytes{0xEE}});
    ReadOnlyMemoryStream src(both.data(), both.size());
    int32_t sum = 0;
    MemoryStream da, db;
    RunCodec({.dest = da,
              .source = src,
              .sourceSize = static_cast<int32_t>(ca.out.size()),
              .targetSize = static_cast<int32_t>(a.size()),
              .method = coLZH,
              .checksum = sum,
              .expand = true});
    EXPECT_EQ(src.Position(), static_cast<int64_t>(ca.out.size()));
    RunCodec({.dest = db,
              .source = src,
              .sourceSize = static_cast<int32_t>(cb.out.size()),
              .targetSize = static_cast<int32_t>(b.size()),
              .method = coLZH,
              .checksum = sum,
              .expand = true});
    EXPECT_EQ(da.Data(), a);
    EXPECT_EQ(db.Data(), b);
    EXPECT_EQ(sum, static_cast<int32_t>(ByteSum(b)));
}

// ---- bad input --------------------------------------------------------------

TEST(LzhufDecoder, AnyInputDecodesToTheTargetOrEndsAsTruncated) {
    // Every bit pattern is a valid stream; garbage only gives wrong data, or
    // runs out before the target.
    int truncated = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes junk = RandomBytes(seed * 37, seed);
        // Odd seeds ask little of the junk, even ones far more than it holds.
        const int32_t target = static_cast<int32_t>(seed % 2 ? seed * 10 : seed * 5000);
        try {
            const auto e = Expand(junk, coLZH, target);
            EXPECT_GE(e.out.size(), static_cast<size_t>(target));
            EXPECT_LT(e.out.size(), static_cast<size_t>(target) + 60);
            EXPECT_EQ(e.checksum, static_cast<int32_t>(ByteSum(e.out)));
        } catch (const ECodedDataTruncated&) {
            ++truncated;
        }
    }
    EXPECT_GT(truncated, 0);
    EXPECT_LT(truncated, 40);
}

// The decoder takes exactly the input bytes that a reader taking one byte
// per step of 8 or fewer bits takes, whatever the sizes of the source's
// reads, and decodes the same data across every refill. A source that hands
// out one byte per read stands at that count afterwards; one with larger
// reads stands at the end of the read that held the last byte taken.
TEST(LzhufDecoder, TakesTheSameInputBytesWhateverTheReadSizes) {
    const Bytes data = Concat({TextData(3000, 7), BinaryData(2500, 99), TextData(1500, 7)});
    const Bytes coded = Concat({Compress(data, coLZH).out, RandomBytes(400, 9)});
    const auto size = static_cast<int32_t>(coded.size());
    auto run = [&](int32_t target, int32_t maxRead, Bytes& out) {
        ProbeStream src(coded);
        src.maxRead = maxRead;
        MemoryStream dst;
        int32_t sum = 0;
        RunCodec({.dest = dst,
                  .source = src,
                  .sourceSize = size,
                  .targetSize = target,
                  .method = coLZH,
                  .checksum = sum,
                  .expand = true});
        out = dst.Data();
        EXPECT_EQ(sum, static_cast<int32_t>(ByteSum(out)));
        return src.Seek(0, SeekOrigin::Current);
    };
    for (int32_t target = 1; target < static_cast<int32_t>(data.size()) + 600; target += 37) {
        SCOPED_TRACE(target);
        Bytes one, some, all;
        const int64_t taken = run(target, 1, one);
        for (const int32_t chunk : {97, 150, 211}) {
            const int64_t pos = run(target, chunk, some);
            EXPECT_EQ(pos, std::min<int64_t>(size, (taken + chunk - 1) / chunk * chunk)) << chunk;
            EXPECT_EQ(some, one) << chunk;
        }
        run(target, 0, all);
        EXPECT_EQ(all, one);
        if (target <= static_cast<int32_t>(data.size())) {
            EXPECT_TRUE(std::equal(data.begin(), data.begin() + target, one.begin()));
        }
    }
}

}  // namespace
}  // namespace pellmark::test
