#include "engine/codec/rle.h"

#include "engine/codec/codec_state.h"

namespace pellmark {

namespace {

// Closes a run of n equal bytes whose first copy is already written: 1 or 2
// are cheaper as plain copies; 0 (escaped marker) and 3 or more as a token.
void WriteRun(TCompThreadSafety& s, int32_t n, uint8_t b) {
    if (n == 1 || n == 2) {
        for (int32_t i = 1; i < n; ++i) s.WriteByte(b);
    } else {
        s.WriteByte(kRLEMarker);
        s.WriteByte(static_cast<uint8_t>(n));
    }
}

void WriteLiteral(TCompThreadSafety& s, uint8_t b) {
    if (b == kRLEMarker)
        WriteRun(s, 0, kRLEMarker);
    else
        s.WriteByte(b);
}

}  // namespace

void RLECompress(TCompThreadSafety& s) {
    for (;;) {
        const uint8_t b = s.ReadByte();
        if (s.endOfInput) break;
        if (s.inRun) {
            if (b == s.prevByte && s.runCount < 255) {
                ++s.runCount;
            } else {
                WriteRun(s, s.runCount, s.prevByte);
                s.prevByte = b;
                WriteLiteral(s, b);
                s.inRun = false;
            }
        } else {
            if (b == kRLEMarker) {
                WriteRun(s, 0, kRLEMarker);
            } else if (b != s.prevByte || s.firstByte) {
                s.WriteByte(b);
            } else {
                s.runCount = 2;
                s.inRun = true;
            }
            s.prevByte = b;
        }
        s.firstByte = false;
    }
    if (s.inRun) WriteRun(s, s.runCount, s.prevByte);
}

void RLEExpand(TCompThreadSafety& s) {
    for (;;) {
        const uint8_t b = s.ReadByte();
        if (s.endOfInput) break;
        if (b == kRLEMarker) {
            // At the end of the input the count reads as 0: a final lone marker.
            const uint8_t n = s.ReadByte();
            if (n == 0) {
                s.WriteByte(kRLEMarker);
            } else {
                for (int32_t i = 1; i < n; ++i) s.WriteByte(s.prevByte);
            }
        } else {
            s.WriteByte(b);
        }
        s.prevByte = b;
    }
}

}  // namespace pellmark
