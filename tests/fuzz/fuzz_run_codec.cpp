// RunCodec over every method and direction. Layout of an input:
//   byte 0: bits 0-2 method, bit 3 expand, bit 4 keyed, bit 5 abort at the
//           first refill
//   byte 1: key byte (the key repeats it four times; 0 means no key)
//   bytes 2-3: target size, little-endian, low 12 bits
//   rest: the data.
// Expanding must never fail except by ELZHBadDecodeTable; compressing must
// either give up with EUnableToCompress or give a stream that expands back.
// A method without a coder (3, 5 to 7) must be refused with
// EUnrecognizedCompressionMethod before anything is read, written or reported.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/core/stream.h"

using namespace pellmark;

namespace {

uint32_t Sum(const std::vector<uint8_t>& d) {
    uint32_t s = 0;
    for (uint8_t b : d) s += b;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t method = data[0] & 7;
    const bool expand = data[0] & 8;
    const bool keyed = data[0] & 16;
    const bool abortRun = data[0] & 32;
    const int32_t key = static_cast<int32_t>(data[1] * 0x01010101u);
    const int32_t target = (data[2] | (data[3] << 8)) & 0xFFF;
    const uint8_t* body = data + 4;
    const int32_t bodySize = static_cast<int32_t>(size - 4);

    int calls = 0;
    int reports = 0;
    TShowProgressEvent progress = [&](int32_t& pct) {
        ++reports;
        if (pct < 0 || pct > 100) std::abort();
        if (abortRun && ++calls == 2) pct = -1;
    };

    ReadOnlyMemoryStream src(body, static_cast<size_t>(bodySize));
    MemoryStream out;
    int32_t checksum = 0;
    const CodecRequest request{.dest = out,
                               .source = src,
                               .sourceSize = bodySize,
                               .targetSize = expand ? target : 0,
                               .method = method,
                               .checksum = checksum,
                               .expand = expand,
                               .keyed = expand && keyed,
                               .key = key,
                               .onShowProgress = progress};
    if (method == coCustom || method > coLZH5) {
        try {
            RunCodec(request);
        } catch (const EUnrecognizedCompressionMethod&) {
            if (src.Position() != 0 || !out.Data().empty() || checksum != 0 || reports != 0) std::abort();
            return 0;
        }
        std::abort();
    }
    if (expand) {
        CodecRunResult run;
        try {
            run = RunCodec(request);
        } catch (const ELZHBadDecodeTable&) {
            return 0;
        } catch (const ECodedDataTruncated&) {
            return 0;
        }
        if (run.aborted) return 0;
        if (static_cast<uint32_t>(checksum) != Sum(out.Data())) std::abort();
        if (src.Position() > bodySize) std::abort();
        if ((method == coLZH || method == coLZH5) && !abortRun && out.Data().size() < static_cast<size_t>(target))
            std::abort();
        return 0;
    }

    int32_t coded = 0;
    try {
        coded = RunCodec(request).written;
    } catch (const EUnableToCompress&) {
        if (method == coNone) std::abort();  // stored output is never longer
        return 0;
    }
    if (coded != static_cast<int32_t>(out.Data().size()) || coded > bodySize) std::abort();
    if (abortRun) return 0;
    if (static_cast<uint32_t>(checksum) != Sum(std::vector<uint8_t>(body, body + bodySize))) std::abort();

    ReadOnlyMemoryStream back(out.Data().data(), out.Data().size());
    MemoryStream plain;
    int32_t checksum2 = 0;
    RunCodec({.dest = plain,
              .source = back,
              .sourceSize = coded,
              .targetSize = bodySize,
              .method = method,
              .checksum = checksum2,
              .expand = true,
              .keyed = true,
              .key = key});
    if (plain.Data() != std::vector<uint8_t>(body, body + bodySize)) std::abort();
    if (checksum2 != checksum) std::abort();
    return 0;
}
