#include "engine/core/crc32.h"

#include <array>

namespace pellmark {
namespace {

// Four tables: table k gives the CRC of a byte followed by k zero bytes, so
// four bytes are folded in at once (the same value as one byte at a time).
using Tables = std::array<std::array<uint32_t, 256>, 4>;

constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (size_t k = 1; k < 4; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFFu] ^ (t[k - 1][n] >> 8);
    return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

uint32_t Crc32Update(uint32_t running, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size >= 4) {
        running ^= static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                   static_cast<uint32_t>(p[3]) << 24;
        running = kTables[3][running & 0xFFu] ^ kTables[2][(running >> 8) & 0xFFu] ^
                  kTables[1][(running >> 16) & 0xFFu] ^ kTables[0][running >> 24];
        p += 4;
        size -= 4;
    }
    for (; size > 0; --size, ++p) running = kTables[0][(running ^ *p) & 0xFFu] ^ (running >> 8);
    return running;
}

}  // namespace pellmark
