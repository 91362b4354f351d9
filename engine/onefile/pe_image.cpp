#include "engine/onefile/pe_image.h"

#include <algorithm>
#include <vector>

#include "engine/onefile/one_file_layout.h"

namespace pellmark {
namespace {

constexpr uint64_t kDosHeaderSize = 64;
constexpr uint64_t kNewHeaderOffsetAt = 0x3C;
constexpr uint64_t kCoffHeaderSize = 20;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint64_t kSectionHeaderSize = 40;
constexpr uint64_t kSymbolSize = 18;
constexpr uint32_t kSecurityDirectory = 4;
// The loader refuses more; a count beyond it is no program.
constexpr uint32_t kMaxSections = 96;

// Reads count bytes at offset; false when the file ends before them.
bool ReadAt(Stream& file, uint64_t size, uint64_t offset, void* buffer, uint64_t count) {
    if (offset > size || count > size - offset) return false;
    file.SetPosition(static_cast<int64_t>(offset));
    file.ReadBuffer(buffer, static_cast<int32_t>(count));
    return true;
}

uint64_t Field(const std::vector<uint8_t>& bytes, size_t at, int count) {
    return GetLittleEndian(bytes.data() + at, count);
}

}  // namespace

std::optional<uint64_t> PeImageEnd(Stream& file) {
    const int64_t fileSize = file.Size();
    if (fileSize <= 0) return std::nullopt;
    const uint64_t size = static_cast<uint64_t>(fileSize);

    std::vector<uint8_t> dos(kDosHeaderSize);
    if (!ReadAt(file, size, 0, dos.data(), dos.size()) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
    const uint64_t peAt = Field(dos, kNewHeaderOffsetAt, 4);

    std::vector<uint8_t> coff(4 + kCoffHeaderSize);
    if (!ReadAt(file, size, peAt, coff.data(), coff.size())) return std::nullopt;
    if (coff[0] != 'P' || coff[1] != 'E' || coff[2] != 0 || coff[3] != 0) return std::nullopt;
    const uint32_t sections = static_cast<uint32_t>(Field(coff, 4 + 2, 2));
    const uint64_t symbolTableAt = Field(coff, 4 + 8, 4);
    const uint64_t symbols = Field(coff, 4 + 12, 4);
    const uint64_t optionalSize = Field(coff, 4 + 16, 2);
    if (sections > kMaxSections || optionalSize < 2) return std::nullopt;

    const uint64_t optionalAt = peAt + coff.size();
    std::vector<uint8_t> optional(optionalSize);
    if (!ReadAt(file, size, optionalAt, optional.data(), optional.size())) return std::nullopt;
    const uint64_t magic = Field(optional, 0, 2);
    if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
    const size_t countAt = magic == kPe32Magic ? 92 : 108;  // NumberOfRvaAndSizes; the directories follow
    if (optional.size() < countAt + 4) return std::nullopt;
    const uint64_t directories = Field(optional, countAt, 4);
    if (optional.size() < countAt + 4 + 8 * std::min<uint64_t>(directories, 16)) return std::nullopt;

    uint64_t end = Field(optional, 60, 4);  // SizeOfHeaders
    uint64_t certificatesAt = 0, certificatesSize = 0;
    if (directories > kSecurityDirectory) {
        // Unlike the other directories, this one gives a file offset.
        const size_t at = countAt + 4 + 8 * kSecurityDirectory;
        certificatesAt = Field(optional, at, 4);
        certificatesSize = Field(optional, at + 4, 4);
    }

    std::vector<uint8_t> table(sections * kSectionHeaderSize);
    if (!ReadAt(file, size, optionalAt + optionalSize, table.data(), table.size())) return std::nullopt;
    for (uint32_t i = 0; i < sections; ++i) {
        const size_t at = i * kSectionHeaderSize;
        const uint64_t rawSize = Field(table, at + 16, 4), rawAt = Field(table, at + 20, 4);
        if (rawSize != 0) end = std::max(end, rawAt + rawSize);
    }

    if (symbolTableAt != 0) {
        // The string table follows the symbols; its first four bytes are its
        // size, themselves included. Cut off before them, the file ends
        // inside the program.
        const uint64_t stringsAt = symbolTableAt + symbols * kSymbolSize;
        uint8_t length[4];
        const uint64_t strings = ReadAt(file, size, stringsAt, length, 4) ? GetLittleEndian(length, 4) : 0;
        end = std::max(end, stringsAt + std::max<uint64_t>(strings, 4));
    }
    // Signing pads the file to a multiple of 8 and appends the table. A
    // table further on was added to a file that already held more than the
    // program (a one-file setup signed afterwards): the program still ends
    // where it did.
    if (certificatesAt != 0 && certificatesSize != 0 && certificatesAt <= (end + 7) / 8 * 8)
        end = std::max(end, certificatesAt + certificatesSize);
    return end;
}

}  // namespace pellmark
