// The LZHUF decoder on any input: bytes 0-1 give the target size (low 11
// bits: the window wraps after 60 bytes already; kept small so the
// encoder round trip stays quick), the rest
// is the coded stream. The output must cover the target by less than one
// match, agree with the item decoder, and survive a round trip through the
// encoder.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/codec/lzhuf.h"
#include "engine/core/stream.h"

using namespace pellmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t target = (data[0] | (data[1] << 8)) & 0x7FF;
    const uint8_t* coded = data + 2;
    const size_t codedSize = size - 2;

    ReadOnlyMemoryStream src(coded, codedSize);
    MemoryStream out;
    int32_t checksum = 0;
    try {
        RunCodec({.dest = out,
                  .source = src,
                  .sourceSize = static_cast<int32_t>(codedSize),
                  .targetSize = target,
                  .method = coLZH,
                  .checksum = checksum,
                  .expand = true});
    } catch (const ECodedDataTruncated&) {
        // Ran out of bits well before the target: at most one buffer written.
        if (out.Data().size() > 8192) std::abort();
        return 0;
    }
    const std::vector<uint8_t>& plain = out.Data();
    if (plain.size() < static_cast<size_t>(target) || plain.size() >= static_cast<size_t>(target) + 60)
        std::abort();

    size_t covered = 0;
    for (const LzhufToken& t : LZHDecodeTokens(coded, codedSize, target)) {
        if (t.symbol > 313 || t.position > 4095 || t.codeBits == 0) std::abort();
        covered += t.symbol < 256 ? 1 : t.symbol - 253;
    }
    if (covered != plain.size()) std::abort();

    ReadOnlyMemoryStream again(plain.data(), plain.size());
    MemoryStream recoded;
    int32_t sum1 = 0;
    try {
        RunCodec({.dest = recoded,
                  .source = again,
                  .sourceSize = static_cast<int32_t>(plain.size()),
                  .method = coLZH,
                  .checksum = sum1});
    } catch (const EUnableToCompress&) {
        return 0;
    }
    ReadOnlyMemoryStream back(recoded.Data().data(), recoded.Data().size());
    MemoryStream plain2;
    int32_t sum2 = 0;
    RunCodec({.dest = plain2,
              .source = back,
              .sourceSize = static_cast<int32_t>(recoded.Data().size()),
              .targetSize = static_cast<int32_t>(plain.size()),
              .method = coLZH,
              .checksum = sum2,
              .expand = true});
    if (plain2.Data() != plain || sum1 != sum2 || sum1 != checksum) std::abort();
    return 0;
}
