// Hand-built archives for the archive and tool tests. The bytes are laid out
// here field by field, independent of the writer under test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/native/support/checksum.h"

namespace pellmark::testing {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A DOS date-time: 2001-06-15 12:34:56.
inline constexpr int32_t kDate = static_cast<int32_t>((21u << 9 | 6u << 5 | 15u) << 16 | (12u << 11 | 34u << 5 | 28u));

struct RawMember {
    std::string name;
    Bytes data;                       // the coded bytes as stored
    uint8_t method = 0;
    std::optional<uint32_t> checksum;  // default: ByteSum(data) (right for stored members)
    int32_t lock = 0;
    int32_t date = kDate;
    uint16_t attributes = 0x20;
    std::optional<int32_t> expanded;    // default: data size
    std::optional<int32_t> compressed;  // default: data size
    std::optional<int16_t> nameLength;  // default: name size
};

struct RawArchive {
    std::vector<RawMember> members;
    std::optional<int32_t> totalSize;  // default: sum of expanded sizes
    std::string methodId = "NON";
    uint8_t type = 1;
    Bytes signature = {'H', 'V', 'R', 'Z', 0x1A};

    Bytes Build() const {
        Bytes out = signature;
        out.insert(out.end(), methodId.begin(), methodId.end());
        int32_t total = 0;
        for (const auto& m : members) total += m.expanded.value_or(static_cast<int32_t>(m.data.size()));
        Put32(out, static_cast<uint32_t>(totalSize.value_or(total)));
        out.push_back(type);
        Put32(out, 0);
        Put32(out, 0);
        for (const auto& m : members) {
            Put16(out, static_cast<uint16_t>(m.nameLength.value_or(static_cast<int16_t>(m.name.size()))));
            Put32(out, static_cast<uint32_t>(m.date));
            Put16(out, m.attributes);
            Put32(out, static_cast<uint32_t>(m.expanded.value_or(static_cast<int32_t>(m.data.size()))));
            Put32(out, static_cast<uint32_t>(m.compressed.value_or(static_cast<int32_t>(m.data.size()))));
            out.push_back(m.method);
            Put32(out, m.checksum.value_or(ByteSum(m.data)));
            Put32(out, static_cast<uint32_t>(m.lock));
            out.insert(out.end(), m.name.begin(), m.name.end());
            out.insert(out.end(), m.data.begin(), m.data.end());
        }
        return out;
    }
};

// Coded bytes of a keyed member: XOR with the key's bytes, low byte first.
inline Bytes Scramble(Bytes data, int32_t key) {
    for (size_t i = 0; i < data.size(); ++i)
        data[i] ^= static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * (i % 4)));
    return data;
}

}  // namespace pellmark::testing
