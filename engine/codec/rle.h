// Run-length codec (method 1): one marker byte 0x94. "0x94 0" stands for one
// 0x94; "0x94 n" (n = 1..255) for n - 1 more copies of the byte before it.
#pragma once

#include <cstdint>

namespace pellmark {

class CodecIo;

inline constexpr uint8_t kRLEMarker = 0x94;

// Both work through the run's ReadByte/WriteByte until the end of input.
void RLECompress(CodecIo& io);
void RLEExpand(CodecIo& io);

}  // namespace pellmark
