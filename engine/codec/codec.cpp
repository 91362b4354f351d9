// RunCodec: sets up the working record, runs one coder over one stream and
// flushes the output; plus the buffer paths of ReadByte/WriteByte that leave
// the inline fast path, and the stored method.
#include "engine/codec/codec.h"

#include <thread>

#include "engine/codec/codec_state.h"
#include "engine/codec/lh5.h"
#include "engine/codec/lzhuf.h"
#include "engine/codec/rle.h"

namespace pellmark {

namespace {

// Stored method, both directions: the coded form is the data itself.
void StoredCopy(TCompThreadSafety& s) {
    for (;;) {
        const uint8_t b = s.ReadByte();
        if (s.endOfInput) return;
        s.WriteByte(b);
    }
}

// Frees the run buffers whichever way the run leaves.
struct BufferGuard {
    TCompThreadSafety& s;
    std::unique_ptr<uint8_t[]> in{new uint8_t[kCodecBufferSize]};
    std::unique_ptr<uint8_t[]> out{new uint8_t[kCodecBufferSize]};
    explicit BufferGuard(TCompThreadSafety& st) : s(st) {
        s.inBuf = in.get();
        s.outBuf = out.get();
    }
    ~BufferGuard() {
        s.inBuf = s.outBuf = s.outEnd = s.outCursor = nullptr;
        s.inEnd = s.inCursor = nullptr;
        s.source = s.dest = nullptr;
    }
};

}  // namespace

// Thrown out of the decoder by a progress answer of -1 and caught by RunCodec.
struct DecodeAborted {};

// A bit reader asks for at most a few bytes beyond the last bit it takes
// (16 bits of look-ahead and a partial byte); a decoder that wants more than
// this is decoding bits that do not exist.
constexpr int32_t kMaxLookAheadBytes = 8;

uint8_t TCompThreadSafety::PastEnd() {
    if (expanding && ++pastEnd > kMaxLookAheadBytes) throw ECodedDataTruncated();
    return 0;
}

bool TCompThreadSafety::Refill() {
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
        onProgress(percent);
        if (percent == -1) {
            if (expanding) throw DecodeAborted();
            return false;
        }
    }
    if (yields) std::this_thread::yield();
    endOfInput = false;
    return true;
}

void TCompThreadSafety::FlushFull() {
    if (yields) std::this_thread::yield();
    dest->WriteBuffer(outBuf, kCodecBufferSize);
    outCursor = outBuf;
}

void TCompThreadSafety::RaiseUnableToCompress() { throw EUnableToCompress(); }

CodecRunner::CodecRunner() : state_(std::make_unique<TCompThreadSafety>()) {}
CodecRunner::~CodecRunner() = default;

void CodecRunner::SetYieldsProcessor(bool yields) { state_->yields = yields; }

int32_t CodecRunner::RunCodec(Stream& dest, Stream& source, int32_t sourceSize, int32_t targetSize,
                              uint8_t method, int32_t& checksum, bool expand, bool keyed,
                              int32_t key, const TShowProgressEvent& onShowProgress) {
    TCompThreadSafety& s = *state_;
    aborted_ = false;
    s.onProgress = onShowProgress;
    if (s.onProgress) {
        int32_t percent = 0;
        s.onProgress(percent);
        if (percent == -1) {
            aborted_ = true;
            return 0;
        }
    }

    s.source = &source;
    s.dest = &dest;
    {
        BufferGuard buffers(s);
        s.inEnd = s.inCursor = s.inBuf;
        s.outCursor = s.outBuf;
        s.outEnd = s.outBuf + kCodecBufferSize;
        s.endOfInput = false;
        s.inRun = false;
        s.firstByte = true;
        s.prevByte = 0;
        s.runCount = 0;
        s.remaining = sourceSize;
        s.chunkSize = kCodecBufferSize;
        s.inSum = s.outSum = 0;
        s.bytesRead = 0;
        s.outLimit = expand ? 0x7fffffff : sourceSize;

        const uint32_t k = static_cast<uint32_t>(key);
        s.scrambleOutput = !expand && key != 0;
        s.unscrambleInput = expand && key != 0 && keyed;
        for (int i = 0; i < 4; ++i) s.keyBytes[i] = static_cast<uint8_t>(k >> (8 * i));
        s.keyIndex = 0;
        s.outCount = 0;
        s.expanding = expand;
        s.pastEnd = 0;

        if (expand) {
            try {
                switch (method) {
                    case coNone: StoredCopy(s); break;
                    case coRLE: RLEExpand(s); break;
                    case coLZH: LZHExpand(s, targetSize); break;
                    case coLZH5: LZH5Expand(s, targetSize); break;
                    default: break;
                }
            } catch (const DecodeAborted&) {
                aborted_ = true;
                return s.outCount;
            }
        } else {
            switch (method) {
                case coNone: StoredCopy(s); break;
                case coRLE: RLECompress(s); break;
                case coLZH: LZHCompress(s); break;
                case coLZH5: LZH5Compress(s); break;
                default: break;
            }
        }
        checksum = static_cast<int32_t>(expand ? s.outSum : s.inSum);

        if (s.outCursor != s.outBuf)
            dest.WriteBuffer(s.outBuf, static_cast<int32_t>(s.outCursor - s.outBuf));
    }

    if (s.onProgress) {
        int32_t percent = 100;
        s.onProgress(percent);
    }
    return s.outCount;
}

}  // namespace pellmark
