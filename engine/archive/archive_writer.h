// TArchiveWriter: builds the archives TArchiver reads. Each member is coded
// with its chosen method and stored instead when that method cannot shrink
// it. With a non-zero key every member is locked (Lock 2): its coded bytes are
// scrambled and its checksum carries the key. Output depends only on the
// members added (names, bytes, dates, attributes, methods) and the key, not
// on how many threads code them.
//
// A file added by AddFile is read when it is coded, during Write; members are
// coded on a few threads at once and written in the order they were added,
// with only a few of them held in memory at any time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/archiver.h"
#include "engine/codec/codec.h"
#include "engine/core/stream.h"

namespace pellmark {

// What was written for one member.
struct WrittenMember {
    std::string Name;
    TCompressionMethod Method = coNone;  // coNone when the chosen method fell back
    int32_t ExpandedSize = 0;
    int32_t CompressedSize = 0;
    int32_t Checksum = 0;  // as stored: data checksum plus key when locked
};

class TArchiveWriter {
public:
    TArchiveWriter() = default;

    // Method for members added without one of their own; also names the
    // archive's MethodID. coCustom cannot be written.
    void SetMethod(TCompressionMethod method);
    TCompressionMethod Method() const { return method_; }
    void SetKey(int32_t key) { key_ = key; }
    int32_t Key() const { return key_; }
    // Fixed date and attributes for every member added by AddFile, for
    // reproducible builds; unset takes them from each file.
    void SetFixedDate(std::optional<int32_t> dosDateTime) { fixedDate_ = dosDateTime; }
    void SetFixedAttributes(std::optional<uint16_t> attributes) { fixedAttributes_ = attributes; }
    // Threads that code members: n < 1 means one per processor; 1 codes
    // every member on the thread that calls Write.
    void SetThreads(int n);
    // The code page the stored names are written in (0 or 65001: checked as
    // they are). In a legacy code page the safety check reads a name as the
    // text it stands for: a trail byte of code page 932 may be "\".
    void SetNameCodePage(int codePage) { nameCodePage_ = codePage; }
    int Threads() const;
    // Called on the thread that calls Write: once before the first member
    // and after each member written, with the expanded bytes written so far
    // and the archive's total.
    using TWriteProgressEvent = std::function<void(int64_t done, int64_t total)>;
    void SetOnProgress(TWriteProgressEvent e) { onProgress_ = std::move(e); }

    // Adds a member; the stored name uses "\" and must be safe
    // (TArchiver::IsSafeMemberName), else EUnsafeMemberName.
    void AddMember(const std::string& storedName, std::vector<uint8_t> data, int32_t fileDate,
                   uint16_t attributes, std::optional<TCompressionMethod> method = {});
    // Adds the file at path under storedName, recording its size, date and
    // attributes now (EFOpenError when it cannot be opened); its bytes are
    // read by Write, which raises Exception naming the file when it cannot
    // be read then or its size has changed.
    void AddFile(const std::string& path, const std::string& storedName,
                 std::optional<TCompressionMethod> method = {});

    // Writes the archive header and every member added, in order. Raises
    // Exception when a size or the total does not fit the format; an error
    // while coding a member is raised as it was raised.
    void Write(Stream& dest);
    // Writes the archive to a new file, removed again when Write fails.
    void WriteFile(const std::string& path);

    const std::vector<WrittenMember>& Written() const { return written_; }

private:
    struct Pending {
        std::string Name;
        std::string SourcePath;     // empty: Data holds the bytes
        std::vector<uint8_t> Data;
        int64_t Size;
        int32_t FileDate;
        uint16_t Attributes;
        TCompressionMethod Method;
    };
    struct Coded;
    void Add(Pending p);
    Coded CodeMember(const Pending& p, const TShowProgressEvent& cancel, bool yieldsProcessor) const;
    void WriteMember(Stream& dest, const Pending& p, const Coded& c);
    TCompressionMethod method_ = coLZH5;
    int32_t key_ = 0;
    std::optional<int32_t> fixedDate_;
    std::optional<uint16_t> fixedAttributes_;
    int threads_ = 0;  // 0: one per processor
    int nameCodePage_ = 0;
    TWriteProgressEvent onProgress_;
    std::vector<Pending> pending_;
    std::vector<WrittenMember> written_;
};

}  // namespace pellmark
