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

// Expanding: the coded data ended (the source delivered fewer bytes than its
// size, or a decoder went on reading well past the last coded byte) before
// the expanded size was reached. Raised at once, so a damaged member never
// turns into a long run of invented output.
class ECodedDataTruncated : public Exception {
public:
    ECodedDataTruncated() : Exception("Coded data ends before the member is complete") {}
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
    // Expanding, a progress answer of -1 stops the decoder at once: nothing
    // more is written, checksum is left as it was and Aborted() is true.
    // Compressing, the coder ends on the data it has seen.
    int32_t RunCodec(Stream& dest, Stream& source, int32_t sourceSize, int32_t targetSize,
                     uint8_t method, int32_t& checksum, bool expand, bool keyed, int32_t key,
                     const TShowProgressEvent& onShowProgress);

    // A run hands the processor on at every 8 KiB refill and flush, so that
    // the program's other threads keep running. A background worker with
    // nothing to hand it to turns that off: on a busy machine every yield
    // gives away the rest of its time slice.
    void SetYieldsProcessor(bool yields);

    // True when the last run was stopped by a progress answer of -1.
    bool Aborted() const { return aborted_; }

private:
    bool aborted_ = false;
    std::unique_ptr<TCompThreadSafety> state_;
};

}  // namespace pellmark
