// Shared helpers for the codec tests (header-only):
//  - a deterministic test corpus of named cases (text, binaries, runs, random,
//    block and window boundaries, large data);
//  - raw coder runs that bypass the store-instead limit of compression;
//  - LHA's CRC-16, a minimal .lzh writer and a reader for header levels 0-2;
//  - running the LHA peer tools (jlha, lhasa, 7zz) in a scratch folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/codec/codec_state.h"
#include "engine/core/stream.h"

namespace pellmark::test::lh5support {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- corpus

// Deterministic xorshift generator.
class Rng {
public:
    explicit Rng(uint32_t seed) : x_(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t x_;
};

inline Bytes RandomData(size_t n, uint32_t seed) {
    Rng rng(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(rng.Next() >> 24);
    return b;
}

// English-like text: words from a small vocabulary, punctuation and lines.
inline Bytes TextData(size_t n, uint32_t seed) {
    static const char* const kWords[] = {
        "the", "setup", "program", "copies", "every", "file", "to", "its", "folder", "and",
        "writes", "an", "uninstall", "log", "of", "archive", "member", "window", "Windows",
        "registry", "shortcut", "compressed", "data", "is", "expanded", "into", "temporary",
        "destination", "with", "checksum", "key", "block", "code", "length", "position"};
    constexpr size_t kCount = sizeof kWords / sizeof kWords[0];
    Rng rng(seed);
    Bytes b;
    b.reserve(n + 16);
    size_t lineLen = 0;
    while (b.size() < n) {
        const char* w = kWords[rng.Below(kCount)];
        while (*w) b.push_back(static_cast<uint8_t>(*w++));
        lineLen += 8;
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
    b.resize(n);
    return b;
}

// Executable-like data: repeated structures with small numeric fields, zero
// padding and tables of little-endian offsets, plus some noise.
inline Bytes BinaryData(size_t n, uint32_t seed) {
    Rng rng(seed);
    Bytes b;
    b.reserve(n + 64);
    uint32_t addr = 0x401000;
    while (b.size() < n) {
        switch (rng.Below(5)) {
            case 0:  // zero padding
                b.insert(b.end(), 16 + rng.Below(200), 0);
                break;
            case 1:  // offset table
                for (int i = 0, m = 4 + static_cast<int>(rng.Below(20)); i < m; ++i) {
                    addr += 4 + rng.Below(64);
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
inline Bytes RunData(size_t n, uint32_t seed) {
    Rng rng(seed);
    Bytes b;
    b.reserve(n + 4096);
    while (b.size() < n) {
        const uint8_t v = static_cast<uint8_t>(rng.Below(4) == 0 ? 0x20 : rng.Next() >> 24);
        const size_t len = 1 + rng.Below(rng.Below(4) == 0 ? 4000 : 300);
        if (rng.Below(3) == 0) {
            const uint8_t w = static_cast<uint8_t>(rng.Next() >> 24);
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
inline Bytes FarRepeatData(size_t n, uint32_t seed) {
    Bytes b = RandomData(n, seed);
    for (size_t at = 8191; at + 300 < n; at += 9000) {
        for (size_t i = 0; i < 300; ++i) b[at + i] = b[at + i - 8191];
    }
    return b;
}

struct CorpusCase {
    std::string name;
    Bytes data;
};

// The varied corpus every codec is run over. Sizes stay moderate apart from
// one large case of 3 MiB.
inline std::vector<CorpusCase> Corpus(bool withLarge = true) {
    std::vector<CorpusCase> c;
    c.push_back({"empty", {}});
    c.push_back({"one_byte", {0x41}});
    c.push_back({"two_bytes", {0x00, 0xFF}});
    c.push_back({"spaces", Bytes(1000, 0x20)});
    c.push_back({"text_small", TextData(700, 1)});
    c.push_back({"text", TextData(100000, 2)});
    c.push_back({"binary", BinaryData(120000, 3)});
    c.push_back({"random", RandomData(40000, 4)});
    c.push_back({"runs", RunData(150000, 5)});
    c.push_back({"zeros", Bytes(70000, 0)});
    c.push_back({"far_repeats", FarRepeatData(60000, 6)});
    // Sizes around the 8 KiB window slide and the 16 KiB block buffer.
    for (size_t n : {8191u, 8192u, 8193u, 8448u, 16383u, 16384u, 16385u, 16639u, 16640u, 16641u, 24577u}) {
        c.push_back({"text_" + std::to_string(n), TextData(n, static_cast<uint32_t>(n))});
    }
    c.push_back({"mixed_bin_text", [] {
                     Bytes b = BinaryData(30000, 7);
                     Bytes t = TextData(30000, 8);
                     b.insert(b.end(), t.begin(), t.end());
                     Bytes r = RandomData(5000, 9);
                     b.insert(b.end(), r.begin(), r.end());
                     return b;
                 }()});
    if (withLarge) {
        Bytes big;
        big.reserve(3u << 20);
        for (uint32_t i = 0; big.size() < (3u << 20); ++i) {
            Bytes part;
            switch (i % 4) {
                case 0: part = TextData(300000, 100 + i); break;
                case 1: part = BinaryData(400000, 100 + i); break;
                case 2: part = RunData(200000, 100 + i); break;
                default: part = RandomData(50000, 100 + i); break;
            }
            big.insert(big.end(), part.begin(), part.end());
        }
        c.push_back({"large_mixed", std::move(big)});
    }
    return c;
}

inline uint32_t ByteSum(const Bytes& data) {
    uint32_t s = 0;
    for (uint8_t b : data) s += b;
    return s;
}

// ---------------------------------------------------------------- raw coder runs

// Runs a coder on a working record set up like a codec run (no key, no
// progress handler), but without the output limit, so incompressible data can
// be encoded too (an archive builder would store such data instead). Returns
// the coded or decoded bytes.
template <class Coder>
Bytes RawRun(const Bytes& input, Coder&& coder) {
    auto s = std::make_unique<TCompThreadSafety>();
    ReadOnlyMemoryStream src(input.data(), input.size());
    MemoryStream dst;
    std::vector<uint8_t> inBuf(kCodecBufferSize), outBuf(kCodecBufferSize);
    s->source = &src;
    s->dest = &dst;
    s->inBuf = inBuf.data();
    s->outBuf = outBuf.data();
    s->inCursor = s->inEnd = inBuf.data();
    s->outCursor = outBuf.data();
    s->outEnd = outBuf.data() + kCodecBufferSize;
    s->remaining = static_cast<int32_t>(input.size());
    s->chunkSize = kCodecBufferSize;
    s->outLimit = 0x7FFFFFFF;
    coder(*s);
    if (s->outCursor != s->outBuf) dst.WriteBuffer(s->outBuf, static_cast<int32_t>(s->outCursor - s->outBuf));
    return dst.Data();
}

// ---------------------------------------------------------------- LHA container

// CRC-16 as LHA archives use it: reflected polynomial 0xA001, start 0.
inline uint16_t Crc16(const uint8_t* p, size_t n, uint16_t crc = 0) {
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ p[i]);
        for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}
inline uint16_t Crc16(const Bytes& b) { return Crc16(b.data(), b.size()); }

inline void PutLe(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t GetLe(const Bytes& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    return v;
}

struct LzhMember {
    std::string name;
    std::string method;  // "-lh5-", "-lh0-", ...
    Bytes packed;        // the bare member stream
    uint32_t originalSize = 0;
    uint16_t crc = 0;
    int level = 0;
};

// Appends a level-0 member header and its data.
inline void AppendLevel0Member(Bytes& archive, const std::string& name, const std::string& method,
                               const Bytes& packed, uint32_t originalSize, uint16_t crc) {
    Bytes h;
    for (char ch : method) h.push_back(static_cast<uint8_t>(ch));
    PutLe(h, static_cast<uint32_t>(packed.size()), 4);
    PutLe(h, originalSize, 4);
    PutLe(h, 0x5A8F6000u, 4);  // DOS time stamp: 2025-04-15 12:00:00
    h.push_back(0x20);        // attribute: archive
    h.push_back(0);           // header level
    h.push_back(static_cast<uint8_t>(name.size()));
    for (char ch : name) h.push_back(static_cast<uint8_t>(ch));
    PutLe(h, crc, 2);
    uint8_t sum = 0;
    for (uint8_t v : h) sum = static_cast<uint8_t>(sum + v);
    archive.push_back(static_cast<uint8_t>(h.size()));
    archive.push_back(sum);
    archive.insert(archive.end(), h.begin(), h.end());
    archive.insert(archive.end(), packed.begin(), packed.end());
}

// A one-member .lzh around a bare -lh5- stream.
inline Bytes MakeLzh(const std::string& name, const Bytes& packed, const Bytes& original,
                     const std::string& method = "-lh5-") {
    Bytes a;
    AppendLevel0Member(a, name, method, packed, static_cast<uint32_t>(original.size()), Crc16(original));
    a.push_back(0);  // end of archive
    return a;
}

// Reads every member of a .lzh archive with header levels 0, 1 or 2.
inline std::vector<LzhMember> ReadLzh(const Bytes& a) {
    std::vector<LzhMember> out;
    size_t at = 0;
    while (at < a.size() && a[at] != 0) {
        LzhMember m;
        const int level = a.at(at + 20);
        m.level = level;
        m.method.assign(a.begin() + static_cast<long>(at) + 2, a.begin() + static_cast<long>(at) + 7);
        uint32_t packedSize = GetLe(a, at + 7, 4);
        m.originalSize = GetLe(a, at + 11, 4);
        size_t dataAt = 0;
        if (level == 0 || level == 1) {
            const size_t headerSize = a[at];
            const size_t nameLen = a.at(at + 21);
            m.name.assign(a.begin() + static_cast<long>(at) + 22, a.begin() + static_cast<long>(at + 22 + nameLen));
            m.crc = static_cast<uint16_t>(GetLe(a, at + 22 + nameLen, 2));
            dataAt = at + 2 + headerSize;
            if (level == 1) {
                // Extended headers follow the base header and count into the packed size.
                size_t next = GetLe(a, dataAt - 2, 2);
                while (next != 0) {
                    const size_t extAt = dataAt;
                    if (a.at(extAt) == 0x01) m.name.assign(a.begin() + static_cast<long>(extAt) + 1,
                                                           a.begin() + static_cast<long>(extAt + next - 2));
                    dataAt += next;
                    packedSize -= static_cast<uint32_t>(next);
                    next = GetLe(a, extAt + next - 2, 2);
                }
            }
        } else if (level == 2) {
            const size_t total = GetLe(a, at, 2);
            m.crc = static_cast<uint16_t>(GetLe(a, at + 21, 2));
            // Extended headers: each starts with its type and ends with the
            // size of the next one.
            size_t ext = at + 24;
            size_t next = GetLe(a, ext, 2);
            ext += 2;
            while (next != 0) {
                if (a.at(ext) == 0x01) m.name.assign(a.begin() + static_cast<long>(ext) + 1,
                                                     a.begin() + static_cast<long>(ext + next - 2));
                const size_t following = GetLe(a, ext + next - 2, 2);
                ext += next;
                next = following;
            }
            dataAt = at + total;
        } else {
            throw std::runtime_error("unsupported LHA header level " + std::to_string(level));
        }
        if (dataAt + packedSize > a.size()) throw std::runtime_error("LHA member runs past the archive");
        m.packed.assign(a.begin() + static_cast<long>(dataAt), a.begin() + static_cast<long>(dataAt + packedSize));
        out.push_back(std::move(m));
        at = dataAt + packedSize;
    }
    return out;
}

// ---------------------------------------------------------------- files and peer tools

inline Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command in dir with its output sent to dir/tool.log; returns the exit status.
inline int RunIn(const std::filesystem::path& dir, const std::string& command) {
    const std::string cmd = "cd '" + dir.string() + "' && " + command + " >>tool.log 2>&1 </dev/null";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A scratch folder removed when it goes out of scope.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag) {
        std::string tmpl = (std::filesystem::temp_directory_path() / ("pellmark-" + tag + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace pellmark::test::lh5support
