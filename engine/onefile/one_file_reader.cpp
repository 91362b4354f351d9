#include "engine/onefile/one_file_reader.h"

#include <algorithm>

#include "engine/core/crc32.h"
#include "engine/onefile/pe_image.h"

namespace pellmark {
namespace {

constexpr int32_t kChunk = 64 * 1024;
// The tail searched for remains of a trailer: a whole one and a cut one.
constexpr int32_t kProbedTail = 2 * kOneFileTrailerSize;

EOneFileError Damaged(const std::string& path, const std::string& what) {
    return WithContext(EOneFileError("The setup file is damaged"), path, what);
}

void ReadAt(Stream& file, uint64_t offset, void* buffer, int32_t count) {
    file.SetPosition(static_cast<int64_t>(offset));
    file.ReadBuffer(buffer, count);
}

}  // namespace

OneFileKind ProbeOneFile(Stream& file) {
    const int64_t size = file.Size();
    const int32_t tail = static_cast<int32_t>(std::min<int64_t>(size, kProbedTail));
    uint8_t bytes[kProbedTail];
    ReadAt(file, static_cast<uint64_t>(size - tail), bytes, tail);
    std::optional<OneFileTrailer> trailer;
    if (tail >= kOneFileTrailerSize) {
        uint8_t last[kOneFileTrailerSize];
        std::copy(bytes + tail - kOneFileTrailerSize, bytes + tail, last);
        trailer = DecodeOneFileTrailer(last);
    }
    const uint64_t before = size >= kOneFileTrailerSize ? static_cast<uint64_t>(size - kOneFileTrailerSize) : 0;

    if (const std::optional<uint64_t> imageEnd = PeImageEnd(file)) {
        // The program's headers say where it ends: nothing may follow but a
        // medium whose trailer says the same. A download cut short, or bytes
        // added to either, leave more than the program and no such trailer.
        const uint64_t fileSize = static_cast<uint64_t>(size);
        if (fileSize == *imageEnd) return OneFileKind::Plain;
        if (fileSize > *imageEnd && trailer && trailer->ProgramSize == *imageEnd && *imageEnd <= before)
            return OneFileKind::Medium;
        return OneFileKind::Damaged;
    }
    // No program's headers to go by: only the trailer's remains can tell.
    if (!ContainsOneFileMagic(bytes, static_cast<size_t>(tail))) return OneFileKind::Plain;
    return trailer && trailer->ProgramSize <= before ? OneFileKind::Medium : OneFileKind::Damaged;
}

OneFileKind ProbeOneFile(const std::string& path) {
    FileStream file(path, FileMode::OpenReadDenyWrite);
    return ProbeOneFile(file);
}

OneFileMedium::OneFileMedium(const std::string& path)
    : path_(path), file_(std::make_unique<FileStream>(path, FileMode::OpenReadDenyWrite)) {
    const int64_t size = file_->Size();
    if (size < kOneFileTrailerSize) throw Damaged(path_, "no medium trailer");
    const uint64_t end = static_cast<uint64_t>(size - kOneFileTrailerSize);
    uint8_t bytes[kOneFileTrailerSize];
    ReadAt(*file_, end, bytes, kOneFileTrailerSize);
    const auto trailer = DecodeOneFileTrailer(bytes);
    if (!trailer) throw Damaged(path_, "no sound medium trailer");
    // Also protects ReadMemberList, whose unsigned end - at would wrap if the data started beyond
    // end.
    if (trailer->ProgramSize > end) throw Damaged(path_, "the appended data would start after the trailer");
    // The smallest medium is two configuration files and one segment; the largest has 9999 + 2 =
    // 10001 members.
    if (trailer->MemberCount < 3 || trailer->MemberCount > kOneFileMaxSegments + 2)
        throw Damaged(path_, "the trailer names " + std::to_string(trailer->MemberCount) + " members");
    // Runs before the list is parsed, so names and sizes are only taken from bytes that match the
    // checksum.
    CheckWholeFileCrc(end, trailer->DataCrc);
    programSize_ = trailer->ProgramSize;
    ReadMemberList(end, trailer->MemberCount);
}

void OneFileMedium::CheckWholeFileCrc(uint64_t end, uint32_t expected) {
    std::vector<uint8_t> buffer(kChunk);
    uint32_t crc = kCrc32Start;
    file_->SetPosition(0);
    for (uint64_t done = 0; done < end;) {
        // The last piece is shorter: 100000 bytes are read as 65536 and then 34464.
        const int32_t count = static_cast<int32_t>(std::min<uint64_t>(kChunk, end - done));
        file_->ReadBuffer(buffer.data(), count);
        crc = Crc32Update(crc, buffer.data(), static_cast<size_t>(count));
        done += static_cast<uint64_t>(count);
    }
    if (Crc32Finish(crc) != expected) throw Damaged(path_, "checksum mismatch");
}

void OneFileMedium::ReadMemberList(uint64_t end, uint32_t count) {
    // at never exceeds end in this loop. The checks compare against the remaining end - at instead
    // of adding to at, so a huge size read from the file cannot overflow the sum.
    uint64_t at = programSize_;
    for (uint32_t index = 0; index < count; ++index) {
        const std::string expected = OneFileMemberName(index);
        uint8_t length[2];
        if (end - at < 2) throw Damaged(path_, "member list cut short");
        ReadAt(*file_, at, length, 2);
        const uint64_t nameLength = GetLittleEndian(length, 2);
        // The check above guarantees two bytes, so end - at - 2 cannot wrap here.
        if (nameLength > kOneFileMaxNameLength || end - at - 2 < nameLength + 8)
            throw Damaged(path_, "member " + std::to_string(index + 1) + " has a bad header");
        std::string name(static_cast<size_t>(nameLength), '\0');
        uint8_t size[8];
        // No seek is needed, as reading the length left the position at the name.
        file_->ReadBuffer(name.data(), static_cast<int32_t>(nameLength));
        file_->ReadBuffer(size, 8);
        if (name != expected) throw Damaged(path_, "unexpected member \"" + name + "\" where " + expected + " belongs");
        // Now at the member's data: for install.cfg, 2 + 11 + 8 = 21 bytes past the start of its
        // header.
        at += 2 + nameLength + 8;
        OneFileMember member{name, at, GetLittleEndian(size, 8)};
        if (member.Size > end - at) throw Damaged(path_, name + " runs past the end of the data");
        at += member.Size;
        members_.push_back(std::move(member));
    }
    if (at != end) throw Damaged(path_, "bytes left over after the last member");
}

void OneFileMedium::CopyRange(uint64_t offset, uint64_t size, Stream& out) {
    std::vector<uint8_t> buffer(kChunk);
    file_->SetPosition(static_cast<int64_t>(offset));
    for (uint64_t done = 0; done < size;) {
        const int32_t count = static_cast<int32_t>(std::min<uint64_t>(kChunk, size - done));
        file_->ReadBuffer(buffer.data(), count);
        out.WriteBuffer(buffer.data(), count);
        done += static_cast<uint64_t>(count);
    }
}

std::vector<std::string> OneFileMedium::ExtractTo(const std::string& folder) {
    std::vector<std::string> targets;
    for (const auto& member : members_) {
        targets.push_back(files::JoinPath(folder, member.Name));
        if (files::FileExists(targets.back()) || files::FolderExists(targets.back()))
            throw WithContext(EOneFileError("The medium's file is there already"), targets.back(), std::string());
    }
    size_t written = 0;
    try {
        for (; written < members_.size(); ++written) {
            const OneFileMember& member = members_[written];
            files::WriteOrRemove(targets[written], [&](Stream& out) { CopyRange(member.Offset, member.Size, out); });
        }
    } catch (...) {
        for (size_t i = 0; i < written; ++i) files::RemoveFile(targets[i]);
        throw;
    }
    return targets;
}

void OneFileMedium::WriteProgram(const std::string& target) {
    files::WriteOrRemove(target, [&](Stream& out) { CopyRange(0, programSize_, out); });
}

std::unique_ptr<OneFileMedium> OpenCarriedMedium(const std::string& programPath) {
    switch (ProbeOneFile(programPath)) {
        case OneFileKind::Plain:
            return nullptr;
        case OneFileKind::Medium:
            return std::make_unique<OneFileMedium>(programPath);
        case OneFileKind::Damaged:
            break;
    }
    throw Damaged(programPath, "it ends neither where the program does nor with a whole medium");
}

}  // namespace pellmark
