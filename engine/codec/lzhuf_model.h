// Pieces of the LZHUF coder shared by both directions: the constants, the
// adaptive Huffman model and the fixed code for the upper six position bits.
// Internal to the codec; inline because they run once per symbol.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/codec/codec_io.h"
#include "engine/codec/lzhuf_state.h"

namespace pellmark::lzhuf {

constexpr int kWindow = 4096;
constexpr int kMaxMatch = 60;
constexpr int kThreshold = 2;                       // matches are 3..60 bytes
constexpr int kSymbols = 256 - kThreshold + kMaxMatch;  // 314
constexpr int kNodes = 2 * kSymbols - 1;           // 627; leaves in children[] are symbol + 627
static_assert(kSymbols == 314 && kNodes == 627);
constexpr int kRoot = kNodes - 1;                  // 626
constexpr uint16_t kMaxFreq = 0x8000;              // rebuild when the root reaches it
constexpr int kStartPos = kWindow - kMaxMatch;     // 4036: bytes below start as spaces
constexpr int kWindowAlloc = kWindow + kMaxMatch - 1;

// Code for u = position >> 6: per u its length and its bits left-aligned in
// a byte; per 8-bit look-ahead v the u whose code is a prefix of v and that
// code's length. Lengths: 3 (u 0), 4 (1-3), 5 (4-11), 6 (12-23), 7 (24-47),
// 8 (48-63); canonical, in increasing order of u.
struct PositionCode {
    std::array<uint8_t, 64> len{};
    std::array<uint8_t, 64> code{};
    std::array<uint8_t, 256> decodeU{};
    std::array<uint8_t, 256> decodeLen{};
};

constexpr int PositionCodeLength(int u) {
    return u < 1 ? 3 : u < 4 ? 4 : u < 12 ? 5 : u < 24 ? 6 : u < 48 ? 7 : 8;
}

constexpr PositionCode MakePositionCode() {
    PositionCode t;
    int code = 0;
    int prevLen = 3;
    for (int u = 0; u < 64; ++u) {
        const int len = PositionCodeLength(u);
        if (u > 0) code = (code + 1) << (len - prevLen);
        prevLen = len;
        t.len[u] = static_cast<uint8_t>(len);
        t.code[u] = static_cast<uint8_t>(code << (8 - len));
        for (int v = t.code[u]; v < t.code[u] + (1 << (8 - len)); ++v) {
            t.decodeU[v] = static_cast<uint8_t>(u);
            t.decodeLen[v] = static_cast<uint8_t>(len);
        }
    }
    return t;
}

inline constexpr PositionCode kPositionCode = MakePositionCode();
static_assert(kPositionCode.code[1] == 0x20 && kPositionCode.code[4] == 0x50 &&
              kPositionCode.code[12] == 0x90 && kPositionCode.code[24] == 0xC0 &&
              kPositionCode.code[48] == 0xF0 && kPositionCode.code[63] == 0xFF);

// Allocates the model tables (zeroed) for one run.
inline void AllocateModel(LzhufState& z) {
    z.window = std::make_unique<uint8_t[]>(kWindowAlloc);
    z.freq = std::make_unique<uint16_t[]>(kNodes + 1);
    z.parents = std::make_unique<uint16_t[]>(kNodes + kSymbols);
    z.children = std::make_unique<uint16_t[]>(kNodes);
}

// Initial model: every symbol weight 1, a balanced tree; empties both bit
// buffers.
inline void StartModel(LzhufState& z) {
    uint16_t* freq = z.freq.get();
    uint16_t* son = z.children.get();
    uint16_t* prnt = z.parents.get();
    for (int i = 0; i < kSymbols; ++i) {
        freq[i] = 1;
        son[i] = static_cast<uint16_t>(i + kNodes);
        prnt[i + kNodes] = static_cast<uint16_t>(i);
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
        freq[j] = static_cast<uint16_t>(freq[i] + freq[i + 1]);
        son[j] = static_cast<uint16_t>(i);
        prnt[i] = prnt[i + 1] = static_cast<uint16_t>(j);
    }
    freq[kNodes] = 0xFFFF;
    prnt[kRoot] = 0;
    z.outBitBuf = 0;
    z.outBitCount = 0;
    z.inBitBuf = 0;
    z.inBitCount = 0;
}

// Halves every weight and rebuilds the tree from the leaves.
inline void RebuildModel(LzhufState& z) {
    uint16_t* freq = z.freq.get();
    uint16_t* son = z.children.get();
    uint16_t* prnt = z.parents.get();
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
        if (son[i] >= kNodes) {
            freq[j] = static_cast<uint16_t>((freq[i] + 1) / 2);
            son[j] = son[i];
            ++j;
        }
    }
    for (int i = 0, jj = kSymbols; jj < kNodes; i += 2, ++jj) {
        const uint16_t f = static_cast<uint16_t>(freq[i] + freq[i + 1]);
        int k = jj;
        while (f < freq[k - 1]) --k;
        std::memmove(&freq[k + 1], &freq[k], sizeof(uint16_t) * static_cast<size_t>(jj - k));
        std::memmove(&son[k + 1], &son[k], sizeof(uint16_t) * static_cast<size_t>(jj - k));
        freq[k] = f;
        son[k] = static_cast<uint16_t>(i);
    }
    for (int i = 0; i < kNodes; ++i) {
        const int k = son[i];
        if (k >= kNodes)
            prnt[k] = static_cast<uint16_t>(i);
        else
            prnt[k] = prnt[k + 1] = static_cast<uint16_t>(i);
    }
}

// Counts one more occurrence of symbol c and restores the order of the
// nodes by weight, swapping a node past the run of lighter ones.
inline void UpdateModel(LzhufState& z, int c) {
    uint16_t* freq = z.freq.get();
    if (freq[kRoot] == kMaxFreq) RebuildModel(z);
    uint16_t* son = z.children.get();
    uint16_t* prnt = z.parents.get();
    int x = prnt[c + kNodes];
    do {
        const uint16_t k = ++freq[x];
        if (k > freq[x + 1]) {
            int l = x + 1;
            while (k > freq[l + 1]) ++l;
            freq[x] = freq[l];
            freq[l] = k;
            const int i = son[x];
            prnt[i] = static_cast<uint16_t>(l);
            if (i < kNodes) prnt[i + 1] = static_cast<uint16_t>(l);
            const int j = son[l];
            son[l] = static_cast<uint16_t>(i);
            prnt[j] = static_cast<uint16_t>(x);
            if (j < kNodes) prnt[j + 1] = static_cast<uint16_t>(x);
            son[x] = static_cast<uint16_t>(j);
            x = l;
        }
        x = prnt[x];
    } while (x != 0);
}

// UpdateModel for symbol c whose path is known: path[0] is the root and
// path[depth] the node holding the symbol's leaf, as found by walking the
// tree. While no node has been swapped the next node up is taken from the
// path instead of the parent links, which keeps the weight updates off the
// chain of dependent loads; after a swap the walk goes on by the links.
inline void UpdateModelOnPath(LzhufState& z, int c, const uint16_t* path, int depth) {
    uint16_t* const freq = z.freq.get();
    if (freq[kRoot] == kMaxFreq) {
        UpdateModel(z, c);  // the rebuild moves the nodes: the path is stale
        return;
    }
    for (int d = depth;; --d) {
        const int x = path[d];
        const uint16_t k = ++freq[x];
        if (k > freq[x + 1]) [[unlikely]] {
            uint16_t* const son = z.children.get();
            uint16_t* const prnt = z.parents.get();
            int y = x;
            for (;;) {
                const uint16_t ky = (y == x) ? k : ++freq[y];
                if (ky > freq[y + 1]) {
                    int l = y + 1;
                    while (ky > freq[l + 1]) ++l;
                    freq[y] = freq[l];
                    freq[l] = ky;
                    const int i = son[y];
                    prnt[i] = static_cast<uint16_t>(l);
                    if (i < kNodes) prnt[i + 1] = static_cast<uint16_t>(l);
                    const int j = son[l];
                    son[l] = static_cast<uint16_t>(i);
                    prnt[j] = static_cast<uint16_t>(y);
                    if (j < kNodes) prnt[j + 1] = static_cast<uint16_t>(y);
                    son[y] = static_cast<uint16_t>(j);
                    y = l;
                }
                y = prnt[y];
                if (y == 0) return;
            }
        }
        if (d == 0) return;
    }
}

// Output bits, collected left-aligned in a 16-bit buffer.
inline void PutCode(CodecIo& s, LzhufState& z, int n, uint16_t v) {
    const int before = z.outBitCount;
    z.outBitBuf = static_cast<uint16_t>(z.outBitBuf | (v >> before));
    int count = before + n;
    if (count >= 8) {
        s.WriteByte(static_cast<uint8_t>(z.outBitBuf >> 8));
        if (count >= 16) {
            s.WriteByte(static_cast<uint8_t>(z.outBitBuf));
            count -= 16;
            z.outBitBuf = static_cast<uint16_t>(v << (16 - before));
        } else {
            count -= 8;
            z.outBitBuf = static_cast<uint16_t>(z.outBitBuf << 8);
        }
    }
    z.outBitCount = static_cast<uint8_t>(count);
}

// The code of symbol c is the path from the root to its leaf; it may be
// longer than 16 bits.
inline void EncodeSymbol(CodecIo& s, LzhufState& z, int c) {
    const uint16_t* prnt = z.parents.get();
    uint32_t code = 0;
    int len = 0;
    int k = prnt[c + kNodes];
    do {
        code >>= 1;
        if (k & 1) code |= 0x80000000u;
        ++len;
        k = prnt[k];
    } while (k != kRoot);
    if (len > 16) {
        PutCode(s, z, 16, static_cast<uint16_t>(code >> 16));
        PutCode(s, z, len - 16, static_cast<uint16_t>(code));
    } else {
        PutCode(s, z, len, static_cast<uint16_t>(code >> 16));
    }
    UpdateModel(z, c);
}

// Writes the last, partly filled byte.
inline void FlushCode(CodecIo& s, LzhufState& z) {
    if (z.outBitCount != 0) s.WriteByte(static_cast<uint8_t>(z.outBitBuf >> 8));
}

inline void EncodePosition(CodecIo& s, LzhufState& z, int p) {
    const int u = p >> 6;
    PutCode(s, z, kPositionCode.len[u], static_cast<uint16_t>(kPositionCode.code[u] << 8));
    PutCode(s, z, 6, static_cast<uint16_t>((p & 0x3F) << 10));
}

}  // namespace pellmark::lzhuf
