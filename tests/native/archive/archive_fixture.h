// Hand-built archives and a scratch folder for the archive tests. The bytes
// are laid out here field by field, independent of the writer under test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace pellmark::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Adds the bytes up modulo 2^32, so {1, 2, 0xFF} gives 258.
inline uint32_t Sum(const Bytes& data) {
    uint32_t s = 0;
    for (uint8_t b : data) s += b;
    return s;
}

// Low byte first on any host, since the value is shifted rather than copied from memory:
// 0x11223344 goes out as 44 33 22 11.
inline void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A DOS date-time: 2001-06-15 12:34:56.
inline constexpr int32_t kDate = static_cast<int32_t>((21u << 9 | 6u << 5 | 15u) << 16 | (12u << 11 | 34u << 5 | 28u));

// A field left unset is worked out from name and data in Build(); setting it puts that number in
// the header and leaves the bytes alone, so a test can make a header that disagrees with what
// follows it.
struct RawMember {
    std::string name;
    Bytes data;                       // the coded bytes as stored
    uint8_t method = 0;
    std::optional<uint32_t> checksum;  // default: Sum(data) (right for stored members)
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

    // Lays out a 21-byte header (5 signature, 3 method id, 4 total, 1 type, two 4-byte words),
    // then for each member 25 fixed bytes, its name and its data. Those offsets hold only while
    // signature and methodId keep their default lengths.
    Bytes Build() const {
        Bytes out = signature;
        out.insert(out.end(), methodId.begin(), methodId.end());
        int32_t total = 0;
        // A member that overrides its expanded size adds the overridden figure, so one claiming
        // 100 bytes adds 100 whatever data holds. totalSize replaces the sum altogether.
        for (const auto& m : members) total += m.expanded.value_or(static_cast<int32_t>(m.data.size()));
        Put32(out, static_cast<uint32_t>(totalSize.value_or(total)));
        out.push_back(type);
        Put32(out, 0);
        // This word lies at offset 17, where the writer's tests look for the archive lock. It
        // stays zero here even when a member carries a lock of its own.
        Put32(out, 0);
        for (const auto& m : members) {
            Put16(out, static_cast<uint16_t>(m.nameLength.value_or(static_cast<int16_t>(m.name.size()))));
            Put32(out, static_cast<uint32_t>(m.date));
            Put16(out, m.attributes);
            Put32(out, static_cast<uint32_t>(m.expanded.value_or(static_cast<int32_t>(m.data.size()))));
            Put32(out, static_cast<uint32_t>(m.compressed.value_or(static_cast<int32_t>(m.data.size()))));
            out.push_back(m.method);
            Put32(out, m.checksum.value_or(Sum(m.data)));
            Put32(out, static_cast<uint32_t>(m.lock));
            // The name and data go out whole even if nameLength or compressed says otherwise, so a
            // wrong length also shifts where a reader expects the next field.
            out.insert(out.end(), m.name.begin(), m.name.end());
            out.insert(out.end(), m.data.begin(), m.data.end());
        }
        return out;
    }
};

// Coded bytes of a keyed member: XOR with the key's bytes, low byte first.
inline Bytes Scramble(Bytes data, int32_t key) {
    // The four key bytes repeat along the data: with key 0x01020304 the bytes are XORed with 04,
    // 03, 02, 01, then 04 again. Applying the same key twice gives back the input.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] ^= static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * (i % 4)));
    return data;
}

// The standard fixes the output of mt19937, so a size and seed name the same bytes on every
// platform and a test can make them again to compare.
inline Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

inline Bytes ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so the bytes can be read back straight
// away.
inline void WriteFileBytes(const std::filesystem::path& p, const Bytes& data) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Every regular file below root, as relative generic paths, sorted.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& root) {
    std::vector<std::string> out;
    // Folders are walked but not listed, so an empty one leaves no trace in the result.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// A fresh folder per test, removed afterwards (read-only files included).
class ScratchDir {
public:
    // The process id keeps test programs running side by side apart, and the counter separates
    // several folders within one test.
    ScratchDir() {
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "pellmark_arc_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        if (info) name += std::string("_") + info->name();
        // Names of parameterised tests contain "/", which would otherwise turn into extra folder
        // levels.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        // Clears what an earlier process with the same id may have left, so the folder starts
        // empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        // The walk yields a folder before going into it, so its rights are back in time to list
        // what is inside. They are added to the bits already there.
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    // The folder as an engine path with a trailing "\".
    std::string Target() const { return path_.string() + "\\"; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

}  // namespace pellmark::testing
