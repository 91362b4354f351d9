// A registry value kept whole: the system's type number and its bytes as
// stored, so a value put back is the same value (a number stays a number,
// an expandable string keeps its variables).
#pragma once

#include <cstdint>
#include <string>

namespace pellmark::install {

// The system's value type numbers this run writes itself.
inline constexpr uint32_t kRegistryString = 1;  // REG_SZ
inline constexpr uint32_t kRegistryDword = 4;   // REG_DWORD, little-endian

struct RegistryData {
    uint32_t type = 0;
    std::string bytes;
    bool operator==(const RegistryData&) const = default;
};

}  // namespace pellmark::install
