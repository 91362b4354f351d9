// The fixed-size records of a segmented set: segment header, set header,
// scan header and archive record. All numbers little-endian; the 16-bit
// numbers unsigned, the 32-bit numbers signed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pellmark {

inline constexpr int32_t kSegHeaderSize = 8;
inline constexpr int32_t kSetHeaderSize = 21;
inline constexpr int32_t kScanHeaderSize = 17;
inline constexpr int32_t kArcRecordSize = 16;

// Size of the one work buffer; a template or a name record needs a zero
// byte behind it inside the buffer, hence the 8191 limits.
inline constexpr int32_t kSegBufferSize = 8192;
inline constexpr int32_t kMaxTemplateLength = kSegBufferSize - 1;
inline constexpr int32_t kMaxRecordWidth = kSegBufferSize - 1;

struct SegmentHeader {
    std::array<char, 4> ID{};
    uint16_t Reserved = 0;  // offset 4; zero as written, not examined unless checked
    uint16_t Number = 0;
};

struct SetHeader {
    std::array<char, 4> ID{};
    uint16_t ArchiveCount = 0;
    uint8_t Info = 0;  // offset 8; written as zero, not used by the reader
};

struct ScanHeader {
    std::array<char, 4> ID{};
    // Offset 4: the Windows code page of the medium's names and texts (65001:
    // UTF-8); 0 in a set that does not say, whose text is in the reading
    // system's ANSI code page.
    uint16_t CodePage = 0;
    uint16_t TemplateLength = 0;
    uint8_t ScanInfo = 0;
    int32_t RecordWidth = 0;
    int32_t NameListSize = 0;
};

// The archive record that precedes each archive of the set.
struct TSegArcHeader {
    std::array<char, 4> ID{};
    uint16_t Sequence = 0;
    int32_t ArcSize = 0;
};

inline constexpr std::array<char, 4> kSegmentId{'S', 'S', 'e', 'g'};
inline constexpr std::array<char, 4> kSetId{'S', 'H', 'd', 'r'};
inline constexpr std::array<char, 4> kScanId{'S', 'c', 'a', 'n'};
inline constexpr std::array<char, 4> kArcId{'S', 'A', 'r', 'c'};

// Decoding takes exactly the record's size in bytes; bytes the reader does
// not examine are ignored. Encoding writes them as zero.
SegmentHeader DecodeSegmentHeader(const uint8_t* bytes);
SetHeader DecodeSetHeader(const uint8_t* bytes);
ScanHeader DecodeScanHeader(const uint8_t* bytes);
TSegArcHeader DecodeArcHeader(const uint8_t* bytes);

std::array<uint8_t, kSegHeaderSize> EncodeSegmentHeader(uint16_t number);

// A template's text: up to its first zero byte or all size bytes.
std::string TextUpToZero(const uint8_t* bytes, size_t size);
// The name a name record of size bytes holds: its text up to the first zero
// byte, trailing blanks removed.
std::string NameOfRecord(const uint8_t* record, size_t size);
std::array<uint8_t, kSetHeaderSize> EncodeSetHeader(uint16_t archiveCount);
std::array<uint8_t, kScanHeaderSize> EncodeScanHeader(const ScanHeader& header);
std::array<uint8_t, kArcRecordSize> EncodeArcHeader(uint16_t sequence, int32_t arcSize);

}  // namespace pellmark
