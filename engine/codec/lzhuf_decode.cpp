// LZHUF decoder (method 2).
#include <cstring>
#include <memory>

#include "engine/codec/codec_io.h"
#include "engine/codec/lzhuf.h"
#include "engine/codec/lzhuf_model.h"

namespace pellmark {

using namespace lzhuf;

namespace {

// Input bits, byte by byte: up to 16 pending bits left-aligned in buf. Before
// every take of at most 8 bits one byte is added when 8 or fewer are pending,
// so each take reads at most one byte. Once the input has ended (or the run
// was aborted) the missing bytes read as zero.
struct BitReader {
    explicit BitReader(CodecIo& s) : s_(s) {}

    int Bit() {
        Top();
        const int b = static_cast<int>(buf >> 15);
        buf = static_cast<uint16_t>(buf << 1);
        --count;
        return b;
    }

    // n = 1..8 bits, first bit highest.
    int Bits(int n) {
        Top();
        const int v = buf >> (16 - n);
        buf = static_cast<uint16_t>(buf << n);
        count = static_cast<uint8_t>(count - n);
        return v;
    }

    void Top() {
        if (count <= 8) {
            uint8_t b = s_.ReadByte();
            if (s_.endOfInput) b = 0;
            buf = static_cast<uint16_t>(buf | (b << (8 - count)));
            count = static_cast<uint8_t>(count + 8);
        }
    }

    CodecIo& s_;
    uint16_t buf = 0;
    uint8_t count = 0;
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

// The fast path reads ahead in the input buffer and writes straight into the
// output buffer, so it runs only while an item can neither reach the end of
// either buffer nor the output limit. 64 bytes cover any symbol code (at most
// 313 bits), a position and the 8-byte loads of the bit register.
constexpr ptrdiff_t kInputMargin = 64;
constexpr ptrdiff_t kOutputMargin = kMaxMatch;

// Decodes items with a 64-bit bit register loaded straight from the input
// buffer, while the margins hold. The byte-wise reader is taken over and
// handed back in exactly the state it would have reached: it holds between
// 9 and 16 bits before every take but the first of a run, so after a take
// that started at bit t it has consumed t / 8 + 2 bytes. The bytes it took
// are added to the input sum, the bytes written to the output sum.
void DecodeFast(CodecIo& s, LzhufState& z, BitReader& in, unsigned& r, int64_t& produced,
                int64_t target) {
    const uint8_t* const base = s.inCursor;
    const uint8_t* const inEnd = s.inEnd;
    const uint8_t* p = base;
    uint64_t bits = static_cast<uint64_t>(in.buf) << 48;
    int nb = in.count;

    uint8_t* out = s.outCursor;
    uint8_t* const outStart = out;
    uint8_t* const outEnd = s.outEnd;
    const int32_t limit = s.outLimit;

    uint8_t* const window = z.window.get();
    const uint16_t* const son = z.children.get();
    int lastTake = 0;
    uint32_t outSum = 0;
    uint16_t path[kSymbols + 1];  // nodes from the root to the decoded leaf
    path[0] = kRoot;

    auto refill = [&] {
        uint64_t w;
        std::memcpy(&w, p, 8);
        w = __builtin_bswap64(w);
        bits |= w >> nb;
        p += (63 - nb) >> 3;
        nb |= 56;
    };

    while (produced < target && inEnd - p >= kInputMargin && outEnd - out >= kOutputMargin &&
           limit - (out - outStart) >= kOutputMargin) {
        refill();
        // son + bit is known before x is loaded, so each step of the walk
        // is a single dependent load.
        size_t x = son[kRoot];
        int depth = 0;
        do {
            if (nb == 0) [[unlikely]] refill();
            const size_t bit = static_cast<size_t>(bits >> 63);
            path[++depth] = static_cast<uint16_t>(x + bit);
            const uint16_t* row = son + bit;
            asm("" : "+r"(row));  // keeps the compiler from adding bit to x instead
            x = row[x];
            bits <<= 1;
            --nb;
        } while (x < kNodes);
        x -= kNodes;
        UpdateModelOnPath(z, static_cast<int>(x), path, depth);
        if (x < 256) {
            const uint8_t b = static_cast<uint8_t>(x);
            *out++ = b;
            outSum += b;
            window[r] = b;
            r = (r + 1) & (kWindow - 1);
            ++produced;
            lastTake = 1;
        } else {
            if (nb < 14) refill();
            const unsigned v = static_cast<unsigned>(bits >> 56);
            const int len = kPositionCode.decodeLen[v];
            const unsigned pos = (static_cast<unsigned>(kPositionCode.decodeU[v]) << 6) |
                                 (static_cast<unsigned>(bits >> (58 - len)) & 0x3F);
            bits <<= len + 6;
            nb -= len + 6;
            lastTake = len - 2;
            unsigned i = r - pos - 1;
            const int length = static_cast<int>(x) - 255 + kThreshold;
            for (int k = 0; k < length; ++k) {
                const uint8_t b = window[i & (kWindow - 1)];
                ++i;
                *out++ = b;
                outSum += b;
                window[r] = b;
                r = (r + 1) & (kWindow - 1);
            }
            produced += length;
        }
    }
    if (lastTake == 0) return;  // nothing decoded: the reader is untouched

    // Hand the state back to the byte-wise reader. Bit offsets count from the
    // first bit of base; the reader's pending bits started at -startBits.
    if (nb < 16) refill();
    const ptrdiff_t next = (p - base) * 8 - nb;              // first unread bit
    const ptrdiff_t takeStart = next - lastTake;             // start of the last take
    const ptrdiff_t taken = (takeStart >> 3) + 2;            // bytes past base it consumed
    const int count = static_cast<int>(taken * 8 - next);    // 1..15
    in.buf = static_cast<uint16_t>((bits >> 48) & (0xFFFFu << (16 - count)));
    in.count = static_cast<uint8_t>(count);
    uint32_t inSum = 0;
    for (const uint8_t* q = base; q < base + taken; ++q) inSum += *q;
    s.inSum += inSum;
    s.inCursor = base + taken;

    const int32_t written = static_cast<int32_t>(out - outStart);
    s.outCursor = out;
    s.outSum += outSum;
    s.outCount += written;
    s.outLimit -= written;
}

bool FastPathOpen(const CodecIo& s, const BitReader& in) {
    return in.count > 0 && !s.endOfInput && !s.unscrambleInput && !s.scrambleOutput &&
           s.inEnd - s.inCursor >= kInputMargin && s.outEnd - s.outCursor >= kOutputMargin &&
           s.outLimit >= kOutputMargin;
}

}  // namespace

void LZHExpand(CodecIo& s, int32_t targetSize) {
    if (targetSize <= 0) return;
    LzhufState z;
    AllocateModel(z);
    StartModel(z);

    uint8_t* window = z.window.get();
    std::memset(window, ' ', kStartPos);
    unsigned r = kStartPos;
    BitReader in(s);
    int64_t produced = 0;
    while (produced < targetSize) {
        if (FastPathOpen(s, in)) {
            DecodeFast(s, z, in, r, produced, targetSize);
            if (produced >= targetSize) break;
        }
        // One item byte by byte, where a buffer boundary may be reached.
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
    // Input whose buffer is the caller's data; no source behind it.
    CodecIo s;
    s.inCursor = data;
    s.inEnd = data + size;
    s.remaining = 0;
    LzhufState z;
    AllocateModel(z);
    StartModel(z);
    BitReader in(s);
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
