// Helpers for the -lh5- tests (header-only):
//  - raw coder runs that bypass the store-instead limit of compression;
//  - a minimal .lzh writer and a reader for header levels 0-2;
//  - running the LHA peer tools (jlha, lhasa, 7zz) in a folder.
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
#include "engine/codec/codec_io.h"
#include "engine/core/stream.h"
#include "tests/native/support/checksum.h"

namespace pellmark::test::lh5support {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- raw coder runs

// Runs a coder on a CodecIo set up like a codec run (no key, no progress
// handler), but without the output limit, so incompressible data can
// be encoded too (an archive builder would store such data instead). Returns
// the coded or decoded bytes.
template <class Coder>
Bytes RawRun(const Bytes& input, Coder&& coder) {
    auto s = std::make_unique<CodecIo>();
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
    AppendLevel0Member(a, name, method, packed, static_cast<uint32_t>(original.size()),
                       pellmark::testing::Crc16(original));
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

// ---------------------------------------------------------------- peer tools

inline bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command in dir with its output sent to dir/tool.log; returns the exit status.
inline int RunIn(const std::filesystem::path& dir, const std::string& command) {
    const std::string cmd = "cd '" + dir.string() + "' && " + command + " >>tool.log 2>&1 </dev/null";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace pellmark::test::lh5support
