// The codec driver's public face: method numbers, the progress event, the
// codec errors and RunCodec. The archive component (TArchiver) owns one
// TCompThreadSafety and calls RunCodec with its own Key and OnShowProgress.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/exception.h"
#include "engine/core/stream.h"

namespace pellmark {

// One byte in the archive format.
enum TCompressionMethod : uint8_t {
    coNone = 0,
    coRLE = 1,
    coLZH = 2,
    coCustom = 3,
    coLZH5 = 4,
};

// var PercentageDone: a handler may set -1 to abort.
using TShowProgressEvent = std::function<void(int32_t& percentageDone)>;

class ELZHBadDecodeTable : public Exception {
public:
    ELZHBadDecodeTable() : Exception("Bad decode table in archive!") {}
};

class EUnableToCompress : public Exception {
public:
    EUnableToCompress() : Exception("Could not compress data, will store instead") {}
};

class TCompThreadSafety;  // all run state of one codec run; defined in codec_state.h

// Owns a working record; one per archive component. Not copyable.
class CodecRunner {
public:
    CodecRunner();
    ~CodecRunner();
    CodecRunner(const CodecRunner&) = delete;
    CodecRunner& operator=(const CodecRunner&) = delete;

    // Runs one method over one stream in one direction (expand = true decodes).
    // Compressing returns the coded size; expanding the result has no meaning.
    // checksum receives the data checksum when the run completes.
    int32_t RunCodec(Stream& dest, Stream& source, int32_t sourceSize, int32_t targetSize,
                     uint8_t method, int32_t& checksum, bool expand, bool keyed, int32_t key,
                     const TShowProgressEvent& onShowProgress);

private:
    std::unique_ptr<TCompThreadSafety> state_;
};

}  // namespace pellmark
