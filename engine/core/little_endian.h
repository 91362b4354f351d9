// Little-endian numbers in byte buffers, as the medium formats store them.
#pragma once

#include <cstdint>

namespace pellmark {

// The count (1..8) bytes at bytes as one number, lowest byte first.
inline uint64_t GetLittleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// value's lowest count bytes into bytes, lowest first.
inline void PutLittleEndian(uint8_t* bytes, uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace pellmark
