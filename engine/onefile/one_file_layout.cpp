#include "engine/onefile/one_file_layout.h"

#include <algorithm>
#include <cstring>

#include "engine/core/medium_names.h"
#include "engine/core/crc32.h"
#include "engine/segment/seg_names.h"

namespace pellmark {
namespace {

constexpr char kMagic[] = "PLMMEDIA";
// Leaves out the terminating zero that the kMagic array also holds.
constexpr size_t kMagicSize = 8;
constexpr size_t kSecondMagicAt = 32;
constexpr size_t kCheckedTrailerBytes = 28;

}  // namespace

void EncodeOneFileTrailer(const OneFileTrailer& trailer, uint8_t (&bytes)[kOneFileTrailerSize]) {
    std::memcpy(bytes, kMagic, kMagicSize);
    PutLittleEndian(bytes + 8, trailer.Version, 4);
    PutLittleEndian(bytes + 12, trailer.MemberCount, 4);
    PutLittleEndian(bytes + 16, trailer.ProgramSize, 8);
    PutLittleEndian(bytes + 24, trailer.DataCrc, 4);
    // Has to follow the fields above, since it covers bytes 0 to 27. The second magic lies outside
    // this checksum and is compared separately when decoding.
    PutLittleEndian(bytes + 28, Crc32(bytes, kCheckedTrailerBytes), 4);
    std::memcpy(bytes + kSecondMagicAt, kMagic, kMagicSize);
}

std::optional<OneFileTrailer> DecodeOneFileTrailer(const uint8_t (&bytes)[kOneFileTrailerSize]) {
    if (std::memcmp(bytes, kMagic, kMagicSize) != 0 || std::memcmp(bytes + kSecondMagicAt, kMagic, kMagicSize) != 0)
        return std::nullopt;
    if (GetLittleEndian(bytes + 28, 4) != Crc32(bytes, kCheckedTrailerBytes)) return std::nullopt;
    OneFileTrailer trailer;
    trailer.Version = static_cast<uint32_t>(GetLittleEndian(bytes + 8, 4));
    trailer.MemberCount = static_cast<uint32_t>(GetLittleEndian(bytes + 12, 4));
    trailer.ProgramSize = GetLittleEndian(bytes + 16, 8);
    trailer.DataCrc = static_cast<uint32_t>(GetLittleEndian(bytes + 24, 4));
    if (trailer.Version != kOneFileVersion) return std::nullopt;
    return trailer;
}

bool ContainsOneFileMagic(const uint8_t* bytes, size_t size) {
    // std::search returns the end when nothing matches, which includes input shorter than the
    // magic.
    return std::search(bytes, bytes + size, kMagic, kMagic + kMagicSize) != bytes + size;
}

std::string OneFileMemberName(uint32_t index) {
    if (index == 0) return medium::kInstallConfig;
    if (index == 1) return medium::kFileList;
    return SegmentFileName(medium::kSegmentBaseName, "", index - 1);
}

std::string EncodeOneFileMemberHeader(const std::string& name, uint64_t size) {
    uint8_t length[2];
    uint8_t sizeBytes[8];
    PutLittleEndian(length, name.size(), 2);
    PutLittleEndian(sizeBytes, size, 8);
    std::string header(reinterpret_cast<const char*>(length), 2);
    header += name;
    header.append(reinterpret_cast<const char*>(sizeBytes), 8);
    return header;
}

}  // namespace pellmark
