// -lh5- decoder on hand-made streams: bad tables are rejected before any
// output, single-value and all-zero tables decode without code bits,
// truncated input reads as zero bits, and a target size of 0 reads nothing.
#include <gtest/gtest.h>

#include <functional>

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

// Builds a bit stream most significant bit first, padded with zero bits.
class Bits {
public:
    Bits& Put(int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i) bits_.push_back((v >> i) & 1);
        return *this;
    }
    // A code length as the length-code and position tables carry it.
    Bits& Len(int x) {
        if (x < 7) return Put(3, static_cast<uint32_t>(x));
        Put(3, 7);
        for (int i = 7; i < x; ++i) Put(1, 1);
        return Put(1, 0);
    }
    Bytes Done() const {
        Bytes b((bits_.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) b[i / 8] = static_cast<uint8_t>(b[i / 8] | (0x80 >> (i % 8)));
        return b;
    }

private:
    std::vector<int> bits_;
};

struct Outcome {
    Bytes out;
    int32_t checksum = 0;
    int64_t sourcePos = 0;
    std::string error;
};

Outcome Expand(const Bytes& coded, int32_t target) {
    ReadOnlyMemoryStream src(coded.data(), coded.size());
    MemoryStream dst;
    Outcome o;
    try {
        RunCodec({.dest = dst,
                  .source = src,
                  .sourceSize = static_cast<int32_t>(coded.size()),
                  .targetSize = target,
                  .method = coLZH5,
                  .checksum = o.checksum,
                  .expand = true});
    } catch (const ELZHBadDecodeTable& e) {
        o.error = e.what();
    } catch (const ECodedDataTruncated& e) {
        o.error = e.what();
    }
    o.out = dst.Data();
    o.sourcePos = src.Position();
    return o;
}

// Header pieces that are valid on their own.
Bits& SingleLengthCode(Bits& b, uint32_t code) { return b.Put(5, 0).Put(5, code); }
Bits& SingleSymbol(Bits& b, uint32_t sym) { return b.Put(9, 0).Put(9, sym); }
Bits& SinglePosition(Bits& b, uint32_t cls) { return b.Put(4, 0).Put(4, cls); }

struct BadCase {
    const char* name;
    std::function<void(Bits&)> header;  // everything after the 16-bit block size
};

class Lh5BadTable : public ::testing::TestWithParam<BadCase> {};

TEST_P(Lh5BadTable, RaisesBeforeAnyWrite) {
    Bits b;
    b.Put(16, 100);
    GetParam().header(b);
    for (int i = 0; i < 8; ++i) b.Put(16, 0xA5A5);
    const Outcome o = Expand(b.Done(), 100);
    EXPECT_EQ(o.error, "Bad decode table in archive!");
    EXPECT_TRUE(o.out.empty());
}

const BadCase kBadCases[] = {
    {"length_code_length_17", [](Bits& b) { b.Put(5, 1).Len(17); }},
    {"length_code_length_20_unary_runs_out", [](Bits& b) { b.Put(5, 2).Put(16, 0xFFFF); }},
    {"position_length_17",
     [](Bits& b) {
         SingleSymbol(SingleLengthCode(b, 3), 256);
         b.Put(4, 2).Len(17).Len(1);
     }},
    {"length_code_count_20", [](Bits& b) { b.Put(5, 20).Len(1).Len(1).Len(0).Put(2, 3); }},
    {"length_code_count_31_with_zero_run",
     [](Bits& b) {
         b.Put(5, 31).Len(2).Len(2).Len(2).Put(2, 3);
         for (int i = 0; i < 25; ++i) b.Len(5);
     }},
    {"position_count_15",
     [](Bits& b) {
         SingleSymbol(SingleLengthCode(b, 3), 65);
         b.Put(4, 15);
         for (int i = 0; i < 15; ++i) b.Len(4);
     }},
    {"symbol_count_511", [](Bits& b) { SingleLengthCode(b, 3).Put(9, 511); }},
    // Length-code symbol 2 with its 9-bit field: a run of 20 + 511 zeros.
    {"symbol_zero_run_past_510", [](Bits& b) { SingleLengthCode(b, 2).Put(9, 510).Put(9, 511); }},
    // 500 ones (length-code 3 gives length 1), then a run of 20 + 0 zeros passes 510.
    {"symbol_zero_run_ends_past_510",
     [](Bits& b) {
         b.Put(5, 4).Len(1).Len(0).Len(2).Put(2, 0).Len(2);  // codes: 0 -> "0", 2 -> "10", 3 -> "11"
         b.Put(9, 510);
         for (int i = 0; i < 500; ++i) b.Put(2, 3);
         b.Put(2, 2).Put(9, 0);
     }},
    {"single_length_code_19", [](Bits& b) { SingleLengthCode(b, 19); }},
    {"single_length_code_31", [](Bits& b) { SingleLengthCode(b, 31); }},
    {"single_symbol_510", [](Bits& b) { SingleSymbol(SingleLengthCode(b, 0), 510); }},
    {"single_symbol_511", [](Bits& b) { SingleSymbol(SingleLengthCode(b, 0), 511); }},
    {"single_position_14", [](Bits& b) { SinglePosition(SingleSymbol(SingleLengthCode(b, 0), 65), 14); }},
    {"single_position_15", [](Bits& b) { SinglePosition(SingleSymbol(SingleLengthCode(b, 0), 65), 15); }},
    // Lengths 1 and 2 only: half of the code space is unused.
    {"incomplete_length_code", [](Bits& b) { b.Put(5, 2).Len(1).Len(2); }},
    // Four codes of length 1: twice the code space, which 16-bit arithmetic
    // would take for a complete code and then fill the table past its end.
    {"overfull_length_code", [](Bits& b) { b.Put(5, 4).Len(1).Len(1).Len(1).Put(2, 0).Len(1); }},
    {"incomplete_symbol_code",
     [](Bits& b) {
         SingleLengthCode(b, 4);  // every symbol length is 2
         b.Put(9, 3);
     }},
    {"overfull_symbol_code",
     [](Bits& b) {
         SingleLengthCode(b, 3);  // every symbol length is 1
         b.Put(9, 4);
     }},
    {"incomplete_position_code",
     [](Bits& b) {
         SingleSymbol(SingleLengthCode(b, 0), 65);
         b.Put(4, 3).Len(1).Len(2).Len(0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Lh5BadTable, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(Lh5Decode, BadTableInALaterBlockIsFoundWhenThatBlockStarts) {
    Bits b;
    b.Put(16, 3);
    SinglePosition(SingleSymbol(SingleLengthCode(b, 0), 'x'), 0);
    b.Put(16, 5);
    b.Put(5, 20);
    const Bytes coded = b.Done();
    const Outcome three = Expand(coded, 3);
    EXPECT_EQ(three.error, "");
    EXPECT_EQ(three.out, Bytes(3, 'x'));
    EXPECT_EQ(Expand(coded, 4).error, "Bad decode table in archive!");
}

// A single-symbol block costs no bits per symbol; a match symbol with a
// single position class 0 copies from distance 1, starting in the spaces.
TEST(Lh5Decode, SingleValueTablesConsumeNoBits) {
    Bits b;
    b.Put(16, 2);
    SinglePosition(SingleSymbol(SingleLengthCode(b, 0), 256 + 2), 0);  // match length 5
    const Outcome o = Expand(b.Done(), 9);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.out, Bytes(10, 0x20)) << "two matches of 5 bytes; the second passes the target";
}

// A hand-made block with real codes: zero runs in the symbol lengths, the
// zero-run field of the length code, and position classes 0 to 3 with their
// extra bits; the first match reaches back into the initial spaces.
TEST(Lh5Decode, HandMadeBlockWithPositionClasses) {
    Bits b;
    b.Put(16, 8);
    // Length code: symbols 0, 1, 3, 4 with 2 bits each ("00", "01", "10", "11").
    b.Put(5, 5).Len(2).Len(2).Len(0).Put(2, 0).Len(2).Len(2);
    // Symbol lengths: 65 zeros, 'A' and 'B' 2 bits, 189 zeros, symbol 256 1 bit.
    b.Put(9, 257);
    for (int run : {18, 18, 18, 11}) b.Put(2, 1).Put(4, static_cast<uint32_t>(run - 3));
    b.Put(2, 3).Put(2, 3);
    for (int i = 0; i < 10; ++i) b.Put(2, 1).Put(4, 15);
    b.Put(2, 1).Put(4, 6);
    b.Put(2, 2);
    // Codes: 256 -> "0", 'A' -> "10", 'B' -> "11". Position classes 0..3: 2 bits each.
    b.Put(4, 4).Len(2).Len(2).Len(2).Len(2);
    b.Put(2, 2).Put(2, 3).Put(2, 3).Put(2, 2);  // A B B A
    b.Put(1, 0).Put(2, 3).Put(2, 0);            // length 3, position 4 (class 3, "00")
    b.Put(1, 0).Put(2, 2).Put(1, 1);            // length 3, position 3 (class 2, "1")
    b.Put(1, 0).Put(2, 1);                      // length 3, position 1
    b.Put(1, 0).Put(2, 0);                      // length 3, position 0
    const Outcome o = Expand(b.Done(), 16);
    EXPECT_EQ(o.error, "");
    const std::string expected = "ABBA ABA A A    ";
    EXPECT_EQ(std::string(o.out.begin(), o.out.end()), expected);
}

// Lengths sent with a count above 0 but all zero describe no code at all; such
// a table yields symbol 0 without consuming bits (never stale entries of an
// earlier block).
TEST(Lh5Decode, AllZeroLengthsYieldSymbolZero) {
    Bits b;
    b.Put(16, 2);
    SinglePosition(SingleSymbol(SingleLengthCode(b, 0), 'q'), 0);  // block 1: "qq"
    b.Put(16, 3);
    b.Put(5, 1).Len(0);  // length code: all zero
    b.Put(9, 5);         // five symbol lengths, each "length-code 0" = one zero
    b.Put(4, 1).Len(0);  // positions: all zero
    const Outcome o = Expand(b.Done(), 5);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.out, (Bytes{'q', 'q', 0, 0, 0}));
}

TEST(Lh5Decode, MatchesWrapAroundTheWindow) {
    // 8190 literals of a pattern, then a match reaching back across the end.
    Bytes data = TextData(8190, 41);
    const Bytes tail(data.begin(), data.begin() + 300);
    data.insert(data.end(), tail.begin(), tail.end());
    data.insert(data.end(), tail.begin(), tail.end());
    const Bytes coded = ls::RawRun(data, [](CodecIo& s) { LZH5Compress(s); });
    const Outcome o = Expand(coded, static_cast<int32_t>(data.size()));
    EXPECT_TRUE(o.out == data);
}

TEST(Lh5Decode, TargetSizeZeroReadsNothing) {
    const Bytes coded = ls::RawRun(TextData(5000, 3), [](CodecIo& s) { LZH5Compress(s); });
    const Outcome o = Expand(coded, 0);
    EXPECT_TRUE(o.out.empty());
    EXPECT_EQ(o.sourcePos, 0);
    EXPECT_EQ(o.checksum, 0);
}

TEST(Lh5Decode, EmptyInputIsTruncated) {
    // All-zero bits would decode (count 0 tables, every symbol literal 0);
    // beyond the few bytes a reader looks ahead they are data that is missing.
    const Outcome o = Expand({}, 100000);
    EXPECT_EQ(o.error, ECodedDataTruncated().Message());
    EXPECT_TRUE(o.out.empty());
}

TEST(Lh5Decode, TruncatedStreamStopsWithinOneBufferOfTheDataItHad) {
    const Bytes data = TextData(300000, 5);
    const Bytes coded = ls::RawRun(data, [](CodecIo& s) { LZH5Compress(s); });
    const Bytes cut(coded.begin(), coded.begin() + static_cast<long>(coded.size() / 2));
    const Outcome o = Expand(cut, static_cast<int32_t>(data.size()));
    EXPECT_EQ(o.error, ECodedDataTruncated().Message());
    // Output that matches the data is what the coded half held; past it at
    // most one output buffer may have been written.
    const size_t good = static_cast<size_t>(std::mismatch(o.out.begin(), o.out.end(), data.begin()).first - o.out.begin());
    EXPECT_GT(good, data.size() / 4);
    EXPECT_LE(o.out.size(), good + static_cast<size_t>(kCodecBufferSize));
    EXPECT_EQ(o.sourcePos, static_cast<int64_t>(cut.size()));
}

TEST(Lh5Decode, SourceShorterThanItsSizeFailsAtOnce) {
    const Bytes data = TextData(60000, 6);
    const Bytes coded = ls::RawRun(data, [](CodecIo& s) { LZH5Compress(s); });
    const Bytes cut(coded.begin(), coded.begin() + 1000);
    ReadOnlyMemoryStream src(cut.data(), cut.size());
    MemoryStream dst;
    int32_t sum = 0;
    EXPECT_THROW(RunCodec({.dest = dst,
                           .source = src,
                           .sourceSize = static_cast<int32_t>(coded.size()),
                           .targetSize = static_cast<int32_t>(data.size()),
                           .method = coLZH5,
                           .checksum = sum,
                           .expand = true}),
                 ECodedDataTruncated);
    EXPECT_LE(dst.Data().size(), static_cast<size_t>(kCodecBufferSize));
}

TEST(Lh5Decode, ShortTargetStopsAfterTheMatchThatReachesIt) {
    const Bytes data(1000, 'a');
    const Bytes coded = ls::RawRun(data, [](CodecIo& s) { LZH5Compress(s); });
    EXPECT_EQ(Expand(coded, 1).out, Bytes(1, 'a'));
    const Outcome two = Expand(coded, 2);
    EXPECT_EQ(two.out, Bytes(257, 'a')) << "literal, then one whole match of 256";
}

}  // namespace
}  // namespace pellmark::test
