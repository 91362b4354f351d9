// -lh5- decoder: block headers with canonical code lengths, 12-bit and 8-bit
// direct lookup tables with trees for longer codes, and an 8 KiB window kept
// as the tail of a longer history buffer.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/codec/codec_io.h"
#include "engine/codec/lh5_state.h"
#include "engine/codec/lh5.h"

namespace pellmark {

namespace {

using namespace lh5;

// Bit input. The stream's next 16 bits are the "bit buffer"; up to 8 more
// bits of the last byte fetched wait behind them. A byte is fetched exactly
// when a fill needs more bits than are waiting, so input is consumed at the
// same moments as a 16-bit buffer plus an 8-bit sub-buffer would consume it.
// Once the run's end-of-input flag is set no further byte is asked for:
// the stream goes on with zero bits.
class BitReader {
public:
    explicit BitReader(CodecIo& io) : io_(io) {}

    void Start() {
        acc_ = 0;
        valid_ = 16;  // 16 zero bits, pushed out by the first fill
        Fill(16);
    }

    // The next 16 bits of the stream.
    uint32_t Peek16() const { return static_cast<uint32_t>(acc_ >> (valid_ - 16)) & 0xFFFFu; }
    // The next n bits (1 <= n <= 16).
    uint32_t Peek(int n) const { return static_cast<uint32_t>(acc_ >> (valid_ - n)) & ((1u << n) - 1); }

    // Drops n bits (0 <= n <= 16).
    void Fill(int n) {
        while (valid_ - 16 < n) {
            acc_ = (acc_ << 8) | Fetch();
            valid_ += 8;
        }
        valid_ -= n;
    }

    uint32_t Get(int n) {
        if (n == 0) return 0;
        uint32_t v = Peek(n);
        Fill(n);
        return v;
    }

    // The hot loop of the decoder keeps these two in registers and hands them
    // back before the reader is used again.
    uint64_t acc_ = 0;  // right-aligned; the low valid_ bits are unread
    int valid_ = 16;

private:
    uint32_t Fetch() {
        if (io_.endOfInput) return io_.PastEnd();
        return io_.ReadByte();
    }

    CodecIo& io_;
};

[[noreturn]] void BadTable() { throw ELZHBadDecodeTable(); }

// The window lives in a history buffer written straight on: the 8 KiB before
// the write position are the window. When the position reaches kSlideAt the
// last 8 KiB move to the front. Matches thus never wrap, and copies may write
// up to 16 bytes past their end (bytes not written yet).
constexpr uint32_t kSlideAt = 8 * kWindowSize;
constexpr uint32_t kHistorySize = kSlideAt + kMaxMatch + 32;

// Copies len bytes from dst - dist to dst, front to back, so that a distance
// shorter than the length repeats the bytes just written; may write up to 15
// bytes beyond dst + len.
inline void CopyMatch(uint8_t* dst, uint32_t dist, uint32_t len) {
    const uint8_t* src = dst - dist;
    if (dist >= 16) {
        for (uint32_t k = 0; k < len; k += 16) {
            uint8_t v[16];
            std::memcpy(v, src + k, 16);
            std::memcpy(dst + k, v, 16);
        }
    } else if (dist >= 8) {
        for (uint32_t k = 0; k < len; k += 8) {
            uint64_t v;
            std::memcpy(&v, src + k, 8);
            std::memcpy(dst + k, &v, 8);
        }
    } else if (dist == 1) {
        std::memset(dst, src[0], len);
    } else {
        for (uint32_t k = 0; k < len; ++k) dst[k] = src[k];
    }
}

// Sum of the bytes from p to end.
inline uint32_t ByteSum(const uint8_t* p, const uint8_t* end) {
    uint32_t s = 0;
#if defined(__SSE2__)
    if (end - p >= 16) {
        __m128i acc = _mm_setzero_si128();
        const __m128i zero = _mm_setzero_si128();
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            acc = _mm_add_epi64(acc, _mm_sad_epu8(v, zero));
        }
        s = static_cast<uint32_t>(_mm_cvtsi128_si32(acc)) +
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc)));
    }
#endif
    for (; p != end; ++p) s += *p;
    return s;
}

// Eight bytes as one number, the first byte most significant.
inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Builds the direct lookup table (2^tableBits entries) and the trees for codes
// longer than tableBits from nchar code lengths. Rejects lengths that do not
// form a complete prefix code: an over-full set would write past the table.
// All-zero lengths are accepted; their table yields symbol 0 for every lookup.
void MakeTable(int nchar, const uint8_t* bitLen, int tableBits, uint16_t* table, uint16_t* left,
               uint16_t* right) {
    uint32_t count[17] = {};
    for (int i = 0; i < nchar; ++i) count[bitLen[i]]++;

    uint32_t start[18];
    uint32_t weight[17];
    start[1] = 0;
    for (int i = 1; i <= 16; ++i) {
        weight[i] = 1u << (16 - i);
        start[i + 1] = start[i] + count[i] * weight[i];
    }
    const int tableSize = 1 << tableBits;
    if (start[17] == 0) {
        std::memset(table, 0, sizeof(uint16_t) * tableSize);
        return;
    }
    if (start[17] != 0x10000) BadTable();

    const int shift = 16 - tableBits;
    for (int i = 1; i <= tableBits; ++i) {
        start[i] >>= shift;
        weight[i] >>= shift;
    }
    uint32_t j = start[tableBits + 1] >> shift;
    if (j != 0) {
        for (uint32_t k = j; k < static_cast<uint32_t>(tableSize); ++k) table[k] = 0;
    }

    int avail = nchar;
    const uint32_t mask = 1u << (15 - tableBits);
    for (int ch = 0; ch < nchar; ++ch) {
        const int len = bitLen[ch];
        if (len == 0) continue;
        const uint32_t next = start[len] + weight[len];
        if (len <= tableBits) {
            for (uint32_t i = start[len]; i < next; ++i) table[i] = static_cast<uint16_t>(ch);
        } else {
            uint32_t k = start[len];
            uint16_t* p = &table[k >> shift];
            for (int i = len - tableBits; i > 0; --i) {
                if (*p == 0) {
                    right[avail] = left[avail] = 0;
                    *p = static_cast<uint16_t>(avail++);
                }
                p = (k & mask) ? &right[*p] : &left[*p];
                k <<= 1;
            }
            *p = static_cast<uint16_t>(ch);
        }
        start[len] = next;
    }
}

class Lh5Decoder {
public:
    explicit Lh5Decoder(CodecIo& io) : io_(io), in_(io) {}

    void Run(int32_t targetSize) {
        st_.text.reset(new uint8_t[kHistorySize]);
        st_.left.reset(new uint16_t[kTreeSize]());
        st_.right.reset(new uint16_t[kTreeSize]());
        st_.symbolLengths.reset(new uint8_t[kSymbols]());
        st_.symbolTable.reset(new uint16_t[1 << kSymbolTableBits]());
        st_.ptTable.reset(new uint16_t[1 << kPtTableBits]());
        std::memset(st_.ptLengths, 0, sizeof st_.ptLengths);
        window_ = st_.text.get();
        left_ = st_.left.get();
        right_ = st_.right.get();
        symLen_ = st_.symbolLengths.get();
        symTable_ = st_.symbolTable.get();
        ptTable_ = st_.ptTable.get();
        ptLen_ = st_.ptLengths;

        blockSize_ = 0;
        in_.Start();
        std::memset(window_, 0x20, kWindowSize);
        Decode(targetSize);
    }

private:
    // The decoding loop. Bit reader, input cursor and output cursor live in
    // locals here; they are handed back to the run's CodecIo (and to in_)
    // around the rare calls that need them: a block header, an input refill,
    // a full output buffer.
    //
    // While at least 8 bytes wait in the input buffer (no key, input not
    // ended), the bit reader takes whole bytes from it ahead of need, up to 64
    // bits; near the buffer's end it goes back to taking one byte exactly when
    // a fill needs it, so every refill of the buffer happens at the moment the
    // byte-by-byte reader would ask for it. The bytes taken early are handed
    // back to the buffer when the run ends. The input and output sums are
    // added up over whole stretches of the buffers when they are handed back.
    // So the bytes read, written and summed, the end state of the bit fields,
    // and the moments of every ReadByte/WriteByte that reaches a buffer edge
    // are those of the plain byte-by-byte loop.
    void Decode(int32_t targetSize) {
        CodecIo& io = io_;
        uint8_t* const hist = window_;
        const uint32_t* const symFast = symFast_.get();
        const uint32_t* const posFast = posFast_;
        const uint8_t* const symLen = symLen_;
        const uint8_t* const ptLen = ptLen_;
        const uint16_t* const left = left_;
        const uint16_t* const right = right_;

        uint64_t acc = in_.acc_;  // right-aligned; the low `valid` bits are unread
        int valid = in_.valid_;   // always >= 16: the next 16 bits are in acc

        // Input straight from the buffer while it lasts and needs no key.
        const bool plainIn = !io.unscrambleInput;
        const uint8_t* ic = io.inCursor;
        const uint8_t* ie = io.inEnd;
        const uint8_t* sumFrom = ic;  // bytes from here to ic are not in io.inSum yet
        uintptr_t bulkEnd = 0;        // bulk loads while uintptr(ic) + 8 <= bulkEnd
        auto setBulk = [&] {
            bulkEnd = (plainIn && !io.endOfInput) ? reinterpret_cast<uintptr_t>(ie) : 0;
        };
        auto syncIn = [&] {
            io.inSum += ByteSum(sumFrom, ic);
            io.inCursor = ic;
            sumFrom = ic;
        };
        auto loadIn = [&] {
            ic = sumFrom = io.inCursor;
            ie = io.inEnd;
            setBulk();
        };
        setBulk();
        // One byte, taken exactly when needed (near the buffer's end).
        auto fetch = [&]() -> uint32_t {
            if (io.endOfInput) return io.PastEnd();
            if (ic != ie && plainIn) return *ic++;
            syncIn();
            const uint8_t b = io.ReadByte();
            loadIn();
            return b;
        };
        // Tops the bit reader up to 57..64 bits from the buffer when 8 bytes wait there.
        auto topUp = [&] {
            if (reinterpret_cast<uintptr_t>(ic) + 8 <= bulkEnd) {
                const int k = (64 - valid) >> 3;  // 0..6 whole bytes fit
                const uint64_t w = LoadBigEndian64(ic);
                acc = (acc << (8 * k)) | ((w >> 1) >> (63 - 8 * k));  // two shifts: no branch for k = 0
                ic += k;
                valid += 8 * k;
            }
        };
        auto fill = [&](int n) {
            if (valid < 16 + n) [[unlikely]] {
                do {
                    acc = (acc << 8) | fetch();
                    valid += 8;
                } while (valid < 16 + n);
            }
            valid -= n;
        };
        auto peek16 = [&]() -> uint32_t { return static_cast<uint32_t>(acc >> (valid - 16)) & 0xFFFFu; };

        // Output straight into the buffer up to fastEnd: the buffer's end or
        // the output limit, whichever comes first (no fast path with a key).
        uint8_t* op = nullptr;
        uint8_t* opBase = nullptr;
        uint8_t* fastEnd = nullptr;
        auto loadOut = [&] {
            op = opBase = io.outCursor;
            ptrdiff_t room = io.outEnd - op;
            if (io.scrambleOutput) room = 0;
            if (io.outLimit < room) room = io.outLimit > 0 ? io.outLimit : 0;
            fastEnd = op + room;
        };
        auto syncOut = [&] {
            const auto n = static_cast<int32_t>(op - opBase);
            io.outSum += ByteSum(opBase, op);
            io.outCursor = op;
            io.outLimit -= n;
            io.outCount += n;
            opBase = op;
        };
        auto put = [&](uint8_t b) {
            if (op < fastEnd) {
                *op++ = b;
            } else {
                syncOut();
                io.WriteByte(b);
                loadOut();
            }
        };
        loadOut();

        uint32_t pos = kWindowSize;  // write position in hist; the window is the 8 KiB before it
        int64_t produced = 0;
        uint32_t blockSize = blockSize_;
        while (produced < targetSize) {
            // Symbol.
            if (blockSize == 0) {
                syncIn();
                syncOut();
                in_.acc_ = acc;
                in_.valid_ = valid;
                ReadBlockHeader();
                BuildFastTables();
                blockSize = blockSize_;
                acc = in_.acc_;
                valid = in_.valid_;
                loadIn();
                loadOut();
            }
            blockSize = (blockSize - 1) & 0xFFFF;
            topUp();
            const uint32_t se = symFast[peek16() >> 4];
            uint32_t c = se & 0xFFFF;
            if ((se >> 16) != kInTree) [[likely]] {
                fill(static_cast<int>(se >> 16));
            } else {
                fill(12);
                const uint32_t bits = peek16();
                uint32_t mask = 0x8000;
                do {
                    c = (bits & mask) ? right[c] : left[c];
                    mask >>= 1;
                } while (c >= kSymbols);
                fill(symLen[c] - 12);
            }

            if (pos >= kSlideAt) [[unlikely]] {
                std::memcpy(hist, hist + pos - kWindowSize, kWindowSize);
                pos = kWindowSize;
            }
            if (c <= 255) {
                hist[pos++] = static_cast<uint8_t>(c);
                put(static_cast<uint8_t>(c));
                ++produced;
                continue;
            }

            // Match: length, then position class and its extra bits.
            const uint32_t len = c - (256 - kThreshold);
            topUp();
            const uint32_t pe = posFast[peek16() >> 8];
            uint32_t j = pe & 0xFFFF;
            if ((pe >> 16) != kInTree) [[likely]] {
                fill(static_cast<int>(pe >> 16));
            } else {
                fill(8);
                const uint32_t bits = peek16();
                uint32_t mask = 0x8000;
                do {
                    j = (bits & mask) ? right[j] : left[j];
                    mask >>= 1;
                } while (j >= kPositionClasses);
                fill(ptLen[j] - 8);
            }
            uint32_t p = 0;
            if (j != 0) {
                const int extra = static_cast<int>(j - 1);
                p = 1u << extra;
                if (extra > 0) {
                    p += static_cast<uint32_t>(acc >> (valid - extra)) & ((1u << extra) - 1);
                    fill(extra);
                }
            }
            produced += len;
            uint8_t* dst = hist + pos;
            CopyMatch(dst, p + 1, len);
            pos += len;
            if (static_cast<ptrdiff_t>(len) + 16 <= io.outEnd - op && static_cast<ptrdiff_t>(len) <= fastEnd - op) {
                // Room in the buffer for the match and 16 bytes of over-copy.
                for (uint32_t k = 0; k < len; k += 16) std::memcpy(op + k, dst + k, 16);
                op += len;
            } else {
                for (uint32_t k = 0; k < len; ++k) put(dst[k]);
            }
        }
        // Hand back the whole bytes taken ahead of need: the byte-by-byte
        // reader holds at most 7 bits beyond the 16-bit window. They were all
        // taken from the current buffer after its last refill.
        syncIn();
        const int ahead = (valid - 16) >> 3;
        if (ahead > 0) {
            ic -= ahead;
            io.inSum -= ByteSum(ic, ic + ahead);
            io.inCursor = ic;
            sumFrom = ic;
            acc >>= 8 * ahead;
            valid -= 8 * ahead;
        }
        syncOut();
        in_.acc_ = acc;
        in_.valid_ = valid;
        blockSize_ = static_cast<uint16_t>(blockSize);
    }

    void ReadBlockHeader() {
        blockSize_ = static_cast<uint16_t>(in_.Get(16));
        ReadPtLengths(kLengthCodes, 5, 3);
        ReadSymbolLengths();
        ReadPtLengths(kPositionClasses, 4, -1);
    }

    // Code lengths of the length code (nn = 19) or the position classes
    // (nn = 14): 3 bits each, 7 and more as 111 followed by unary ones.
    void ReadPtLengths(int nn, int countBits, int zeroRunAt) {
        const int n = static_cast<int>(in_.Get(countBits));
        if (n == 0) {
            const uint32_t c = in_.Get(countBits);
            if (c >= static_cast<uint32_t>(nn)) BadTable();
            for (int i = 0; i < nn; ++i) ptLen_[i] = 0;
            for (int i = 0; i < (1 << kPtTableBits); ++i) ptTable_[i] = static_cast<uint16_t>(c);
            return;
        }
        if (n > nn) BadTable();
        int i = 0;
        while (i < n) {
            const uint32_t bits = in_.Peek16();
            uint32_t c = bits >> 13;
            if (c == 7) {
                uint32_t mask = 1u << 12;
                while (mask & bits) {
                    mask >>= 1;
                    ++c;
                }
            }
            if (c > 16) BadTable();
            in_.Fill(c < 7 ? 3 : static_cast<int>(c) - 3);
            ptLen_[i++] = static_cast<uint8_t>(c);
            if (i == zeroRunAt) {
                int run = static_cast<int>(in_.Get(2));
                while (--run >= 0) ptLen_[i++] = 0;
            }
        }
        while (i < nn) ptLen_[i++] = 0;
        MakeTable(nn, ptLen_, kPtTableBits, ptTable_, left_, right_);
    }

    void ReadSymbolLengths() {
        const int n = static_cast<int>(in_.Get(9));
        if (n == 0) {
            const uint32_t c = in_.Get(9);
            if (c >= static_cast<uint32_t>(kSymbols)) BadTable();
            std::memset(symLen_, 0, kSymbols);
            for (int i = 0; i < (1 << kSymbolTableBits); ++i) symTable_[i] = static_cast<uint16_t>(c);
            return;
        }
        if (n > kSymbols) BadTable();
        int i = 0;
        while (i < n) {
            uint32_t c = ptTable_[in_.Peek16() >> 8];
            if (c >= kLengthCodes) {
                const uint32_t bits = in_.Peek16();
                uint32_t mask = 0x80;
                do {
                    c = (bits & mask) ? right_[c] : left_[c];
                    mask >>= 1;
                } while (c >= kLengthCodes);
            }
            in_.Fill(ptLen_[c]);
            if (c <= 2) {
                int run;
                if (c == 0) run = 1;
                else if (c == 1) run = static_cast<int>(in_.Get(4)) + 3;
                else run = static_cast<int>(in_.Get(9)) + 20;
                if (run > kSymbols - i) BadTable();
                while (--run >= 0) symLen_[i++] = 0;
            } else {
                symLen_[i++] = static_cast<uint8_t>(c - 2);
            }
        }
        while (i < kSymbols) symLen_[i++] = 0;
        MakeTable(kSymbols, symLen_, kSymbolTableBits, symTable_, left_, right_);
    }

    // Symbol (and position class) with its code length in one entry, built
    // from the lookup tables after every block header so that the hot loop
    // needs one load per lookup; kInTree marks an entry that starts a tree walk.
    static constexpr uint32_t kInTree = 0xFF;
    void BuildFastTables() {
        for (int k = 0; k < (1 << kSymbolTableBits); ++k) {
            const uint32_t j = symTable_[k];
            symFast_[k] = j | (j < kSymbols ? static_cast<uint32_t>(symLen_[j]) : kInTree) << 16;
        }
        for (int k = 0; k < (1 << kPtTableBits); ++k) {
            const uint32_t j = ptTable_[k];
            posFast_[k] = j | (j < kPositionClasses ? static_cast<uint32_t>(ptLen_[j]) : kInTree) << 16;
        }
    }

    CodecIo& io_;
    Lh5State st_;  // the method's tables, freed with the decoder
    BitReader in_;
    std::unique_ptr<uint32_t[]> symFast_{new uint32_t[1 << kSymbolTableBits]};
    uint32_t posFast_[1 << kPtTableBits] = {};
    uint8_t* window_ = nullptr;
    uint16_t* left_ = nullptr;
    uint16_t* right_ = nullptr;
    uint8_t* symLen_ = nullptr;
    uint16_t* symTable_ = nullptr;
    uint16_t* ptTable_ = nullptr;
    uint8_t* ptLen_ = nullptr;
    uint16_t blockSize_ = 0;
};

}  // namespace

void LZH5Expand(CodecIo& io, int32_t targetSize) {
    if (targetSize <= 0) return;
    Lh5Decoder(io).Run(targetSize);
}

}  // namespace pellmark
