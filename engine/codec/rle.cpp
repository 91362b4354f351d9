#include "engine/codec/rle.h"

#include "engine/codec/codec_io.h"

namespace pellmark {

namespace {

// Closes a run of n equal bytes whose first copy is already written: 1 or 2
// are cheaper as plain copies; 0 (escaped marker) and 3 or more as a token.
void WriteRun(CodecIo& io, int32_t n, uint8_t b) {
    if (n == 1 || n == 2) {
        for (int32_t i = 1; i < n; ++i) io.WriteByte(b);
    } else {
        io.WriteByte(kRLEMarker);
        io.WriteByte(static_cast<uint8_t>(n));
    }
}

void WriteLiteral(CodecIo& io, uint8_t b) {
    if (b == kRLEMarker)
        WriteRun(io, 0, kRLEMarker);
    else
        io.WriteByte(b);
}

}  // namespace

void RLECompress(CodecIo& io) {
    bool firstByte = true;  // no byte processed yet
    bool inRun = false;     // counting a run of prevByte
    uint8_t prevByte = 0;
    int32_t runCount = 0;
    for (;;) {
        const uint8_t b = io.ReadByte();
        if (io.endOfInput) break;
        if (inRun) {
            if (b == prevByte && runCount < 255) {
                ++runCount;
            } else {
                WriteRun(io, runCount, prevByte);
                prevByte = b;
                WriteLiteral(io, b);
                inRun = false;
            }
        } else {
            if (b == kRLEMarker) {
                WriteRun(io, 0, kRLEMarker);
            } else if (b != prevByte || firstByte) {
                io.WriteByte(b);
            } else {
                runCount = 2;
                inRun = true;
            }
            prevByte = b;
        }
        firstByte = false;
    }
    if (inRun) WriteRun(io, runCount, prevByte);
}

void RLEExpand(CodecIo& io) {
    uint8_t prevByte = 0;
    for (;;) {
        const uint8_t b = io.ReadByte();
        if (io.endOfInput) break;
        if (b == kRLEMarker) {
            // At the end of the input the count reads as 0: a final lone marker.
            const uint8_t n = io.ReadByte();
            if (n == 0) {
                io.WriteByte(kRLEMarker);
            } else {
                for (int32_t i = 1; i < n; ++i) io.WriteByte(prevByte);
            }
        } else {
            io.WriteByte(b);
        }
        prevByte = b;
    }
}

}  // namespace pellmark
