// RunCodec: finds the method's coder, sets up the run's CodecIo, runs the
// coder over one stream and flushes the output; plus the buffer paths of
// ReadByte/WriteByte that leave the inline fast path.
#include "engine/codec/codec.h"

#include <memory>
#include <thread>

#include "engine/codec/codec_io.h"
#include "engine/codec/methods.h"

namespace pellmark {

// Thrown out of the decoder by a progress answer of -1 and caught by RunCodec.
struct DecodeAborted {};

// A bit reader asks for at most a few bytes beyond the last bit it takes
// (16 bits of look-ahead and a partial byte); a decoder that wants more than
// this is decoding bits that do not exist.
constexpr int32_t kMaxLookAheadBytes = 8;

uint8_t CodecIo::PastEnd() {
    if (expanding && ++pastEnd > kMaxLookAheadBytes) throw ECodedDataTruncated();
    return 0;
}

bool CodecIo::Refill() {
    endOfInput = true;
    if (remaining <= 0) {  // a negative source size reads nothing either
        PastEnd();
        return false;
    }
    if (remaining < chunkSize) chunkSize = remaining;
    int32_t got = source->Read(inBuf, chunkSize);
    if (got <= 0) {
        // The source holds fewer bytes than the member's coded size.
        if (expanding) throw ECodedDataTruncated();
        return false;
    }
    if (got > chunkSize) got = chunkSize;  // never trust a stream to overrun the buffer
    remaining -= got;
    inEnd = inBuf + got;
    inCursor = inBuf;
    if (onProgress) {
        bytesRead += got;
        int32_t percent = PercentOf(bytesRead, bytesRead + remaining);
        (*onProgress)(percent);
        if (percent == -1) {
            if (expanding) throw DecodeAborted();
            return false;
        }
    }
    if (yields) std::this_thread::yield();
    endOfInput = false;
    return true;
}

void CodecIo::FlushFull() {
    if (yields) std::this_thread::yield();
    dest->WriteBuffer(outBuf, kCodecBufferSize);
    outCursor = outBuf;
}

void CodecIo::RaiseUnableToCompress() { throw EUnableToCompress(); }

CodecRunResult RunCodec(const CodecRequest& request) {
    const CodecMethod* method = FindCodecMethod(request.method);
    const CodecCoder coder = !method ? nullptr : request.expand ? method->expand : method->compress;
    if (!coder) throw EUnrecognizedCompressionMethod::ForNumber(request.method);

    CodecRunResult result;
    const TShowProgressEvent* progress = request.onShowProgress ? &request.onShowProgress : nullptr;
    if (progress) {
        int32_t percent = 0;
        (*progress)(percent);
        if (percent == -1) {
            result.aborted = true;
            return result;
        }
    }

    const auto inBuf = std::make_unique<uint8_t[]>(kCodecBufferSize);
    const auto outBuf = std::make_unique<uint8_t[]>(kCodecBufferSize);
    CodecIo io;
    io.source = &request.source;
    io.dest = &request.dest;
    io.inBuf = inBuf.get();
    io.outBuf = outBuf.get();
    io.inEnd = io.inCursor = io.inBuf;
    io.outCursor = io.outBuf;
    io.outEnd = io.outBuf + kCodecBufferSize;
    io.remaining = request.sourceSize;
    io.outLimit = request.expand ? 0x7fffffff : request.sourceSize;
    const uint32_t k = static_cast<uint32_t>(request.key);
    io.scrambleOutput = !request.expand && request.key != 0;
    io.unscrambleInput = request.expand && request.key != 0 && request.keyed;
    for (int i = 0; i < 4; ++i) io.keyBytes[i] = static_cast<uint8_t>(k >> (8 * i));
    io.expanding = request.expand;
    io.yields = request.yieldsProcessor;
    io.onProgress = progress;

    if (request.expand) {
        try {
            coder(io, request.targetSize);
        } catch (const DecodeAborted&) {
            result.written = io.outCount;
            result.aborted = true;
            return result;
        }
        request.checksum = static_cast<int32_t>(io.outSum);
    } else {
        coder(io, request.targetSize);
        request.checksum = static_cast<int32_t>(io.inSum);
    }
    if (io.outCursor != io.outBuf)
        request.dest.WriteBuffer(io.outBuf, static_cast<int32_t>(io.outCursor - io.outBuf));

    if (progress) {
        int32_t percent = 100;
        (*progress)(percent);
    }
    result.written = io.outCount;
    return result;
}

}  // namespace pellmark
