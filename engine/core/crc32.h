// CRC-32 (the reflected polynomial 0xEDB88320 of zip and PNG), computed in
// pieces: start with kCrc32Start, feed every piece, finish once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellmark {

inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

// The running value after data; pass the previous running value in.
uint32_t Crc32Update(uint32_t running, const void* data, size_t size);
inline uint32_t Crc32Finish(uint32_t running) { return running ^ 0xFFFFFFFFu; }

// The CRC-32 of one piece of data.
inline uint32_t Crc32(const void* data, size_t size) { return Crc32Finish(Crc32Update(kCrc32Start, data, size)); }

}  // namespace pellmark
