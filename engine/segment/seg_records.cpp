/*
 * Translates between the raw bytes of a set's fixed-size records and their structs. Fields are
 * picked out by explicit offset and assembled byte by byte, so neither struct padding nor the
 * host's byte order matters. Decoding checks nothing, neither IDs nor ranges; the caller compares
 * the ID and judges the numbers.
 */
#include "engine/segment/seg_records.h"

#include <cstring>

namespace pellmark {

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t Get32(const uint8_t* p) {
    // The bytes are joined as unsigned, since shifting a high byte into the sign bit of a signed
    // number is not portable; the sign appears only in the final cast.
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    // The lowest byte goes first: 16384, which is 0x4000, is stored as 00 40 00 00.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::array<char, 4> GetId(const uint8_t* p) {
    std::array<char, 4> id{};
    std::memcpy(id.data(), p, 4);
    return id;
}

void PutId(uint8_t* p, const std::array<char, 4>& id) { std::memcpy(p, id.data(), 4); }

}  // namespace

SegmentHeader DecodeSegmentHeader(const uint8_t* bytes) {
    SegmentHeader h;
    h.ID = GetId(bytes);
    h.Reserved = Get16(bytes + 4);
    h.Number = Get16(bytes + 6);
    return h;
}

SetHeader DecodeSetHeader(const uint8_t* bytes) {
    SetHeader h;
    h.ID = GetId(bytes);
    // Bytes 4, 5 and those from 9 on are not kept in the struct; a caller that wants to check them
    // needs the raw record.
    h.ArchiveCount = Get16(bytes + 6);
    h.Info = bytes[8];
    return h;
}

ScanHeader DecodeScanHeader(const uint8_t* bytes) {
    ScanHeader h;
    h.ID = GetId(bytes);
    h.CodePage = Get16(bytes + 4);
    h.TemplateLength = Get16(bytes + 6);
    h.ScanInfo = bytes[8];
    // This number and the next start at odd offsets, 9 and 13, so they could not be read through
    // an aligned 32-bit pointer.
    h.RecordWidth = Get32(bytes + 9);
    h.NameListSize = Get32(bytes + 13);
    return h;
}

TSegArcHeader DecodeArcHeader(const uint8_t* bytes) {
    TSegArcHeader h;
    h.ID = GetId(bytes);
    h.Sequence = Get16(bytes + 6);
    h.ArcSize = Get32(bytes + 12);
    return h;
}

std::string TextUpToZero(const uint8_t* bytes, size_t size) {
    // Without a zero byte the whole field is text, so the length is bounded by size either way.
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, size));
    return std::string(reinterpret_cast<const char*>(bytes), end ? static_cast<size_t>(end - bytes) : size);
}

std::string NameOfRecord(const uint8_t* record, size_t size) {
    std::string text = TextUpToZero(record, size);
    const size_t keep = text.find_last_not_of(' ');
    // A record of nothing but blanks has no last character to keep and becomes an empty name.
    text.erase(keep == std::string::npos ? 0 : keep + 1);
    return text;
}

std::array<uint8_t, kSegHeaderSize> EncodeSegmentHeader(uint16_t number) {
    // The array starts out zeroed, which is what leaves the reserved bytes 4 and 5 zero.
    std::array<uint8_t, kSegHeaderSize> b{};
    PutId(b.data(), kSegmentId);
    Put16(b.data() + 6, number);
    return b;
}

std::array<uint8_t, kSetHeaderSize> EncodeSetHeader(uint16_t archiveCount) {
    std::array<uint8_t, kSetHeaderSize> b{};
    PutId(b.data(), kSetId);
    Put16(b.data() + 6, archiveCount);
    return b;
}

std::array<uint8_t, kScanHeaderSize> EncodeScanHeader(const ScanHeader& header) {
    std::array<uint8_t, kScanHeaderSize> b{};
    // The ID is always the constant; the one in the header passed in is not looked at.
    PutId(b.data(), kScanId);
    Put16(b.data() + 4, header.CodePage);
    Put16(b.data() + 6, header.TemplateLength);
    b[8] = header.ScanInfo;
    Put32(b.data() + 9, header.RecordWidth);
    Put32(b.data() + 13, header.NameListSize);
    return b;
}

std::array<uint8_t, kArcRecordSize> EncodeArcHeader(uint16_t sequence, int32_t arcSize) {
    std::array<uint8_t, kArcRecordSize> b{};
    PutId(b.data(), kArcId);
    Put16(b.data() + 6, sequence);
    Put32(b.data() + 12, arcSize);
    return b;
}

}  // namespace pellmark
