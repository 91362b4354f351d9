// Checksums the tests compute independently of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellmark::testing {

// The members' checksum: the sum of all bytes, modulo 2^32.
inline uint32_t ByteSum(const std::vector<uint8_t>& data) {
    uint32_t s = 0;
    for (uint8_t b : data) s += b;
    return s;
}

// CRC-16 as LHA archives use it: reflected polynomial 0xA001, start 0.
inline uint16_t Crc16(const uint8_t* p, size_t n, uint16_t crc = 0) {
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ p[i]);
        for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}
inline uint16_t Crc16(const std::vector<uint8_t>& b) { return Crc16(b.data(), b.size()); }

}  // namespace pellmark::testing
