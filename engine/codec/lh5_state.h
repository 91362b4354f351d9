// Working state of the -lh5- coder (method 4): the tables of both
// directions. The decoder or encoder of a run holds one for the length of
// the run and allocates the tables it uses when it starts; the small fixed
// arrays live in the state itself.
#pragma once

#include <cstdint>
#include <memory>

namespace pellmark {

namespace lh5 {

constexpr int kWindowSize = 8192;        // dictionary window
constexpr int kMaxMatch = 256;           // longest match
constexpr int kThreshold = 3;            // shortest match
constexpr int kSymbols = 510;            // 256 literals + 254 match lengths
constexpr int kPositionClasses = 14;     // distance classes
constexpr int kLengthCodes = 19;         // code-length alphabet
constexpr int kSymbolTableBits = 12;
constexpr int kPtTableBits = 8;
constexpr int kTextSize = 2 * kWindowSize + kMaxMatch;  // encoder text buffer
constexpr int kNodeCount = kWindowSize + 256;          // internal nodes and roots
constexpr int kLeafLimit = 2 * kWindowSize;             // leaves are 8192..16383
constexpr int kHashChainSize = 28912;                   // chain heads from 16384
constexpr int kBlockBufferSize = 16384;
constexpr int kBlockLimit = kBlockBufferSize - 24;      // 16360
constexpr int kTreeSize = 2 * kSymbols - 1;             // 1019

}  // namespace lh5

struct Lh5State {
    // Text: the encoder's sliding buffer; the decoder's window is its first 8192 bytes.
    std::unique_ptr<uint8_t[]> text;
    // Encoder dictionary.
    std::unique_ptr<uint8_t[]> level;           // kNodeCount
    std::unique_ptr<uint8_t[]> childCount;      // kNodeCount
    std::unique_ptr<uint16_t[]> nodePosition;   // kNodeCount
    std::unique_ptr<uint16_t[]> treeParent;     // kLeafLimit
    std::unique_ptr<uint16_t[]> treePrevious;   // kLeafLimit
    std::unique_ptr<uint8_t[]> blockBuffer;     // kBlockBufferSize

    std::unique_ptr<uint16_t[]> left;           // kTreeSize
    std::unique_ptr<uint16_t[]> right;          // kTreeSize
    std::unique_ptr<uint8_t[]> symbolLengths;   // kSymbols
    uint8_t ptLengths[129] = {};
    std::unique_ptr<uint16_t[]> symbolFreq;     // kTreeSize
    std::unique_ptr<uint16_t[]> symbolTable;    // 4096
    std::unique_ptr<uint16_t[]> symbolCodes;    // kSymbols
    uint16_t positionFreq[27] = {};
    std::unique_ptr<uint16_t[]> ptTable;        // 256
    std::unique_ptr<uint16_t[]> ptCodes;        // kLengthCodes
    uint16_t lengthCodeFreq[37] = {};
    std::unique_ptr<uint16_t[]> hashChain;      // kHashChainSize
};

}  // namespace pellmark
