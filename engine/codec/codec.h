// The codec driver's public face: method numbers and their identifiers, the
// progress event, the codec errors, and RunCodec with its request. The
// archive component (TArchiver) fills a request per member with its own Key
// and OnShowProgress.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// The three-character identifier of a method ("NON", "RLE", "LZH", "CUS",
// "LH5"); empty for an unknown ordinal.
std::string MethodIdentifier(uint8_t method);
// The method an identifier names, compared exactly; none for another text.
std::optional<TCompressionMethod> MethodFromIdentifier(const std::string& id);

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

// A method that cannot be coded here: an archive header's identifier that
// no one recognises, a member's method number outside the five, or a run
// asked of a method the codec has no coder for.
class EUnrecognizedCompressionMethod : public Exception {
public:
    explicit EUnrecognizedCompressionMethod(const std::string& id)
        : Exception("Unrecognized compression method: \"" + id + "\" in header") {}
    // Names the method by its identifier, or as "#n" when it has none.
    static EUnrecognizedCompressionMethod ForNumber(uint8_t method) {
        const std::string id = MethodIdentifier(method);
        return EUnrecognizedCompressionMethod(id.empty() ? "#" + std::to_string(method) : id);
    }
};

// One codec run: one method over one stream in one direction.
struct CodecRequest {
    Stream& dest;    // written from its current position
    Stream& source;  // read from its current position, never beyond sourceSize bytes
    // Bytes to read from the source: compressing, the size of the data;
    // expanding, the size of the coded data.
    int32_t sourceSize = 0;
    // Bytes the LZH decoders are to produce (the member's expanded size);
    // the other coders ignore it.
    int32_t targetSize = 0;
    uint8_t method = coNone;
    // Receives the data checksum (the sum of the plain bytes) once the coder
    // has finished, before the last output is written; left as it was when
    // the run is aborted or a coder raises.
    int32_t& checksum;
    bool expand = false;  // true decodes
    // Expanding: the coded bytes were scrambled with the key (a member
    // locked with Lock 2). Compressing, a non-zero key always scrambles.
    bool keyed = false;
    int32_t key = 0;
    // Called with 0 at the start, after every refill of the input buffer and
    // with 100 at the end. Expanding, an answer of -1 stops the decoder at
    // once: nothing more is written and the run is aborted. Compressing, the
    // coder ends on the data it has seen.
    TShowProgressEvent onShowProgress = nullptr;
    // The run hands the processor on at every 8 KiB refill and flush, so that
    // the program's other threads keep running. A background worker with
    // nothing to hand it to turns that off: on a busy machine every yield
    // gives away the rest of its time slice.
    bool yieldsProcessor = true;
};

struct CodecRunResult {
    // Bytes written to the destination; compressing, the coded size.
    int32_t written = 0;
    // Stopped by a progress answer of -1 (at the start, or while decoding):
    // the checksum is not assigned.
    bool aborted = false;
};

// Runs the request's method. Raises EUnrecognizedCompressionMethod, before
// anything is read, written or reported, for a method number the codec has
// no coder for (coCustom and every number above coLZH5); EUnableToCompress
// when compressed output would grow past the source size; the coders' and
// the streams' errors as they are raised.
CodecRunResult RunCodec(const CodecRequest& request);

}  // namespace pellmark
