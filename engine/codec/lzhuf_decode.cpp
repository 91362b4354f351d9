// LZHUF decoder (method 2).
#include <cstring>
#include <memory>

#include "engine/codec/codec_state.h"
#include "engine/codec/lzhuf.h"
#include "engine/codec/lzhuf_model.h"

namespace pellmark {

using namespace lzhuf;

namespace {

// Input bits: up to 16 pending bits left-aligned in buf. Before every take
// of at most 8 bits one byte is added when 8 or fewer are pending, so each
// take reads at most one byte. Once the input has ended (or the run was
// aborted) the missing bytes read as zero.
class BitReader {
public:
    explicit BitReader(TCompThreadSafety& s) : s_(s) {}

    int Bit() {
        Top();
        const int b = static_cast<int>(buf_ >> 15);
        buf_ = static_cast<uint16_t>(buf_ << 1);
        --count_;
        return b;
    }

    // n = 1..8 bits, first bit highest.
    int Bits(int n) {
        Top();
        const int v = buf_ >> (16 - n);
        buf_ = static_cast<uint16_t>(buf_ << n);
        count_ = static_cast<uint8_t>(count_ - n);
        return v;
    }

private:
    void Top() {
        if (count_ <= 8) {
            uint8_t b = s_.ReadByte();
            if (s_.endOfInput) b = 0;
            buf_ = static_cast<uint16_t>(buf_ | (b << (8 - count_)));
            count_ = static_cast<uint8_t>(count_ + 8);
        }
    }

    TCompThreadSafety& s_;
    uint16_t buf_ = 0;
    uint8_t count_ = 0;
};

int DecodeSymbol(LzhufState& z, BitReader& in) {
    const uint16_t* son = z.children.get();
    int x = son[kRoot];
    while (x < kNodes) x = son[x + in.Bit()];
    x -= kNodes;
    UpdateModel(z, x);
    return x;
}

int DecodePosition(BitReader& in) {
    const int v = in.Bits(8);
    const int u = kPositionCode.decodeU[v];
    const int n = kPositionCode.decodeLen[v] - 2;
    const int w = in.Bits(n);
    return (u << 6) | (((v << n) | w) & 0x3F);
}

}  // namespace

void LZHExpand(TCompThreadSafety& s, int32_t targetSize) {
    if (targetSize <= 0) return;
    LzhufState& z = s.lzh;
    TablesGuard guard{z};
    AllocateModel(z);
    StartModel(z);

    uint8_t* window = z.window.get();
    std::memset(window, ' ', kStartPos);
    unsigned r = kStartPos;
    BitReader in(s);
    int64_t produced = 0;
    while (produced < targetSize) {
        const int c = DecodeSymbol(z, in);
        if (c < 256) {
            const uint8_t b = static_cast<uint8_t>(c);
            s.WriteByte(b);
            window[r] = b;
            r = (r + 1) & (kWindow - 1);
            ++produced;
        } else {
            const unsigned i = r - static_cast<unsigned>(DecodePosition(in)) - 1;
            const int length = c - 255 + kThreshold;
            for (int k = 0; k < length; ++k) {
                const uint8_t b = window[(i + static_cast<unsigned>(k)) & (kWindow - 1)];
                s.WriteByte(b);
                window[r] = b;
                r = (r + 1) & (kWindow - 1);
            }
            produced += length;
        }
    }
}

std::vector<LzhufToken> LZHDecodeTokens(const uint8_t* data, size_t size, int32_t targetSize) {
    std::vector<LzhufToken> tokens;
    if (targetSize <= 0) return tokens;
    // A record whose input buffer is the caller's data; no source behind it.
    auto s = std::make_unique<TCompThreadSafety>();
    s->inCursor = data;
    s->inEnd = data + size;
    s->remaining = 0;
    LzhufState& z = s->lzh;
    TablesGuard guard{z};
    AllocateModel(z);
    StartModel(z);
    BitReader in(*s);
    int64_t produced = 0;
    while (produced < targetSize) {
        const uint16_t* son = z.children.get();
        int x = son[kRoot];
        uint8_t bits = 0;
        while (x < kNodes) {
            x = son[x + in.Bit()];
            ++bits;
        }
        x -= kNodes;
        UpdateModel(z, x);
        LzhufToken t{static_cast<uint16_t>(x), 0, bits};
        if (x < 256) {
            ++produced;
        } else {
            t.position = static_cast<uint16_t>(DecodePosition(in));
            produced += x - 255 + kThreshold;
        }
        tokens.push_back(t);
    }
    return tokens;
}

}  // namespace pellmark
