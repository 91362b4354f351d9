// The one-file setup: the setup program's own bytes, then the medium's files
// appended to it, then a fixed-size trailer at the very end.
//
//   [program bytes]                       ProgramSize bytes
//   per member, in the order of the medium:
//     u16 name length, name, u64 size, the file's bytes
//   [trailer]                             kOneFileTrailerSize bytes
//
// The trailer (little-endian):
//   0  magic "PLMMEDIA"
//   8  u32 format version (1)
//   12 u32 number of members
//   16 u64 offset of the appended data (= the program's size)
//   24 u32 CRC-32 of every byte before the trailer
//   28 u32 CRC-32 of trailer bytes 0..27
//   32 magic "PLMMEDIA" again
// The magic is there twice so that one damaged byte can never make a
// one-file setup look like a plain program.
//
// The members are exactly install.cfg, finstall.cfg, disk.001, disk.002 ...
// in that order: nothing else may ever be written out of such a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/exception.h"
#include "engine/core/little_endian.h"

namespace pellmark {

inline constexpr int32_t kOneFileTrailerSize = 40;
inline constexpr uint32_t kOneFileVersion = 1;
// install.cfg, finstall.cfg and at most this many segments.
inline constexpr uint32_t kOneFileMaxSegments = 9999;
// Longer than any name a member may have; a header claiming more is damage.
inline constexpr uint16_t kOneFileMaxNameLength = 16;

// A one-file setup that cannot be read, written or trusted. The message says
// what is wrong; file errors keep their own types.
class EOneFileError : public Exception {
public:
    using Exception::Exception;
};

struct OneFileTrailer {
    uint32_t Version = kOneFileVersion;
    uint32_t MemberCount = 0;
    uint64_t ProgramSize = 0;
    uint32_t DataCrc = 0;
};

void EncodeOneFileTrailer(const OneFileTrailer& trailer, uint8_t (&bytes)[kOneFileTrailerSize]);

// The trailer when both magics, the trailer's own checksum and the version
// hold; nothing otherwise. Nothing is checked against a file here.
std::optional<OneFileTrailer> DecodeOneFileTrailer(const uint8_t (&bytes)[kOneFileTrailerSize]);

// True when the magic text appears anywhere in the bytes: the tail of a
// one-file setup, maybe damaged or cut short.
bool ContainsOneFileMagic(const uint8_t* bytes, size_t size);

// The name member number index (0-based) must have: "install.cfg",
// "finstall.cfg", "disk.001", ...
std::string OneFileMemberName(uint32_t index);

// The bytes before a member's data: name length, name, size.
std::string EncodeOneFileMemberHeader(const std::string& name, uint64_t size);

}  // namespace pellmark
