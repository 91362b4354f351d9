/*
 * Builds the byte sequences that codec tests use as input, each fully determined by a size and a
 * seed, so a failing case can be repeated. The generators draw from an Rng of their own, directly
 * or through RandomBytes, so calls share no state and may come in any order. Within one generator
 * the order of the draws decides the output: adding, dropping or moving a draw changes what
 * follows. Corpus calls the generators with fixed sizes and seeds and puts literal edge cases in
 * front.
 */
#include "tests/native/support/corpus.h"

namespace pellmark::testing {

namespace {

// Deterministic xorshift generator.
class Rng {
public:
    // A state of zero would stay zero for ever, as shifting and xoring zero gives zero, so seed 0
    // is replaced by a non-zero constant.
    explicit Rng(uint32_t seed) : x_(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next() {
        // Seed 1 becomes 0x2001 here, stays 0x2001 after the right shift and ends as 0x42021.
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    // Gives 0 to n - 1; n must not be zero.
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t x_;
};

}  // namespace

Bytes RandomBytes(size_t n, uint32_t seed) {
    Rng rng(seed);
    Bytes b(n);
    // One draw per byte, so with the same seed a shorter result is a prefix of a longer one.
    for (auto& v : b) v = static_cast<uint8_t>(rng.Next() >> 24);
    return b;
}

// English-like text: words from a small vocabulary, punctuation and lines.
Bytes TextData(size_t n, uint32_t seed) {
    static const char* const kWords[] = {
        "the", "setup", "program", "copies", "every", "file", "to", "its", "folder", "and",
        "writes", "an", "uninstall", "log", "of", "archive", "member", "window", "Windows",
        "registry", "shortcut", "compressed", "data", "is", "expanded", "into", "temporary",
        "destination", "with", "checksum", "key", "block", "code", "length", "position"};
    constexpr size_t kCount = sizeof kWords / sizeof kWords[0];
    Rng rng(seed);
    Bytes b;
    // The loop can overshoot by at most 13 bytes: an 11-letter word, a punctuation mark and a line
    // end, begun at n - 1.
    b.reserve(n + 16);
    size_t lineLen = 0;
    while (b.size() < n) {
        const char* w = kWords[rng.Below(kCount)];
        while (*w) b.push_back(static_cast<uint8_t>(*w++));
        // Every word counts as 8 whatever its length, so a line ends after its eighth word at the
        // latest (64 > 60).
        lineLen += 8;
        // One draw settles the separator: 0 adds a full stop, 1 a comma, 2 a line end. A full line
        // ends whatever was drawn.
        const uint32_t r = rng.Below(16);
        if (r == 0) b.push_back('.');
        if (r == 1) b.push_back(',');
        if (lineLen > 60 || r == 2) {
            b.push_back('\r');
            b.push_back('\n');
            lineLen = 0;
        } else {
            b.push_back(' ');
        }
    }
    // Cuts the last word or separator, so the size is exactly n.
    b.resize(n);
    return b;
}

// Executable-like data: repeated structures with small numeric fields, zero
// padding and tables of little-endian offsets, plus some noise.
Bytes BinaryData(size_t n, uint32_t seed) {
    Rng rng(seed);
    Bytes b;
    b.reserve(n + 64);
    // Kept outside the loop, so the offsets go on rising from one table to the next.
    uint32_t addr = 0x401000;
    while (b.size() < n) {
        switch (rng.Below(5)) {
            case 0:  // zero padding
                b.insert(b.end(), 16 + rng.Below(200), 0);
                break;
            case 1:  // offset table
                // The count is drawn once, in the initialiser: 4 to 23 entries, each 4 to 67 above
                // the one before.
                for (int i = 0, m = 4 + static_cast<int>(rng.Below(20)); i < m; ++i) {
                    addr += 4 + rng.Below(64);
                    // Lowest byte first: 0x00401010 is stored as 10 10 40 00.
                    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(addr >> (8 * k)));
                }
                break;
            case 2:  // "instructions": a few recurring opcodes with operands
                for (int i = 0, m = 8 + static_cast<int>(rng.Below(40)); i < m; ++i) {
                    static const uint8_t kOps[] = {0x8B, 0x89, 0xE8, 0x83, 0xC3, 0x55, 0x5D, 0xFF};
                    b.push_back(kOps[rng.Below(8)]);
                    b.push_back(static_cast<uint8_t>(0x40 + rng.Below(8)));
                    if (rng.Below(3) == 0) b.push_back(static_cast<uint8_t>(rng.Below(256)));
                }
                break;
            case 3:  // noise
                // The count may be 0; the round then adds nothing and the outer loop simply draws
                // again.
                for (int i = 0, m = static_cast<int>(rng.Below(64)); i < m; ++i)
                    b.push_back(static_cast<uint8_t>(rng.Next() >> 24));
                break;
            default: {  // a string table entry
                static const char* const kNames[] = {"KERNEL32.dll", "GetProcAddress", "USER32.dll",
                                                     "MessageBoxA", "RegOpenKeyExA", "CreateFileA"};
                const char* s = kNames[rng.Below(6)];
                while (*s) b.push_back(static_cast<uint8_t>(*s++));
                b.push_back(0);
                break;
            }
        }
    }
    b.resize(n);
    return b;
}

// Long runs of single bytes and of short patterns.
Bytes RunData(size_t n, uint32_t seed) {
    Rng rng(seed);
    Bytes b;
    b.reserve(n + 4096);
    while (b.size() < n) {
        const uint8_t v = static_cast<uint8_t>(rng.Below(4) == 0 ? 0x20 : rng.Next() >> 24);
        // The inner draw comes first and picks the range: about one run in four may reach 4000
        // bytes, the others stop at 300.
        const size_t len = 1 + rng.Below(rng.Below(4) == 0 ? 4000 : 300);
        if (rng.Below(3) == 0) {
            const uint8_t w = static_cast<uint8_t>(rng.Next() >> 24);
            // Even positions get v and odd ones w, a pattern with period two.
            for (size_t i = 0; i < len; ++i) b.push_back(i & 1 ? w : v);
        } else {
            b.insert(b.end(), len, v);
        }
    }
    b.resize(n);
    return b;
}

// Text with a repeat of an earlier stretch just inside the 8192-byte window
// reach, so matches of the largest distances occur.
Bytes FarRepeatData(size_t n, uint32_t seed) {
    // The base is random, so long matches come almost only from the stretches copied below.
    Bytes b = RandomBytes(n, seed);
    // 8191 is the first position with a source at that distance. For n = 60000 the copies start at
    // 8191, 17191 and so on up to 53191; up to n = 8491 nothing is copied.
    for (size_t at = 8191; at + 300 < n; at += 9000) {
        for (size_t i = 0; i < 300; ++i) b[at + i] = b[at + i - 8191];
    }
    return b;
}

// The varied corpus every codec is run over. Sizes stay moderate apart from
// one large case of 3 MiB.
std::vector<CorpusCase> Corpus(bool withLarge) {
    std::vector<CorpusCase> c;
    c.push_back({"empty", {}});
    c.push_back({"one_byte", {0x41}});
    c.push_back({"two_bytes", {0x00, 0xFF}});
    c.push_back({"spaces", Bytes(1000, 0x20)});
    c.push_back({"text_small", TextData(700, 1)});
    c.push_back({"text", TextData(100000, 2)});
    c.push_back({"binary", BinaryData(120000, 3)});
    c.push_back({"random", RandomBytes(40000, 4)});
    c.push_back({"runs", RunData(150000, 5)});
    c.push_back({"zeros", Bytes(70000, 0)});
    c.push_back({"far_repeats", FarRepeatData(60000, 6)});
    // Sizes around the 8 KiB window slide and the 16 KiB block buffer.
    for (size_t n : {8191u, 8192u, 8193u, 8448u, 16383u, 16384u, 16385u, 16639u, 16640u, 16641u, 24577u}) {
        // The size is also the seed, so these texts differ from each other and are not prefixes of
        // one long text.
        c.push_back({"text_" + std::to_string(n), TextData(n, static_cast<uint32_t>(n))});
    }
    // Joins three kinds of data in one case, so a codec meets sudden changes of content within a
    // single stream.
    c.push_back({"mixed_bin_text", [] {
                     Bytes b = BinaryData(30000, 7);
                     Bytes t = TextData(30000, 8);
                     b.insert(b.end(), t.begin(), t.end());
                     Bytes r = RandomBytes(5000, 9);
                     b.insert(b.end(), r.begin(), r.end());
                     return b;
                 }()});
    if (withLarge) {
        Bytes big;
        big.reserve(3u << 20);
        // A round of four parts adds 950000 bytes. Three rounds give 2850000, and a thirteenth
        // part, text again, ends the loop at 3150000, slightly above 3 MiB because the last part
        // is not cut.
        for (uint32_t i = 0; big.size() < (3u << 20); ++i) {
            Bytes part;
            switch (i % 4) {
                case 0: part = TextData(300000, 100 + i); break;
                case 1: part = BinaryData(400000, 100 + i); break;
                case 2: part = RunData(200000, 100 + i); break;
                default: part = RandomBytes(50000, 100 + i); break;
            }
            big.insert(big.end(), part.begin(), part.end());
        }
        c.push_back({"large_mixed", std::move(big)});
    }
    return c;
}

}  // namespace pellmark::testing
