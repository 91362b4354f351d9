// The method table: for every method number the codec knows, its identifier
// and the coder of each direction. RunCodec finds a method here and runs its
// coder on the run's CodecIo; each coder holds its method's state itself
// for the length of the run.
#pragma once

#include <cstdint>

namespace pellmark {

class CodecIo;

// Codes all input of the run (compressing), or decodes until at least
// targetSize bytes are produced (expanding; the coders that need no size
// ignore it).
using CodecCoder = void (*)(CodecIo& io, int32_t targetSize);

struct CodecMethod {
    uint8_t number;          // TCompressionMethod ordinal
    const char* identifier;  // three characters, as archive headers name it
    // Null where the codec has no coder: the application's own method
    // (coCustom) is coded by the application's handlers.
    CodecCoder expand;
    CodecCoder compress;
};

// The entry for a method number; null for a number outside the table.
const CodecMethod* FindCodecMethod(uint8_t number);

}  // namespace pellmark
