// Working state of the LZHUF coder (method 2). Each run's coder holds one
// for the length of the run; the tables exist only while it goes on.
#pragma once

#include <cstdint>
#include <memory>

namespace pellmark {

struct LzhufState {
    // Decoder and encoder: the ring buffer of past bytes. The encoder keeps a
    // copy of the first 59 bytes behind the end so that a 60-byte string can be
    // compared without wrapping.
    std::unique_ptr<uint8_t[]> window;      // 4096 + 59
    // Encoder match finder: binary search trees over the window positions.
    std::unique_ptr<uint16_t[]> left;       // 4097
    std::unique_ptr<uint16_t[]> right;      // 8193 (roots have only a right link)
    std::unique_ptr<uint16_t[]> parent;     // 4097
    std::unique_ptr<uint8_t[]> prefixLen;   // 4096
    // Adaptive Huffman model, shared by both directions.
    std::unique_ptr<uint16_t[]> freq;       // 628 (the last one a sentinel)
    std::unique_ptr<uint16_t[]> parents;    // 941
    std::unique_ptr<uint16_t[]> children;   // 627

    uint16_t outBitBuf = 0;
    uint8_t outBitCount = 0;
    uint16_t inBitBuf = 0;
    uint8_t inBitCount = 0;
    uint16_t matchPos = 0;
    uint16_t matchLen = 0;
};

}  // namespace pellmark
