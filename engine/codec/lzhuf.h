// LZHUF coder (method 2): LZSS over a 4096-byte ring buffer whose first 4036
// bytes start as spaces; literals and match lengths share one adaptive
// Huffman code, match positions use a fixed code for their upper six bits.
// Streams carry no header, length or end marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellmark {

class CodecIo;

// Decodes until at least targetSize bytes are produced (the last match is
// not cut). A target size of 0 or less reads nothing. Missing input reads as
// zero bits.
void LZHExpand(CodecIo& io, int32_t targetSize);

// Encodes all input of the run. Empty input gives an empty stream.
void LZHCompress(CodecIo& io);

// One decoded item of a method-2 stream: a literal byte (symbol < 256) or a
// match of symbol - 253 bytes whose position field (distance - 1) follows.
// codeBits is the length of the symbol's code.
struct LzhufToken {
    uint16_t symbol;
    uint16_t position;
    uint8_t codeBits;
};

// Decodes a method-2 stream held in memory into its items, until they cover
// targetSize bytes. For inspecting coded streams in tests and tools.
std::vector<LzhufToken> LZHDecodeTokens(const uint8_t* data, size_t size, int32_t targetSize);

}  // namespace pellmark
