// Codec throughput: decode and encode MB/s of methods 0 (stored), 1 (run-
// length), 2 (LZHUF) and 4 (-lh5-) through RunCodec on a mixed corpus.
//
// Also a small raw-stream tool for scripts/bench-peers.sh:
//   codec_bench raw decode METHOD TARGET_SIZE IN_FILE [OUT_FILE]
//   codec_bench raw encode METHOD IN_FILE [OUT_FILE]
// It reads the whole input file, runs one RunCodec and prints the checksum
// (and writes the output when a file is named).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/core/stream.h"
#include "tests/native/support/corpus.h"

namespace {

using namespace pellmark;
using Bytes = std::vector<uint8_t>;

// Discards what is written; keeps the count.
class NullStream : public Stream {
public:
    // Nothing written is kept, so a read reports zero bytes, as at the end of a stream.
    int32_t Read(void*, int32_t) override { return 0; }
    // The full count is reported as written, so the codec carries on as with a real destination
    // while the timing holds no storage cost.
    int32_t Write(const void*, int32_t count) override {
        size_ += count;
        return count;
    }
    // Moves nothing: whatever the arguments, the answer is the number of bytes written so far.
    // That suits only a sink filled front to back.
    int64_t Seek(int64_t, SeekOrigin) override { return size_; }
    int64_t size_ = 0;
};

// About 4 MB of text, executable-like data and runs.
const Bytes& MixedCorpus() {
    // Built on the first call and shared by reference afterwards, so later callers neither pay for
    // the generation nor see different bytes.
    static const Bytes data = [] {
        Bytes b;
        // Four rounds of 500,000, 400,000 and 100,000 bytes are requested, 4,000,000 in all. The
        // second argument changes with the round (11 to 14 for the text), so no two calls get the
        // same arguments.
        for (uint32_t i = 0; i < 4; ++i) {
            Bytes t = pellmark::testing::TextData(500000, 11 + i);
            Bytes x = pellmark::testing::BinaryData(400000, 21 + i);
            Bytes r = pellmark::testing::RunData(100000, 31 + i);
            b.insert(b.end(), t.begin(), t.end());
            b.insert(b.end(), x.begin(), x.end());
            b.insert(b.end(), r.begin(), r.end());
        }
        return b;
    }();
    return data;
}

// Run-length coding only pays on runs; it gets a corpus of its own.
const Bytes& RunCorpus() {
    static const Bytes data = pellmark::testing::RunData(4000000, 41);
    return data;
}

// Both benchmarks choose their input here, so encode and decode of one method work on the same
// plain bytes. The coRLE figures come from different data than the others.
const Bytes& CorpusFor(uint8_t method) { return method == coRLE ? RunCorpus() : MixedCorpus(); }

// Prepares the input of BM_Decode. It leaves expand at its default, where the decoding calls set
// it to true.
Bytes Encode(const Bytes& plain, uint8_t method) {
    ReadOnlyMemoryStream src(plain.data(), plain.size());
    MemoryStream dst;
    int32_t checksum = 0;
    RunCodec({.dest = dst,
              .source = src,
              .sourceSize = static_cast<int32_t>(plain.size()),
              .method = method,
              .checksum = checksum});
    return dst.Data();
}

void BM_Encode(benchmark::State& state) {
    const auto method = static_cast<uint8_t>(state.range(0));
    const Bytes& plain = CorpusFor(method);
    for (auto _ : state) {
        // Source and sink are made anew in each iteration because a run consumes the source; a
        // reused one would start at its end.
        ReadOnlyMemoryStream src(plain.data(), plain.size());
        NullStream dst;
        int32_t checksum = 0;
        RunCodec({.dest = dst,
                  .source = src,
                  .sourceSize = static_cast<int32_t>(plain.size()),
                  .method = method,
                  .checksum = checksum});
        // Keeps the result observable, so the compiler cannot drop work whose output nobody reads.
        benchmark::DoNotOptimize(checksum);
    }
    // Counts plain bytes, as BM_Decode does, so the two rates share one basis however small the
    // coded form is.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}

void BM_Decode(benchmark::State& state) {
    const auto method = static_cast<uint8_t>(state.range(0));
    const Bytes& plain = CorpusFor(method);
    // Coded before the loop starts, so encoding stays out of the decode time.
    const Bytes coded = Encode(plain, method);
    for (auto _ : state) {
        ReadOnlyMemoryStream src(coded.data(), coded.size());
        NullStream dst;
        int32_t checksum = 0;
        RunCodec({.dest = dst,
                  .source = src,
                  .sourceSize = static_cast<int32_t>(coded.size()),
                  .targetSize = static_cast<int32_t>(plain.size()),
                  .method = method,
                  .checksum = checksum,
                  .expand = true});
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
    // Coded size as a percentage of the plain size: 1,000,000 coded bytes for 4,000,000 plain ones
    // give 25, and a value above 100 means the data grew.
    state.counters["ratio%"] = 100.0 * static_cast<double>(coded.size()) / static_cast<double>(plain.size());
}

BENCHMARK(BM_Encode)->ArgName("method")->Arg(coNone)->Arg(coRLE)->Arg(coLZH)->Arg(coLZH5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->ArgName("method")->Arg(coNone)->Arg(coRLE)->Arg(coLZH)->Arg(coLZH5)->Unit(benchmark::kMillisecond);

Bytes ReadAll(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::exit(2);
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // A size of zero or less gives an empty vector, and the read below is then skipped.
    Bytes data(size > 0 ? static_cast<size_t>(size) : 0);
    if (!data.empty() && std::fread(data.data(), 1, data.size(), f) != data.size()) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    std::fclose(f);
    return data;
}

int RawTool(int argc, char** argv) {
    // argc includes the program name and "raw". Decode therefore needs six entries up to IN, and
    // encode, which has no TARGET_SIZE, needs five.
    const bool decode = argc >= 6 && std::strcmp(argv[2], "decode") == 0;
    const bool encode = argc >= 5 && std::strcmp(argv[2], "encode") == 0;
    if (!decode && !encode) {
        std::fprintf(stderr,
                     "usage: %s raw decode METHOD TARGET_SIZE IN [OUT]\n"
                     "       %s raw encode METHOD IN [OUT]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const auto method = static_cast<uint8_t>(std::atoi(argv[3]));
    const int32_t target = decode ? static_cast<int32_t>(std::atol(argv[4])) : 0;
    // TARGET_SIZE shifts the file names by one: IN and OUT are argv[5] and argv[6] for decode,
    // argv[4] and argv[5] for encode.
    const char* inPath = argv[decode ? 5 : 4];
    const char* outPath = argc > (decode ? 6 : 5) ? argv[decode ? 6 : 5] : nullptr;
    const Bytes input = ReadAll(inPath);
    ReadOnlyMemoryStream src(input.data(), input.size());
    MemoryStream mem;
    NullStream null;
    // The casts give both branches the common type Stream&, which the conditional operator cannot
    // find for two sibling classes by itself.
    Stream& dst = outPath ? static_cast<Stream&>(mem) : static_cast<Stream&>(null);
    int32_t checksum = 0;
    try {
        RunCodec({.dest = dst,
                  .source = src,
                  .sourceSize = static_cast<int32_t>(input.size()),
                  .targetSize = target,
                  .method = method,
                  .checksum = checksum,
                  .expand = decode});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The output file is opened only after RunCodec has returned, so a codec error leaves an
    // existing file as it was.
    if (outPath) {
        std::ofstream out(outPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(mem.Data().data()), static_cast<std::streamsize>(mem.Data().size()));
    }
    std::printf("checksum %08x\n", static_cast<uint32_t>(checksum));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before the benchmark library sees the arguments, since it would reject the tool's own
    // words as unrecognized.
    if (argc > 1 && std::strcmp(argv[1], "raw") == 0) return RawTool(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
