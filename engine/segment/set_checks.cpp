/*
 * Packs and unpacks the CRC-32 records of a segmented set, and computes an archive's table afresh
 * from its bytes. ChecksOfArchive fills an ArchiveChecks from a stream, ChecksRecords turns it
 * into name-list records and SplitNameList recovers it; EncodeSetChecks and DecodeSetChecks do the
 * same for the set header. No state is kept between calls. Apart from the set header's own CRC,
 * nothing is compared here: callers match the values. Unusable records come back as a state or
 * nullopt, while an unreadable archive stream raises Exception.
 */
#include "engine/segment/set_checks.h"

#include <algorithm>

#include "engine/archive/archiver.h"
#include "engine/core/crc32.h"
#include "engine/core/little_endian.h"

namespace pellmark {

namespace {

// Set header: the mark at 4..5, scan bytes at 9, scan CRC at 13, and at 17
// the CRC-32 of bytes 0..16.
constexpr uint8_t kMark[2] = {'C', 'K'};
constexpr size_t kMarkAt = 4;
constexpr size_t kScanBytesAt = 9;
constexpr size_t kScanCrcAt = 13;
constexpr size_t kHeaderCrcAt = 17;

// The table: archive size, archive header CRC, member count, then two CRCs
// per member.
constexpr size_t kTableHead = 12;
constexpr size_t kTablePerMember = 8;

uint32_t Get32(const uint8_t* p) { return static_cast<uint32_t>(GetLittleEndian(p, 4)); }
void Put32(uint8_t* p, uint32_t v) { PutLittleEndian(p, v, 4); }

void Append32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    Put32(b, v);
    out.insert(out.end(), b, b + 4);
}

// Only the length and the member count are tested; sizes and CRCs are taken as stored. Bytes
// behind the last member are ignored, because the final record may be padded: 32 bytes leave (32 -
// 12) / 8 = 2 members, so a count of 2 passes with 4 bytes over and a count of 3 gives nullopt.
std::optional<ArchiveChecks> DecodeTable(const std::vector<uint8_t>& table) {
    if (table.size() < kTableHead) return std::nullopt;
    ArchiveChecks checks;
    checks.ArcSize = static_cast<int32_t>(Get32(table.data()));
    checks.ArchiveHeader = Get32(table.data() + 4);
    const uint32_t count = Get32(table.data() + 8);
    // The count must fit the bytes there: a damaged one allocates nothing.
    if (count > (table.size() - kTableHead) / kTablePerMember) return std::nullopt;
    checks.Members.resize(count);
    const uint8_t* p = table.data() + kTableHead;
    for (auto& m : checks.Members) {
        m.Header = Get32(p);
        m.Data = Get32(p + 4);
        p += kTablePerMember;
    }
    return checks;
}

// Reads exactly count bytes, feeding them to the CRC; false when the stream
// ends first.
bool ReadCrc(Stream& in, int64_t count, uint32_t& crc, std::vector<uint8_t>& buffer) {
    while (count > 0) {
        const auto chunk = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(buffer.size())));
        const int32_t got = in.Read(buffer.data(), chunk);
        if (got <= 0) return false;
        crc = Crc32Update(crc, buffer.data(), static_cast<size_t>(got));
        count -= got;
    }
    return true;
}

}  // namespace

SetCheckState DecodeSetChecks(const uint8_t* h, SetChecks& checks) {
    const bool nothing = h[4] == 0 && h[5] == 0 &&
                         std::all_of(h + kScanBytesAt, h + kSetHeaderSize, [](uint8_t b) { return b == 0; });
    // Must come before the mark test, which would call an all-zero older header damaged.
    if (nothing) return SetCheckState::Unchecked;
    if (h[kMarkAt] != kMark[0] || h[kMarkAt + 1] != kMark[1]) return SetCheckState::Damaged;
    // Covers the mark and both scan fields, so checks is filled only from a header that matches
    // and stays untouched otherwise. ScanBytes is not held against kMaxCheckedScanBytes here.
    if (Crc32(h, kHeaderCrcAt) != Get32(h + kHeaderCrcAt)) return SetCheckState::Damaged;
    checks.ScanBytes = Get32(h + kScanBytesAt);
    checks.ScanCrc = Get32(h + kScanCrcAt);
    return SetCheckState::Checked;
}

void EncodeSetChecks(uint8_t* h, const SetChecks& checks) {
    h[kMarkAt] = kMark[0];
    h[kMarkAt + 1] = kMark[1];
    Put32(h + kScanBytesAt, checks.ScanBytes);
    Put32(h + kScanCrcAt, checks.ScanCrc);
    // Has to be written last: it covers bytes 0..16, including the fields just stored. Changing
    // any of those bytes afterwards makes the header decode as Damaged.
    Put32(h + kHeaderCrcAt, Crc32(h, kHeaderCrcAt));
}

std::vector<uint8_t> ChecksRecords(const ArchiveChecks& checks, int32_t width) {
    std::vector<uint8_t> table;
    Append32(table, static_cast<uint32_t>(checks.ArcSize));
    Append32(table, checks.ArchiveHeader);
    Append32(table, static_cast<uint32_t>(checks.Members.size()));
    for (const auto& m : checks.Members) {
        Append32(table, m.Header);
        Append32(table, m.Data);
    }
    // One byte of each record goes to the leading zero. With width 9 and one member, the 20-byte
    // table is cut into 8, 8 and 4 bytes, the last padded with 4 zeros: 27 bytes in three records.
    // A width of 1 would leave no room and the loop would not advance.
    const auto piece = static_cast<size_t>(width - 1);
    std::vector<uint8_t> records;
    for (size_t at = 0; at < table.size(); at += piece) {
        records.push_back(0);
        const size_t take = std::min(piece, table.size() - at);
        records.insert(records.end(), table.begin() + static_cast<std::ptrdiff_t>(at),
                       table.begin() + static_cast<std::ptrdiff_t>(at + take));
        records.insert(records.end(), piece - take, 0);
    }
    return records;
}

NameListParts SplitNameList(const std::vector<uint8_t>& text, int32_t width) {
    NameListParts parts;
    std::vector<uint8_t> table;
    bool tableRecords = false;
    for (size_t at = 0; at < text.size();) {
        // The last record may be shorter than width when the text ends early.
        const size_t w = std::min(static_cast<size_t>(width), text.size() - at);
        const uint8_t* record = text.data() + at;
        if (record[0] == 0) {
            tableRecords = true;
            // Drops the zero byte and joins the pieces in order, since a member's CRCs may
            // straddle two records.
            table.insert(table.end(), record + 1, record + w);
        } else {
            parts.Names.push_back(NameOfRecord(record, w));
        }
        at += w;
    }
    if (tableRecords) parts.Checks = DecodeTable(table);
    return parts;
}

ArchiveChecks ChecksOfArchive(Stream& archive) {
    ArchiveChecks checks;
    const int64_t start = archive.Position();
    const int64_t size = archive.Size() - start;
    if (size > INT32_MAX) throw Exception("Archive larger than 2 GB");
    checks.ArcSize = static_cast<int32_t>(size);
    std::vector<uint8_t> buffer(256 * 1024);
    uint32_t crc = kCrc32Start;
    if (!ReadCrc(archive, std::min<int64_t>(size, kArchiveHeaderSize), crc, buffer))
        throw Exception("Archive ends inside its header");
    checks.ArchiveHeader = Crc32Finish(crc);
    while (archive.Position() - start < size) {
        uint8_t h[kMemberHeaderSize];
        if (archive.Read(h, kMemberHeaderSize) != kMemberHeaderSize)
            throw Exception("Archive ends inside a member header");
        const auto nameLength = static_cast<int16_t>(static_cast<uint16_t>(h[0] | h[1] << 8));
        const auto codedSize = static_cast<int32_t>(Get32(h + 12));
        // ReadCrc would take a negative length as nothing to read and report success, so it is
        // refused first.
        if (nameLength < 0 || codedSize < 0) throw Exception("Archive with a negative member length");
        MemberCrcs m;
        crc = Crc32Update(kCrc32Start, h, kMemberHeaderSize);
        // Carries on the CRC of the fixed header, so the name is covered by the same value; the
        // coded data then starts a new one.
        if (!ReadCrc(archive, nameLength, crc, buffer)) throw Exception("Archive ends inside a member name");
        m.Header = Crc32Finish(crc);
        crc = kCrc32Start;
        if (!ReadCrc(archive, codedSize, crc, buffer)) throw Exception("Archive ends inside a member's data");
        m.Data = Crc32Finish(crc);
        checks.Members.push_back(m);
    }
    return checks;
}

bool ReservedBytesClear(const SegmentHeader& header) { return header.Reserved == 0; }

// Bytes 6 and 7 lie between the tested ranges and are left out; the record must hold at least 12
// bytes.
bool ReservedBytesClear(const uint8_t* arcRecord) {
    return arcRecord[4] == 0 && arcRecord[5] == 0 &&
           std::all_of(arcRecord + 8, arcRecord + 12, [](uint8_t b) { return b == 0; });
}

}  // namespace pellmark
