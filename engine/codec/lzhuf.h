// LZHUF coder (method 2): LZSS over a 4096-byte ring buffer whose first 4036
// bytes start as spaces; literals and match lengths share one adaptive
// Huffman code, match positions use a fixed code for their upper six bits.
// Streams carry no header, length or end marker.
#pragma once

#include <cstdint>

namespace pellmark {

class TCompThreadSafety;

// Decodes until at least targetSize bytes are produced (the last match is
// not cut). A target size of 0 or less reads nothing. Missing input reads as
// zero bits.
void LZHExpand(TCompThreadSafety& state, int32_t targetSize);

// Encodes all input of the record. Empty input gives an empty stream.
void LZHCompress(TCompThreadSafety& state);

}  // namespace pellmark
