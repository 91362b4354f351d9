// Run-length codec, marker 0x94.
#include <gtest/gtest.h>

#include "codec_test_util.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct EncodeCase {
    const char* name;
    Bytes data;
    Bytes coded;
};

// The count after the marker includes the literal before it, so 5, 5, 5 becomes 5, 0x94, 3. A pair
// stays as it is because its run form would take three bytes for two. A marker in the data becomes
// 0x94, 0, which is why a count of 0 cannot stand for a run.
TEST(RleCompress, Vectors) {
    const EncodeCase cases[] = {
        {"two equal bytes stay literals", {5, 5}, {5, 5}},
        {"three make a run", {5, 5, 5}, {5, 0x94, 3}},
        {"255 in one run", Repeat(255, 0x41), {0x41, 0x94, 255}},
        {"300 split after 255", Repeat(300, 0x41), {0x41, 0x94, 255, 0x41, 0x94, 45}},
        {"markers never run", {0x94, 0x94}, {0x94, 0, 0x94, 0}},
        {"first byte 0 is a literal", {0, 0}, {0, 0}},
        {"first byte 0 then a run", {0, 0, 0, 0}, {0, 0x94, 4}},
        {"run closed by another byte", {9, 9, 9, 9, 1}, {9, 0x94, 4, 1}},
        {"run closed by a marker", {9, 9, 9, 0x94, 9}, {9, 0x94, 3, 0x94, 0, 9}},
        {"run of two closed by another byte", {9, 9, 1, 2}, {9, 9, 1, 2}},
        {"marker then equal bytes", {0x94, 7, 7, 7}, {0x94, 0, 7, 0x94, 3}},
        {"open run closed at the end", {1, 2, 2, 2, 2, 2}, {1, 2, 0x94, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = c.data;
        // Cases whose coding grows get a run behind them so that the whole
        // still fits the output limit.
        const bool grows = c.coded.size() > data.size();
        // {0x94, 0x94} alone codes to 4 bytes and would raise. With 20 filler bytes behind it, 22
        // bytes go in and 7 come out. The filler value must differ from the last byte of each
        // growing case, or it would join that case's run.
        const Bytes input = grows ? Cat({data, Repeat(20, 0x10)}) : data;
        const Bytes expect = grows ? Cat({c.coded, Bytes{0x10, 0x94, 20}}) : c.coded;
        const auto r = Compress(input, coRLE);
        EXPECT_EQ(r.out, expect);
        EXPECT_EQ(r.result, static_cast<int32_t>(expect.size()));
        EXPECT_EQ(r.checksum, static_cast<int32_t>(ByteSum(input)));
    }
}

TEST(RleCompress, EmptyInputGivesEmptyOutput) {
    const auto r = Compress({}, coRLE);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.checksum, 0);
}

TEST(RleCompress, GrowingDataRaises) {
    // The escaped marker makes this 1, 0x94, 0, 2: four bytes for three.
    EXPECT_THROW(Compress({1, 0x94, 2}, coRLE), EUnableToCompress);
}

// A count of n adds n - 1 copies of the byte before the marker, so 0x41, 0x94, 4 gives four bytes
// in total. With nothing before the marker the repeated byte is 0, and 0x94, 3 yields two zeros.
TEST(RleExpand, Vectors) {
    const EncodeCase cases[] = {
        {"literals", {1, 2, 3}, {1, 2, 3}},
        {"run token", {0x41, 0x94, 4}, {0x41, 0x41, 0x41, 0x41}},
        {"escaped marker", {0x94, 0}, {0x94}},
        {"count 1 adds nothing", {7, 0x94, 1}, {7}},
        {"lone marker at the end", {7, 0x94}, {7, 0x94}},
        {"run after a marker token repeats the marker", {0x94, 0, 0x94, 3}, {0x94, 0x94, 0x94}},
        {"run at the start repeats 0", {0x94, 3}, {0, 0}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The data column holds the coded form here.
        const auto r = Expand(c.data, coRLE, 0);
        EXPECT_EQ(r.out, c.coded);
        EXPECT_EQ(r.checksum, static_cast<int32_t>(ByteSum(c.coded)));
    }
}

TEST(RleRoundTrip, MixedData) {
    Bytes runs;
    // Lengths go from 1 to 300 and so cross the 255 split. Neighbouring runs differ by 37 in value
    // and cannot merge. At i = 4 the value is 148, the marker itself, so runs of escaped markers
    // are covered too.
    for (int i = 0; i < 2000; ++i) runs.insert(runs.end(), static_cast<size_t>(i % 300 + 1), static_cast<uint8_t>(i * 37));
    const Bytes inputs[] = {
        Repeat(1, 9),
        Repeat(100000, 0),
        runs,
        Cat({Repeat(5000, 3), RandomBytes(3000, 1), Repeat(12000, 0x20)}),
    };
    for (const auto& data : inputs) {
        SCOPED_TRACE(data.size());
        const auto c = Compress(data, coRLE);
        const auto e = Expand(c.out, coRLE, 0);
        EXPECT_EQ(e.out, data);
        EXPECT_EQ(c.checksum, static_cast<int32_t>(ByteSum(data)));
        EXPECT_EQ(e.checksum, static_cast<int32_t>(ByteSum(data)));
    }
}

TEST(RleRoundTrip, KeyedMember) {
    // The last run is of 0x85, which key byte 0x11 turns into 0x94. A decoder that looked for
    // markers before removing the key could take such a byte for one.
    const Bytes data = Cat({Repeat(50, 'a'), RandomBytes(100, 3), Repeat(70, 0x94 ^ 0x11)});
    const int32_t key = 0x11223344;
    const auto plain = Compress(data, coRLE);
    const auto c = Compress(data, coRLE, key);
    // The key is applied to the coded bytes and leaves their number alone. Equal sizes also keep
    // the index into plain.out valid in the loop below.
    ASSERT_EQ(c.out.size(), plain.out.size());
    for (size_t i = 0; i < c.out.size(); ++i)
        ASSERT_EQ(c.out[i], plain.out[i] ^ static_cast<uint8_t>(key >> (8 * (i % 4)))) << i;
    const auto e = Expand(c.out, coRLE, 0, key, true);
    EXPECT_EQ(e.out, data);
    EXPECT_EQ(e.checksum, static_cast<int32_t>(ByteSum(data)));
}

}  // namespace
}  // namespace pellmark::test
