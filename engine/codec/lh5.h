// The -lh5- coder (method 4): LZ77 over an 8 KiB window with static Huffman
// codes sent at the start of every block. Streams carry no header, length or
// end marker; the decoder is told how many bytes to produce.
#pragma once

#include <cstdint>

namespace pellmark {

class TCompThreadSafety;

// Decodes a method-4 stream through the record's ReadByte/WriteByte until at
// least targetSize bytes are produced (the last match is not cut). Raises
// ELZHBadDecodeTable on a table that cannot describe a prefix code.
void LZH5Expand(TCompThreadSafety& state, int32_t targetSize);

// Encodes all input of the record as a method-4 stream.
void LZH5Compress(TCompThreadSafety& state);

}  // namespace pellmark
