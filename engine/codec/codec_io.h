// CodecIo: the side of a codec run that every method shares: the two
// 8192-byte buffers over the streams, the checksums, the key and the
// progress handler. The coders take input with ReadByte and deliver output
// with WriteByte; both are inline and work straight on the buffers, leaving
// the out-of-line paths (refill, flush, error) to the rare buffer
// boundaries. A method's own state (tables, bit buffers, run counts) is the
// method's: its coder holds it for the length of the run and nothing of it
// lives here. RunCodec sets one of these up per run on its own stack, so
// separate runs may go on on separate threads.
#pragma once

#include <cstdint>

#include "engine/codec/codec.h"
#include "engine/core/stream.h"

namespace pellmark {

inline constexpr int32_t kCodecBufferSize = 8192;

// done as a percentage of total; the first form keeps done * 100 from
// overflowing for large totals. total must not be 0.
constexpr int32_t PercentOf(int32_t done, int32_t total) {
    return total > 100000 ? done / (total / 100) : done * 100 / total;
}

class CodecIo {
public:
    bool endOfInput = false;  // ReadByte could not deliver a byte

    uint8_t* inBuf = nullptr;
    uint8_t* outBuf = nullptr;
    const uint8_t* inEnd = nullptr;     // one past the last valid input byte
    const uint8_t* inCursor = nullptr;  // next input byte to hand out
    uint8_t* outEnd = nullptr;          // outBuf + 8192
    uint8_t* outCursor = nullptr;       // next free output byte

    Stream* source = nullptr;
    Stream* dest = nullptr;

    uint32_t inSum = 0;   // bytes taken from the input buffer, before unscrambling
    uint32_t outSum = 0;  // bytes stored into the output buffer, after scrambling
    int32_t remaining = 0;  // source bytes not read yet
    int32_t chunkSize = kCodecBufferSize;
    int32_t bytesRead = 0;  // for progress
    int32_t outCount = 0;   // bytes written in the run

    bool expanding = false;  // decoding: input that ends early is an error
    bool yields = true;      // hand the processor on at every refill and flush
    int32_t pastEnd = 0;     // bytes asked for after the coded data ended

    bool unscrambleInput = false;
    bool scrambleOutput = false;
    uint8_t keyBytes[4] = {0, 0, 0, 0};  // Key, least significant byte first
    int16_t keyIndex = 0;
    int32_t outLimit = 0;  // bytes that may still be written

    const TShowProgressEvent* onProgress = nullptr;  // the request's handler; null when none

    // XORs with the next key byte; the same call unscrambles.
    uint8_t Scramble(uint8_t b) {
        b = static_cast<uint8_t>(b ^ keyBytes[keyIndex]);
        keyIndex = static_cast<int16_t>((keyIndex + 1) & 3);
        return b;
    }

    // Next input byte, or 0 with endOfInput set when none can be delivered.
    // After an abort through the progress handler the bytes already in the
    // buffer are still handed out, with endOfInput left set.
    uint8_t ReadByte() {
        if (inCursor == inEnd) [[unlikely]] {
            if (!Refill()) return 0;
        }
        uint8_t b = *inCursor++;
        inSum += b;
        if (unscrambleInput) b = Scramble(b);
        return b;
    }

    // Appends one byte to the output; raises EUnableToCompress once the
    // output limit is used up.
    void WriteByte(uint8_t b) {
        if (outLimit <= 0) [[unlikely]] RaiseUnableToCompress();
        --outLimit;
        if (outCursor == outEnd) [[unlikely]] FlushFull();
        if (scrambleOutput) b = Scramble(b);
        *outCursor++ = b;
        outSum += b;
        ++outCount;
    }

    // Refills the input buffer. Returns true when the cursor points at a
    // fresh byte and the run goes on; false when ReadByte is to return 0
    // (input used up, nothing came, or the handler asked to abort).
    bool Refill();
    // A decoder wants a byte after the coded data has ended: 0 is handed out
    // for the few bytes a bit reader looks ahead, beyond that the member is
    // cut short (ECodedDataTruncated).
    uint8_t PastEnd();
    // Writes the full output buffer and starts it again.
    void FlushFull();
    [[noreturn]] static void RaiseUnableToCompress();
};

}  // namespace pellmark
