#include "engine/archive/archive_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/fs/files.h"

namespace pellmark {

namespace {

void PutI32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

void PutI16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void CheckMethod(TCompressionMethod m) {
    if (m == coCustom || m > coLZH5)
        throw Exception("Cannot write members with method " + std::to_string(static_cast<int>(m)));
}

}  // namespace

void TArchiveWriter::SetMethod(TCompressionMethod method) {
    CheckMethod(method);
    method_ = method;
}

void TArchiveWriter::AddMember(const std::string& storedName, std::vector<uint8_t> data,
                               int32_t fileDate, uint16_t attributes,
                               std::optional<TCompressionMethod> method) {
    if (storedName.empty() || !TArchiver::IsSafeMemberName(storedName))
        throw EUnsafeMemberName(storedName);
    if (storedName.size() > 32767) throw Exception("Member name too long: " + storedName);
    if (data.size() > static_cast<size_t>(INT32_MAX))
        throw Exception("Member too large: " + storedName);
    const TCompressionMethod m = method.value_or(method_);
    CheckMethod(m);
    pending_.push_back({storedName, std::move(data), fileDate, attributes, m});
}

void TArchiveWriter::AddFile(const std::string& path, const std::string& storedName,
                             std::optional<TCompressionMethod> method) {
    std::vector<uint8_t> data;
    {
        FileStream in(path, FileMode::OpenReadDenyWrite);
        const int64_t size = in.Size();
        if (size > INT32_MAX) throw Exception("Member too large: " + path);
        data.resize(static_cast<size_t>(size));
        in.ReadBuffer(data.data(), static_cast<int32_t>(size));
    }
    int32_t date = 0;
    if (fixedDate_)
        date = *fixedDate_;
    else if (!files::FileDosDateTime(path, date))
        date = 0x00210000;  // 1980-01-01 00:00, the earliest DOS date
    uint16_t attributes;
    if (fixedAttributes_) {
        attributes = *fixedAttributes_;
    } else {
        const uint32_t a = files::GetAttributes(path);
        attributes = a == 0xFFFFFFFFu ? uint16_t{faArchive} : static_cast<uint16_t>(a & 0xFFFF & ~faDirectory);
    }
    AddMember(storedName, std::move(data), date, attributes, method);
}

void TArchiveWriter::Write(Stream& dest) {
    written_.clear();
    int64_t total = 0;
    for (const auto& p : pending_) total += static_cast<int64_t>(p.Data.size());
    if (total > INT32_MAX) throw Exception("Archive too large: members exceed 2147483647 bytes");

    uint8_t header[kArchiveHeaderSize] = {};
    std::memcpy(header, kArchiveSignature, 5);
    std::memcpy(header + 5, MethodIdentifier(method_).data(), 3);
    PutI32(header + 8, static_cast<int32_t>(total));
    header[12] = caMulti;
    // Locked means a non-zero key, for the archive as for its members.
    PutI32(header + 17, key_ != 0 ? 2 : 0);
    dest.WriteBuffer(header, kArchiveHeaderSize);

    // Empty members first: readers stop once the members read add up to the
    // archive's total size, so an empty member behind the last non-empty one
    // would never be expanded.
    std::stable_partition(pending_.begin(), pending_.end(), [](const Pending& p) { return p.Data.empty(); });
    for (const auto& p : pending_) {
        const int32_t size = static_cast<int32_t>(p.Data.size());
        TCompressionMethod used = p.Method;
        MemoryStream coded;
        int32_t checksum = 0;
        auto code = [&](TCompressionMethod m) {
            coded = MemoryStream();
            ReadOnlyMemoryStream source(p.Data.data(), p.Data.size());
            checksum = 0;
            codec_.RunCodec(coded, source, size, size, m, checksum, false, key_ != 0, key_,
                            onShowProgress_);
        };
        try {
            code(used);
        } catch (const EUnableToCompress&) {
            used = coNone;
            code(used);
        }
        if (coded.Size() > INT32_MAX) throw Exception("Member too large: " + p.Name);
        const int32_t codedSize = static_cast<int32_t>(coded.Size());
        const int32_t stored = static_cast<int32_t>(static_cast<uint32_t>(checksum) +
                                                    (key_ != 0 ? static_cast<uint32_t>(key_) : 0u));

        uint8_t mh[kMemberHeaderSize] = {};
        PutI16(mh, static_cast<uint16_t>(p.Name.size()));
        PutI32(mh + 2, p.FileDate);
        PutI16(mh + 6, p.Attributes);
        PutI32(mh + 8, size);
        PutI32(mh + 12, codedSize);
        mh[16] = used;
        PutI32(mh + 17, stored);
        PutI32(mh + 21, key_ != 0 ? 2 : 0);
        dest.WriteBuffer(mh, kMemberHeaderSize);
        dest.WriteBuffer(p.Name.data(), static_cast<int32_t>(p.Name.size()));
        dest.WriteBuffer(coded.Data().data(), codedSize);
        written_.push_back({p.Name, used, size, codedSize, stored});
    }
}

void TArchiveWriter::WriteFile(const std::string& path) {
    auto out = std::make_unique<FileStream>(path, FileMode::Create);
    try {
        Write(*out);
    } catch (...) {
        // Half an archive would read as a damaged one later.
        out.reset();
        files::RemoveFile(path);
        throw;
    }
}

}  // namespace pellmark
