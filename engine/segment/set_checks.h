// CRC-32 checks of a segmented set, kept where a reader that does not know
// them never looks, so older setups read a checked set as before:
//  - the set header's bytes 4..5 and 9..20 (not examined by readers): a
//    mark, the length and CRC-32 of all scan records, and a CRC-32 of the
//    set header itself;
//  - each archive's name list: behind the names, records that begin with a
//    zero byte (an empty name, which names no member) carry the archive's
//    table: its size, the CRC-32 of its archive header, and for every member
//    in archive order the CRC-32 of its header and name and the CRC-32 of
//    its coded data.
// In a checked set the bytes readers do not examine in the segment headers
// and archive records are zero, and are checked to be.
// A set whose set header carries none of this (all zero there) is an
// older, unchecked set and is read as ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/stream.h"
#include "engine/segment/seg_records.h"

namespace pellmark {

// What the checks of one member and one archive are.
struct MemberCrcs {
    uint32_t Header = 0;  // the 25-byte member header and the stored name
    uint32_t Data = 0;    // the coded bytes
};

struct ArchiveChecks {
    int32_t ArcSize = 0;          // bytes of the archive in the set
    uint32_t ArchiveHeader = 0;   // the 21-byte archive header
    std::vector<MemberCrcs> Members;
};

// The scan records of a checked set are read whole before they are used; a
// set header naming more than this is refused.
inline constexpr uint32_t kMaxCheckedScanBytes = 64u << 20;

// What a set header says about checks.
struct SetChecks {
    uint32_t ScanBytes = 0;  // bytes of the scan records, all of them
    uint32_t ScanCrc = 0;    // their CRC-32
};

enum class SetCheckState : uint8_t {
    Unchecked,  // an older set: nothing recorded
    Checked,    // recorded and the set header matches its own CRC-32
    Damaged,    // something is there, but it is not a whole record
};

// Reads the checks of a kSetHeaderSize-byte set header.
SetCheckState DecodeSetChecks(const uint8_t* setHeader, SetChecks& checks);
// Writes them into an encoded set header (EncodeSetHeader's bytes).
void EncodeSetChecks(uint8_t* setHeader, const SetChecks& checks);

// The table of an archive as the records of a name list of record width
// width (at least 2): each record a zero byte and width - 1 bytes of it.
std::vector<uint8_t> ChecksRecords(const ArchiveChecks& checks, int32_t width);

// A name list's text taken apart: the names, and the table when its records
// hold a whole one (nullopt when there are none or they make no table).
struct NameListParts {
    std::vector<std::string> Names;
    std::optional<ArchiveChecks> Checks;
};
NameListParts SplitNameList(const std::vector<uint8_t>& text, int32_t width);

// The checks of an archive held in a stream, read from its position to its
// end. Raises Exception when the stream holds no whole archive of members.
ArchiveChecks ChecksOfArchive(Stream& archive);

// True when the bytes a reader does not examine are zero, as a checked set
// has them.
bool ReservedBytesClear(const SegmentHeader& header);
bool ReservedBytesClear(const uint8_t* arcRecord);

}  // namespace pellmark
