// SHA-256 of a byte string, for the digests that tie the uninstall log and
// the configuration beside it to the uninstall entry that wrote them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellmark {

class Sha256 {
public:
    Sha256();
    void Update(std::string_view bytes);
    // The 32-byte digest; the object is spent afterwards.
    std::array<uint8_t, 32> Finish();

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes taken in so far
};

// The digest of bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace pellmark
