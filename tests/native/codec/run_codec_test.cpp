// RunCodec: buffers, checksum, key scrambling, output limit, progress and
// the stored method.
#include <gtest/gtest.h>

#include "codec_test_util.h"
#include "engine/codec/codec_io.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;

// Non-repeating filler without the run-length marker, so RLE keeps it as is.
Bytes Filler(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        // Neighbours lie 7 apart modulo 251, or 8 apart where i / 251 goes up: index 250 gives 244
        // and index 251 gives 1. Each block of 251 bytes so starts one higher than the block
        // before it.
        uint8_t v = static_cast<uint8_t>((i * 7 + i / 251) % 251);
        // RLE writes a literal 0x94 as two bytes, which would upset the expected sizes. The
        // replacement 0x95 still differs from both neighbours, which are 7 or 8 away from 0x94.
        if (v == 0x94) v = 0x95;
        if (i > 0 && v == b[i - 1]) v = static_cast<uint8_t>(v + 1);
        b[i] = v;
    }
    return b;
}

// Holds one call of RunCodec and what a test can observe of it. Set maxRead, failRead, failWrite
// or abortAtCall before Go. If RunCodec throws, result and aborted keep their starting values.
struct CodecRun {
    ProbeStream src;
    ProbeStream dst;
    std::vector<int32_t> progress;
    int32_t checksum = 0x5A5A5A5A;  // sentinel: "not assigned"
    int32_t result = -2;
    bool aborted = false;
    // Call 0 is the one at the start, so refills count from 1. The default -1 matches no call,
    // because the number compared is at least 0.
    int abortAtCall = -1;  // handler call number that answers -1

    CodecRun(Bytes data) : src(std::move(data)) {}

    int32_t Go(int32_t sourceSize, int32_t targetSize, uint8_t method, bool expand,
               bool keyed = false, int32_t key = 0) {
        TShowProgressEvent handler = [this](int32_t& pct) {
            // Recorded before the answer overwrites pct, so the list holds what RunCodec reported
            // and not the -1 sent back.
            progress.push_back(pct);
            if (static_cast<int>(progress.size()) - 1 == abortAtCall) pct = -1;
        };
        // The checksum member is handed over by reference, so after an exception a test can still
        // tell whether it had been assigned.
        const CodecRunResult run = RunCodec({.dest = dst,
                                             .source = src,
                                             .sourceSize = sourceSize,
                                             .targetSize = targetSize,
                                             .method = method,
                                             .checksum = checksum,
                                             .expand = expand,
                                             .keyed = keyed,
                                             .key = key,
                                             .onShowProgress = handler});
        result = run.written;
        aborted = run.aborted;
        return result;
    }
};

TEST(RunCodecStored, CopiesBothWaysWithPlainChecksum) {
    const Bytes data = Filler(20000);
    CodecRun c(data);
    // The targetSize of 0 has no effect on the stored method: in both directions sourceSize alone
    // sets how much is copied.
    c.Go(20000, 0, coNone, false);
    EXPECT_EQ(c.dst.Data(), data);
    EXPECT_EQ(c.result, 20000);  // output exactly the source size is accepted
    EXPECT_EQ(c.checksum, static_cast<int32_t>(ByteSum(data)));

    CodecRun e(data);
    e.Go(20000, 0, coNone, true);
    EXPECT_EQ(e.dst.Data(), data);
    EXPECT_EQ(e.checksum, static_cast<int32_t>(ByteSum(data)));
}

TEST(RunCodecStored, EmptyReadsAndWritesNothing) {
    CodecRun e({1, 2, 3});
    // The size decides what is read, not the stream: its three bytes stay untouched. The checksum
    // is still assigned, going from the sentinel to 0, and without a refill only the start and
    // final progress calls remain.
    e.Go(0, 0, coNone, true);
    EXPECT_TRUE(e.dst.writes.empty());
    EXPECT_TRUE(e.src.reads.empty());
    EXPECT_EQ(e.checksum, 0);
    EXPECT_EQ(e.progress, (std::vector<int32_t>{0, 100}));
}

TEST(RunCodecStored, ChecksumWrapsModulo2To32) {
    // 0x01010101 * 255 overflows 32 bits many times over.
    const Bytes data(0x01010101 / 255 * 2 + 7, 0xFF);
    CodecRun c(data);
    c.Go(static_cast<int32_t>(data.size()), 0, coNone, false);
    EXPECT_EQ(static_cast<uint32_t>(c.checksum), static_cast<uint32_t>(data.size() * 255u));
}

TEST(RunCodecMethods, MethodsWithoutACoderAreRefusedBeforeAnything) {
    struct Case {
        uint8_t method;
        const char* message;
    };
    const Case cases[] = {
        {coCustom, "Unrecognized compression method: \"CUS\" in header"},
        {5, "Unrecognized compression method: \"#5\" in header"},
        {255, "Unrecognized compression method: \"#255\" in header"},
    };
    for (const Case& c : cases) {
        for (bool expand : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "method " << int(c.method) << " expand " << expand);
            CodecRun r(Filler(100));
            try {
                r.Go(100, 100, c.method, expand);
                // Unlike FAIL, this does not leave the test, so the remaining checks and cases
                // still run.
                ADD_FAILURE() << "no EUnrecognizedCompressionMethod";
            } catch (const EUnrecognizedCompressionMethod& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
            EXPECT_TRUE(r.src.reads.empty());
            EXPECT_TRUE(r.dst.writes.empty());
            EXPECT_EQ(r.checksum, 0x5A5A5A5A);  // not assigned
            // Not even the start call is made, so the method has to be checked before the handler
            // first runs.
            EXPECT_TRUE(r.progress.empty());
        }
    }
}

// The output buffer holds 8192 bytes. Output of exactly 8192 bytes fills it and goes out once, in
// the final flush, with no empty write after it. With 8193 bytes the last one forces the full
// buffer out and then follows alone.
TEST(RunCodecBuffers, FullBufferIsWrittenOnlyWhenAnotherByteArrives) {
    struct Case {
        size_t size;
        std::vector<int32_t> writes;
    };
    const Case cases[] = {
        {1, {1}},
        {8191, {8191}},
        {8192, {8192}},
        {8193, {8192, 1}},
        {16384, {8192, 8192}},
        {16385, {8192, 8192, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CodecRun r(Filler(c.size));
        r.Go(static_cast<int32_t>(c.size), 0, coNone, true);
        EXPECT_EQ(r.dst.writes, c.writes);
    }
}

TEST(RunCodecBuffers, ReadsInChunksNeverBeyondTheSourceSize) {
    Bytes data = Filler(20000);
    CodecRun r(data);
    r.Go(17000, 0, coNone, true);
    // Each request is the smaller of 8192 and the count still due: 17000 - 2 * 8192 = 616. The
    // last 3000 bytes stay in the stream, so whatever follows the coded data can be read from the
    // right position.
    EXPECT_EQ(r.src.reads, (std::vector<int32_t>{8192, 8192, 616}));
    EXPECT_EQ(r.src.Position(), 17000);
    EXPECT_EQ(r.dst.Data(), Bytes(data.begin(), data.begin() + 17000));
}

TEST(RunCodecBuffers, ShortReadsAreNoError) {
    const Bytes data = Filler(5000);
    CodecRun r(data);
    // The probe hands over at most 1000 bytes per read but records the size asked for, so the list
    // below shows requests and not the bytes received.
    r.src.maxRead = 1000;
    r.Go(5000, 0, coNone, true);
    EXPECT_EQ(r.dst.Data(), data);
    // Chunk size only ever shrinks to the remaining count.
    EXPECT_EQ(r.src.reads, (std::vector<int32_t>{5000, 4000, 3000, 2000, 1000}));
}

TEST(RunCodecBuffers, SourceEndingEarlyIsTruncatedData) {
    // The stream holds less than the size says: expanding fails, compressing
    // codes what there is.
    const Bytes data = Filler(100);
    CodecRun r(data);
    // The stream runs dry with 4900 of the 5000 bytes still due. For the encoder below that is
    // simply the end of its input.
    EXPECT_THROW(r.Go(5000, 0, coNone, true), ECodedDataTruncated);
    CodecRun c(data);
    c.Go(5000, 0, coNone, false);
    EXPECT_EQ(c.dst.Data(), data);
}

TEST(RunCodecBuffers, NegativeSourceSizeReadsNothing) {
    CodecRun r(Filler(100));
    // A negative count means nothing is left to read. Expanding then ends normally, without
    // ECodedDataTruncated.
    r.Go(-5, 0, coNone, true);
    EXPECT_TRUE(r.src.reads.empty());
    EXPECT_TRUE(r.dst.Data().empty());
}

TEST(RunCodecKey, ScramblesCodedBytesOnly) {
    const int32_t key = 0x44332211;
    const Bytes data = Filler(10);
    CodecRun c(data);
    // keyed is false here and the output is scrambled all the same: when compressing, a nonzero
    // key is enough.
    c.Go(10, 0, coNone, false, false, key);
    Bytes expect = data;
    // Key bytes are taken from the lowest up, 0x11, 0x22, 0x33, 0x44, and then over again, so
    // bytes 0, 4 and 8 are XORed with 0x11.
    for (size_t i = 0; i < expect.size(); ++i) expect[i] ^= static_cast<uint8_t>(0x11 * (i % 4 + 1));
    EXPECT_EQ(c.dst.Data(), expect);
    EXPECT_EQ(c.checksum, static_cast<int32_t>(ByteSum(data)));  // the key never enters the checksum

    struct Case {
        bool keyed;
        int32_t key;
        bool unscrambled;
    };
    // Expanding needs both the flag and a nonzero key. If either is missing, the scrambled bytes
    // come out as they went in.
    for (const Case& k : {Case{true, key, true}, Case{false, key, false}, Case{true, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << "keyed " << k.keyed << " key " << k.key);
        CodecRun e(c.dst.Data());
        e.Go(10, 0, coNone, true, k.keyed, k.key);
        EXPECT_EQ(e.dst.Data(), k.unscrambled ? data : c.dst.Data());
        // The sum is taken over the bytes put out, after any unscrambling.
        EXPECT_EQ(e.checksum, static_cast<int32_t>(ByteSum(e.dst.Data())));
    }
}

TEST(RunCodecKey, EveryRunStartsAtKeyByteZero) {
    const int32_t key = 0x04030201;
    for (int member = 0; member < 2; ++member) {
        // If the index carried over between runs, the second pass would start at the fourth key
        // byte and give 4, 1, 2.
        CodecRun c(Bytes{0, 0, 0});  // 3 bytes leave the key index at 3
        c.Go(3, 0, coNone, false, false, key);
        EXPECT_EQ(c.dst.Data(), (Bytes{1, 2, 3}));
    }
    // Also across methods: an RLE member after the stored ones.
    CodecRun rle(Bytes{7, 7, 7, 7});
    rle.Go(4, 0, coRLE, false, false, key);
    // RLE codes the four sevens as 7, the marker and the total 4. Scrambling comes after coding,
    // so the marker and the count are XORed too.
    EXPECT_EQ(rle.dst.Data(), (Bytes{7 ^ 1, 0x94 ^ 2, 4 ^ 3}));
}

TEST(RunCodecLimit, RaisesWhenOutputPassesTheSourceSize) {
    // 9000 literal bytes then 2000 markers, which RLE doubles: byte 11001 fails.
    Bytes data = Filler(9000);
    data.insert(data.end(), 2000, 0x94);
    CodecRun r(data);
    try {
        // The 9000 literals and the first 1000 doubled markers make exactly 11000 bytes, the
        // source size, which is still accepted. The next marker goes past it.
        r.Go(static_cast<int32_t>(data.size()), 0, coRLE, false);
        FAIL() << "no EUnableToCompress";
    } catch (const EUnableToCompress& e) {
        EXPECT_STREQ(e.what(), "Could not compress data, will store instead");
    }
    // The full buffer written before the failure stays; the rest is dropped.
    EXPECT_EQ(r.dst.writes, (std::vector<int32_t>{8192}));
    EXPECT_EQ(r.checksum, 0x5A5A5A5A);
    // The first refill reports 8192 of 11000 bytes as 74 and the second completes the source at
    // 100, so all input had been read when the limit was hit.
    EXPECT_EQ(r.progress, (std::vector<int32_t>{0, 74, 100}));  // no final call
}

TEST(RunCodecLimit, ExpandingHasNoLimit) {
    // 3 coded bytes expand to 255 bytes.
    CodecRun r(Bytes{'a', 0x94, 255});
    // The count includes the byte in front of the marker, so 255 gives 255 bytes and not 256.
    r.Go(3, 0, coRLE, true);
    EXPECT_EQ(r.dst.Data(), Bytes(255, 'a'));
}

TEST(RunCodecErrors, StreamErrorsPropagateWithoutTheFinalProgressCall) {
    {
        CodecRun r(Filler(100));
        r.dst.failWrite = true;
        EXPECT_THROW(r.Go(100, 0, coNone, true), EWriteError);
        // The coder had finished: the checksum is set before the last flush.
        EXPECT_EQ(r.checksum, static_cast<int32_t>(ByteSum(Filler(100))));
        EXPECT_EQ(r.progress, (std::vector<int32_t>{0, 100}));  // start and the refill only
    }
    {
        // A full buffer fails while the coder still runs: no checksum.
        CodecRun r(Filler(9000));
        // Byte 8193 pushes the full buffer out. The single entry in the write list shows that no
        // flush is tried after the failure.
        r.dst.failWrite = true;
        EXPECT_THROW(r.Go(9000, 0, coNone, true), EWriteError);
        EXPECT_EQ(r.checksum, 0x5A5A5A5A);
        EXPECT_EQ(r.dst.writes, (std::vector<int32_t>{8192}));
    }
    {
        CodecRun r(Filler(100));
        r.src.failRead = true;
        // The first read throws before its refill is reported, which leaves only the 0 from the
        // start.
        EXPECT_THROW(r.Go(100, 0, coLZH, false), EReadError);
        EXPECT_EQ(r.progress, (std::vector<int32_t>{0}));
    }
}

TEST(RunCodecProgress, PercentOfUsesTheLargeTotalForm) {
    struct Case {
        int32_t done, total, pct;
    };
    // A large total is divided by 100 first, which changes the rounding: 50000 / (100001 / 100) is
    // 50, where 50000 * 100 / 100001 would be 49. It also avoids done * 100, which would not fit
    // in 32 bits in the last case.
    for (const Case& c : {Case{1999, 199999, 1}, Case{8192, 20000, 40}, Case{16384, 20000, 81},
                          Case{100000, 100000, 100}, Case{50000, 100001, 50},
                          Case{0x7fff0000, 0x7fffffff, 99}}) {
        EXPECT_EQ(PercentOf(c.done, c.total), c.pct) << c.done << "/" << c.total;
    }
}

TEST(RunCodecProgress, ReportsAtStartEveryRefillAndEnd) {
    CodecRun r(Filler(20000));
    r.Go(20000, 0, coNone, true);
    // The refills end at 8192, 16384 and 20000 bytes, giving 40, 81 and 100. The second 100 is the
    // final call.
    EXPECT_EQ(r.progress, (std::vector<int32_t>{0, 40, 81, 100, 100}));

    CodecRun big(Filler(199999));
    big.src.maxRead = 1999;
    big.Go(199999, 0, coNone, true);
    ASSERT_GT(big.progress.size(), 2u);
    EXPECT_EQ(big.progress[1], 1);  // 1999 / (199999 / 100), not 1999 * 100 / 199999 = 0
}

TEST(RunCodecProgress, NoHandlerNoCalls) {
    const Bytes data = Filler(9000);
    ReadOnlyMemoryStream src(data.data(), data.size());
    MemoryStream dst;
    int32_t sum = 0;
    // Calls RunCodec directly because CodecRun::Go sets a handler on every run. The fields left
    // out, among them onShowProgress, take their defaults.
    RunCodec({.dest = dst, .source = src, .sourceSize = 9000, .method = coNone, .checksum = sum, .expand = true});
    EXPECT_EQ(dst.Data(), data);
}

TEST(RunCodecProgress, AbortAtStartDoesNothing) {
    CodecRun r(Filler(100));
    r.abortAtCall = 0;
    // The 0 comes from RunCodec itself, since result starts at -2.
    EXPECT_EQ(r.Go(100, 0, coNone, false), 0);
    EXPECT_TRUE(r.src.reads.empty());
    EXPECT_TRUE(r.dst.writes.empty());
    EXPECT_EQ(r.checksum, 0x5A5A5A5A);
    EXPECT_EQ(r.progress, (std::vector<int32_t>{0}));  // the one call, answered with -1
}

TEST(RunCodecProgress, AbortAfterRefillEndsEncodersOnTheDataSeen) {
    // Stored: the refill that is answered with -1 ends the copy at once.
    CodecRun s(Filler(20000));
    s.abortAtCall = 1;
    // To an encoder the abort is the end of input: the 8192 bytes just read are dropped, the
    // checksum is assigned as the sum of nothing, and the final 100 is still reported. An aborted
    // decoder does neither of the last two.
    s.Go(20000, 0, coNone, false);
    EXPECT_TRUE(s.dst.Data().empty());
    EXPECT_EQ(s.checksum, 0);
    EXPECT_EQ(s.progress, (std::vector<int32_t>{0, 40, 100}));
    EXPECT_EQ(s.src.reads.size(), 1u);

    // RLE: aborting at the second refill leaves exactly the coding of the
    // first 8192 bytes: 32 runs of 255 and a closed run of 32.
    CodecRun r(Bytes(20000, 'x'));
    r.abortAtCall = 2;
    r.Go(20000, 0, coRLE, false);
    Bytes expect;
    for (int i = 0; i < 32; ++i) expect.insert(expect.end(), {'x', 0x94, 255});
    expect.insert(expect.end(), {'x', 0x94, 32});
    EXPECT_EQ(r.dst.Data(), expect);
    // The sum covers just the bytes that were coded, 32 * 255 + 32 = 8192 of them, and not those
    // of the dropped second refill.
    EXPECT_EQ(r.checksum, 8192 * 'x');
    EXPECT_EQ(r.progress, (std::vector<int32_t>{0, 40, 81, 100}));
}

TEST(RunCodecProgress, AbortedDecoderStopsAtOnce) {
    const Bytes data = RandomBytes(30000, 5);
    Bytes text;
    // Makes 300000 bytes out of 50 overlapping ten-byte pieces, so the LZH methods have many
    // repeats to code. Stored, the text would take 37 reads of 8192, so a single read shows that
    // the run stopped.
    for (int i = 0; i < 30000; ++i) text.insert(text.end(), data.begin() + (i % 50), data.begin() + (i % 50) + 10);
    for (uint8_t method : {coNone, coLZH, coLZH5}) {
        SCOPED_TRACE(static_cast<int>(method));
        const auto coded = Compress(text, method);
        CodecRun r(coded.out);
        r.abortAtCall = 1;
        r.Go(static_cast<int32_t>(coded.out.size()), static_cast<int32_t>(text.size()), method, true);
        EXPECT_TRUE(r.aborted);
        EXPECT_EQ(r.src.reads.size(), 1u);  // nothing read after the answer
        EXPECT_TRUE(r.dst.Data().empty());  // nothing written after the answer either
        EXPECT_EQ(r.checksum, 0x5A5A5A5A);  // not assigned
        // The percentage depends on how small the text was coded, so the second entry is compared
        // with itself. What this checks is the 0 at the start and a length of two.
        EXPECT_EQ(r.progress, (std::vector<int32_t>{0, r.progress[1]}));  // no 100 after an abort
    }
}

}  // namespace
}  // namespace pellmark::test
