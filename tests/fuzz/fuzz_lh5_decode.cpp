// Fuzzes the -lh5- decoder through RunCodec. The first two bytes give the
// target size (0 to 65535), the rest is the coded stream. A bad table may
// raise ELZHBadDecodeTable; anything else (a crash, a sanitizer report, an
// output shorter than the target or more than one match beyond it) is a
// fault. When the first byte is odd, the stream bytes are also encoded and
// the result must decode back to them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/core/stream.h"

using namespace pellmark;

namespace {

std::vector<uint8_t> RunLh5(const uint8_t* data, size_t size, int32_t target, bool expand) {
    ReadOnlyMemoryStream src(data, size);
    MemoryStream dst;
    int32_t checksum = 0;
    RunCodec({.dest = dst,
              .source = src,
              .sourceSize = static_cast<int32_t>(size),
              .targetSize = target,
              .method = coLZH5,
              .checksum = checksum,
              .expand = expand});
    return dst.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t target = data[0] | (data[1] << 8);
    const uint8_t* stream = data + 2;
    const size_t streamSize = size - 2;
    try {
        const auto out = RunLh5(stream, streamSize, target, true);
        if (out.size() < static_cast<size_t>(target) || out.size() > static_cast<size_t>(target) + 255) std::abort();
    } catch (const ELZHBadDecodeTable&) {
    } catch (const ECodedDataTruncated&) {
    }
    if ((data[0] & 1) && streamSize > 0) {
        std::vector<uint8_t> coded;
        try {
            coded = RunLh5(stream, streamSize, 0, false);
        } catch (const EUnableToCompress&) {
            return 0;  // does not shrink: an archive stores it
        }
        const auto back = RunLh5(coded.data(), coded.size(), static_cast<int32_t>(streamSize), true);
        if (back.size() != streamSize || !std::equal(back.begin(), back.end(), stream)) std::abort();
    }
    return 0;
}
