// TArchiveWriter: builds the archives TArchiver reads. Each member is coded
// with its chosen method and stored instead when that method cannot shrink
// it. With a non-zero key every member is locked (Lock 2): its coded bytes are
// scrambled and its checksum carries the key. Output depends only on the
// members added (names, bytes, dates, attributes, methods) and the key.
#pragma once

#include <cstdint>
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
    void SetOnShowProgress(TShowProgressEvent e) { onShowProgress_ = std::move(e); }

    // Adds a member; the stored name uses "\" and must be safe
    // (TArchiver::IsSafeMemberName), else EUnsafeMemberName.
    void AddMember(const std::string& storedName, std::vector<uint8_t> data, int32_t fileDate,
                   uint16_t attributes, std::optional<TCompressionMethod> method = {});
    // Adds the file at path under storedName (EFOpenError when unreadable).
    void AddFile(const std::string& path, const std::string& storedName,
                 std::optional<TCompressionMethod> method = {});

    // Writes the archive header and every member added, in order. Raises
    // Exception when a size or the total does not fit the format.
    void Write(Stream& dest);
    void WriteFile(const std::string& path);

    const std::vector<WrittenMember>& Written() const { return written_; }

private:
    struct Pending {
        std::string Name;
        std::vector<uint8_t> Data;
        int32_t FileDate;
        uint16_t Attributes;
        TCompressionMethod Method;
    };
    TCompressionMethod method_ = coLZH5;
    int32_t key_ = 0;
    std::optional<int32_t> fixedDate_;
    std::optional<uint16_t> fixedAttributes_;
    TShowProgressEvent onShowProgress_;
    std::vector<Pending> pending_;
    std::vector<WrittenMember> written_;
    CodecRunner codec_;
};

}  // namespace pellmark
