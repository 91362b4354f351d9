#include "engine/archive/archive_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/core/code_pages.h"
#include "engine/core/ordered_pool.h"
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

void TArchiveWriter::SetThreads(int n) { threads_ = std::max(0, n); }

int TArchiveWriter::Threads() const {
    if (threads_ > 0) return threads_;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void TArchiveWriter::Add(Pending p) {
    std::optional<std::string> text = p.Name;
    if (text::IsLegacyMediumCodePage(nameCodePage_)) {
        text = text::ConvertText(text::PlatformCodePages(), p.Name, nameCodePage_, text::kUtf8CodePage);
    }
    if (p.Name.empty() || !text || !TArchiver::IsSafeMemberName(*text)) throw EUnsafeMemberName(p.Name);
    if (p.Name.size() > 32767) throw Exception("Member name too long: " + p.Name);
    if (p.Size > INT32_MAX) throw Exception("Member too large: " + (p.SourcePath.empty() ? p.Name : p.SourcePath));
    CheckMethod(p.Method);
    pending_.push_back(std::move(p));
}

void TArchiveWriter::AddMember(const std::string& storedName, std::vector<uint8_t> data,
                               int32_t fileDate, uint16_t attributes,
                               std::optional<TCompressionMethod> method) {
    const auto size = static_cast<int64_t>(data.size());
    Add({storedName, {}, std::move(data), size, fileDate, attributes, method.value_or(method_)});
}

void TArchiveWriter::AddFile(const std::string& path, const std::string& storedName,
                             std::optional<TCompressionMethod> method) {
    // Opened once now, so that a file that cannot be read is named at once.
    const int64_t size = FileStream(path, FileMode::OpenReadDenyWrite).Size();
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
    Add({storedName, path, {}, size, date, attributes, method.value_or(method_)});
}

// One member coded, waiting to be written.
struct TArchiveWriter::Coded {
    TCompressionMethod Method = coNone;
    std::vector<uint8_t> Bytes;
    int32_t Checksum = 0;
};

namespace {

// The bytes of a member added by AddFile, as many as were recorded then.
std::vector<uint8_t> ReadMemberFile(const std::string& path, int64_t recordedSize) {
    FileStream in(path, FileMode::OpenReadDenyWrite);
    const int64_t size = in.Size();
    if (size != recordedSize) {
        throw Exception("File changed while the archive was written: " + path + " had " +
                        std::to_string(recordedSize) + " bytes when added and has " +
                        std::to_string(size) + " now");
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    in.ReadBuffer(data.data(), static_cast<int32_t>(size));
    return data;
}

}  // namespace

TArchiveWriter::Coded TArchiveWriter::CodeMember(const Pending& p, const TShowProgressEvent& cancel,
                                                 bool yieldsProcessor) const {
    std::vector<uint8_t> fileData;
    if (!p.SourcePath.empty()) fileData = ReadMemberFile(p.SourcePath, p.Size);
    const std::vector<uint8_t>& data = p.SourcePath.empty() ? p.Data : fileData;
    const auto size = static_cast<int32_t>(p.Size);

    Coded c;
    c.Method = p.Method;
    auto code = [&](TCompressionMethod m) {
        MemoryStream coded;
        coded.Data().reserve(data.size() + 64);
        ReadOnlyMemoryStream source(data.data(), data.size());
        c.Checksum = 0;
        RunCodec({.dest = coded,
                  .source = source,
                  .sourceSize = size,
                  .targetSize = size,
                  .method = m,
                  .checksum = c.Checksum,
                  .expand = false,
                  .keyed = key_ != 0,
                  .key = key_,
                  .onShowProgress = cancel,
                  .yieldsProcessor = yieldsProcessor});
        c.Bytes = std::move(coded.Data());
    };
    try {
        code(c.Method);
    } catch (const EUnableToCompress&) {
        c.Method = coNone;
        code(c.Method);
    }
    if (c.Bytes.size() > static_cast<size_t>(INT32_MAX)) throw Exception("Member too large: " + p.Name);
    return c;
}

void TArchiveWriter::WriteMember(Stream& dest, const Pending& p, const Coded& c) {
    const auto size = static_cast<int32_t>(p.Size);
    const auto codedSize = static_cast<int32_t>(c.Bytes.size());
    const int32_t stored = static_cast<int32_t>(static_cast<uint32_t>(c.Checksum) +
                                                (key_ != 0 ? static_cast<uint32_t>(key_) : 0u));
    uint8_t mh[kMemberHeaderSize] = {};
    PutI16(mh, static_cast<uint16_t>(p.Name.size()));
    PutI32(mh + 2, p.FileDate);
    PutI16(mh + 6, p.Attributes);
    PutI32(mh + 8, size);
    PutI32(mh + 12, codedSize);
    mh[16] = c.Method;
    PutI32(mh + 17, stored);
    PutI32(mh + 21, key_ != 0 ? 2 : 0);
    dest.WriteBuffer(mh, kMemberHeaderSize);
    dest.WriteBuffer(p.Name.data(), static_cast<int32_t>(p.Name.size()));
    dest.WriteBuffer(c.Bytes.data(), codedSize);
    written_.push_back({p.Name, c.Method, size, codedSize, stored});
}

void TArchiveWriter::Write(Stream& dest) {
    written_.clear();
    int64_t total = 0;
    for (const auto& p : pending_) total += p.Size;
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
    std::stable_partition(pending_.begin(), pending_.end(), [](const Pending& p) { return p.Size == 0; });

    // A member in flight holds its bytes and its coded bytes: at most two
    // per thread, and past the first one no more than kBytesInFlight of them.
    constexpr int64_t kBytesInFlight = 32 << 20;
    const auto threads = static_cast<size_t>(Threads());
    OrderedPool<Coded> pool({threads, 2 * threads, kBytesInFlight});
    // Pool workers are background threads: they need not hand the processor
    // on. One thread codes on the caller's, which may have more to do.
    const bool yieldsProcessor = threads == 1;
    // A member coded while the pool stops is never written: its coder may end early.
    TShowProgressEvent cancel;
    if (threads > 1) {
        cancel = [&pool](int32_t& percent) {
            if (pool.Stopping()) percent = -1;
        };
    }
    std::vector<int64_t> sizes;
    sizes.reserve(pending_.size());
    for (const auto& p : pending_) sizes.push_back(p.Size);

    int64_t done = 0;
    if (onProgress_) onProgress_(done, total);
    pool.Run(
        sizes,
        [&](size_t i, size_t) { return CodeMember(pending_[i], cancel, yieldsProcessor); },
        [&](size_t i, Coded&& c) {
            WriteMember(dest, pending_[i], c);
            done += pending_[i].Size;
            if (onProgress_) onProgress_(done, total);
        });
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
