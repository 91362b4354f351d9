// Helpers for the codec tests: run one method over a byte vector, and a
// stream that records and breaks its reads and writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/core/exception.h"
#include "engine/core/stream.h"
#include "tests/native/support/checksum.h"
#include "tests/native/support/corpus.h"

namespace pellmark::test {

using pellmark::testing::Bytes;

// What one codec run leaves behind: the bytes in the destination stream, the checksum, and the
// written count that RunCodec returns.
struct CodecResult {
    Bytes out;
    int32_t checksum = 0;
    int32_t result = 0;
};

inline CodecResult Compress(const Bytes& data, uint8_t method, int32_t key = 0) {
    ReadOnlyMemoryStream src(data.data(), data.size());
    MemoryStream dst;
    CodecResult r;
    r.result = RunCodec({.dest = dst,
                         .source = src,
                         .sourceSize = static_cast<int32_t>(data.size()),
                         .method = method,
                         .checksum = r.checksum,
                         .key = key})
                   .written;
    r.out = dst.Data();
    return r;
}

// The caller has to supply targetSize, and out can be longer than that: an -lh5- match that
// reaches the target is written whole, so a target of 2 can yield 257 bytes. The keyed flag is
// separate from key, so a key of 0 can still be passed as a key.
inline CodecResult Expand(const Bytes& coded, uint8_t method, int32_t targetSize,
                          int32_t key = 0, bool keyed = false) {
    ReadOnlyMemoryStream src(coded.data(), coded.size());
    MemoryStream dst;
    CodecResult r;
    r.result = RunCodec({.dest = dst,
                         .source = src,
                         .sourceSize = static_cast<int32_t>(coded.size()),
                         .targetSize = targetSize,
                         .method = method,
                         .checksum = r.checksum,
                         .expand = true,
                         .keyed = keyed,
                         .key = key})
                   .written;
    r.out = dst.Data();
    return r;
}


// A stream over a byte vector that records every Read and Write, can hand
// out short reads and can fail on demand.
class ProbeStream : public Stream {
public:
    explicit ProbeStream(Bytes data = {}) : data_(std::move(data)) {}

    int32_t Read(void* buffer, int32_t count) override {
        // Logged before the failure check and the cap, so reads holds what the caller asked for,
        // even for a read that throws.
        reads.push_back(count);
        if (failRead) throw EReadError("probe read failed");
        // With maxRead 3 and ten bytes of data, a request for 8 is logged as 8, returns 3 and
        // moves the position to 3.
        if (maxRead > 0 && count > maxRead) count = maxRead;
        const int64_t left = static_cast<int64_t>(data_.size()) - pos_;
        // A position at or past the end makes left zero or negative, which gives a read of 0 bytes
        // instead of a copy out of range.
        const int32_t n = count <= 0 || left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(count, left));
        if (n > 0) std::copy(data_.begin() + pos_, data_.begin() + pos_ + n, static_cast<uint8_t*>(buffer));
        pos_ += n;
        return n;
    }
    int32_t Write(const void* buffer, int32_t count) override {
        writes.push_back(count);
        // A failed write is reported by the count 0, not by an exception as in Read, and stores
        // nothing; the attempt is still logged.
        if (failWrite) return 0;
        const auto* p = static_cast<const uint8_t*>(buffer);
        // Writes append at the end whatever the position is, and leave the position alone, so
        // Data() returns the initial bytes followed by those written.
        data_.insert(data_.end(), p, p + count);
        return count;
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : Size();
        pos_ = base + offset;
        return pos_;
    }
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }

    const Bytes& Data() const { return data_; }

    std::vector<int32_t> reads;
    std::vector<int32_t> writes;
    int32_t maxRead = 0;  // 0: no limit
    bool failRead = false;
    bool failWrite = false;

private:
    Bytes data_;
    int64_t pos_ = 0;
};

}  // namespace pellmark::test
