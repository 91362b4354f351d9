// The test data of the codec, archive and segment tests: deterministic
// generators and one corpus of named cases every codec is run over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pellmark::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Deterministic, hardly compressible bytes (xorshift).
Bytes RandomBytes(size_t n, uint32_t seed);
// English-like text: words from a small vocabulary, punctuation and lines.
Bytes TextData(size_t n, uint32_t seed);
// Executable-like data: zero padding, offset tables, opcodes, strings, noise.
Bytes BinaryData(size_t n, uint32_t seed);
// Long runs of single bytes and of short patterns.
Bytes RunData(size_t n, uint32_t seed);
// Random bytes with repeats just inside the 8192-byte window reach.
Bytes FarRepeatData(size_t n, uint32_t seed);

struct CorpusCase {
    std::string name;
    Bytes data;
};

// Edge sizes, text, binaries, runs, random data, sizes around the 8 KiB window
// and the 16 KiB block buffer, and (withLarge) one mixed case of 3 MiB.
std::vector<CorpusCase> Corpus(bool withLarge = true);

}  // namespace pellmark::testing
