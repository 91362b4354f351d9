// The -lh5- coder (method 4): LZ77 over an 8 KiB window with static Huffman
// codes sent at the start of every block. Streams carry no header, length or
// end marker; the decoder is told how many bytes to produce.
#pragma once

#include <cstdint>

namespace pellmark {

class CodecIo;

// Decodes a method-4 stream through the run's ReadByte/WriteByte until at
// least targetSize bytes are produced (the last match is not cut). Raises
// ELZHBadDecodeTable on a table that cannot describe a prefix code.
void LZH5Expand(CodecIo& io, int32_t targetSize);

// Encodes all input of the run as a method-4 stream.
void LZH5Compress(CodecIo& io);

}  // namespace pellmark
