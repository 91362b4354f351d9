// TArchiver: reads multi-file archives (a 21-byte archive header, then
// members of a 25-byte header, the stored name and the coded data), lists
// them and expands them into files below TargetPath. Each member is decoded
// by one RunCodec. The segmented-set reader derives from this class.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/core/exception.h"
#include "engine/core/stream.h"

namespace pellmark {

class FileStream;

// ---- Errors ---------------------------------------------------------------
// ELZHBadDecodeTable, EUnableToCompress and EUnrecognizedCompressionMethod
// come from engine/codec/codec.h.

class EInsufficientDiskSpace : public Exception {
public:
    explicit EInsufficientDiskSpace(const std::string& path)
        : Exception("Not enough disk space to expand " + path) {}
};

class EInvalidHeaderArchiveType : public Exception {
public:
    EInvalidHeaderArchiveType() : Exception("Archive type must be caMulti") {}
};

class EInvalidHeader : public Exception {
public:
    EInvalidHeader() : Exception("Can't recognize compressed file header") {}
};

class EBadChecksum : public Exception {
public:
    EBadChecksum() : Exception("Bad checksum during expansion -- data may be invalid") {}
};

class EInvalidKey : public Exception {
public:
    EInvalidKey() : Exception("File locked -- valid key required") {}
};

// A stored name that would land outside its folder (a ".." component, a
// drive, a ":", a device path or name); nothing is written for it and the
// expansion stops.
class EUnsafeMemberName : public Exception {
public:
    explicit EUnsafeMemberName(const std::string& name) : Exception("Unsafe member name: " + name) {}
};

// A progress handler answered -1 while a member was expanded; the member's
// file is removed.
class EExpansionAborted : public Exception {
public:
    EExpansionAborted() : Exception("Expansion aborted by user") {}
};

// A member header with a negative name length or size.
class EInvalidMemberHeader : public Exception {
public:
    explicit EInvalidMemberHeader(const std::string& what)
        : Exception("Invalid member header: " + what) {}
};

// ---- Format ----------------------------------------------------------------

inline constexpr int kArchiveHeaderSize = 21;
inline constexpr int kMemberHeaderSize = 25;
inline constexpr char kArchiveSignature[5] = {'H', 'V', 'R', 'Z', 0x1A};
inline constexpr uint8_t caMulti = 1;

// The 25 bytes before a member's name, decoded.
struct TMemberHeader {
    int16_t NameLength = 0;
    int32_t FileDate = 0;
    int16_t Attributes = 0;
    int32_t ExpandedSize = 0;
    int32_t CompressedSize = 0;
    uint8_t Method = 0;
    int32_t Checksum = 0;
    int32_t Lock = 0;
};

// What a listing reports for each member.
struct TCompressedFileInfo {
    int32_t FileDate = 0;
    uint16_t Attributes = 0;
    int32_t ExpandedSize = 0;
    int32_t CompressedSize = 0;
    TCompressionMethod Method = coNone;
    int32_t Checksum = 0;
    int32_t HeaderOffset = 0;  // stream position of the member header
    bool Locked = false;       // Lock > 0
};

// A listing: the stored name of each member with its info, in archive order.
struct ArchiveListEntry {
    std::string Name;
    TCompressedFileInfo Info;
};
using TArchiveList = std::vector<ArchiveListEntry>;

// ---- Events ----------------------------------------------------------------

enum TCProcessMode : uint8_t { pmCompress = 0, pmExpand = 1 };

using TCompressEvent = std::function<void(Stream& dest, Stream& source, std::string& compressID,
                                          int32_t& outputSize, int32_t& checksum)>;
using TExpandEvent = std::function<void(Stream& dest, Stream& source, int32_t sourceSize,
                                        int32_t destSize, const std::string& compressID,
                                        int32_t& checksum)>;
using TRecognizeEvent = std::function<void(const std::string& compressID, bool& recognized)>;
// May change the output path; "" skips the member, "*" stops the expansion.
using TFilenameCheckEvent = std::function<void(std::string& filepath, TCProcessMode mode)>;
// TShowProgressEvent comes from engine/codec/codec.h.

// ---- The component ---------------------------------------------------------

class TArchiver {
public:
    TArchiver();
    virtual ~TArchiver();
    TArchiver(const TArchiver&) = delete;
    TArchiver& operator=(const TArchiver&) = delete;

    // Properties.
    const std::string& TargetPath() const { return targetPath_; }
    // A non-empty value without a trailing "\" is stored with one appended.
    void SetTargetPath(const std::string& value);
    bool MakeDirectories() const { return makeDirectories_; }
    void SetMakeDirectories(bool value) { makeDirectories_ = value; }
    int32_t Key() const { return key_; }
    void SetKey(int32_t value) { key_ = value; }
    bool ExceptionOnFileError() const { return exceptionOnFileError_; }
    void SetExceptionOnFileError(bool value) { exceptionOnFileError_ = value; }
    bool CheckSpaceBeforeExpand() const { return checkSpaceBeforeExpand_; }
    void SetCheckSpaceBeforeExpand(bool value) { checkSpaceBeforeExpand_ = value; }

    // Events; an empty std::function is "not assigned".
    const TCompressEvent& OnCompress() const { return onCompress_; }
    void SetOnCompress(TCompressEvent e) { onCompress_ = std::move(e); }
    const TExpandEvent& OnExpand() const { return onExpand_; }
    void SetOnExpand(TExpandEvent e) { onExpand_ = std::move(e); }
    const TRecognizeEvent& OnRecognize() const { return onRecognize_; }
    void SetOnRecognize(TRecognizeEvent e) { onRecognize_ = std::move(e); }
    const TFilenameCheckEvent& OnCheckFile() const { return onCheckFile_; }
    void SetOnCheckFile(TFilenameCheckEvent e) { onCheckFile_ = std::move(e); }
    const TShowProgressEvent& OnShowProgress() const { return onShowProgress_; }
    void SetOnShowProgress(TShowProgressEvent e) { onShowProgress_ = std::move(e); }

    // Listing: appends one entry per member. A file that cannot be opened
    // raises EFOpenError.
    void ListArchiveFile(const std::string& fileName, TArchiveList& list);
    void ListArchiveStream(Stream& source, TArchiveList& list);

    // Expansion of the members from the stream's position on. fileList null:
    // every member; otherwise only the stored names it holds (case-blind), and
    // on success it is replaced by the output paths of the files written.
    void ExpandArchiveFile(const std::string& fileName, std::vector<std::string>* fileList);
    void ExpandArchiveStream(Stream& source, std::vector<std::string>* fileList);

    // Steps, public for the segmented-set reader and for tests.
    // Fewer than 21 bytes left: reads nothing, methodID "" and totalSize 0.
    void ReadArchiveHeader(Stream& source, std::string& methodID, int32_t& totalSize);
    TCompressionMethod MethodFromID(const std::string& id);
    // False when the header or the name is cut short. Raises
    // EInvalidMemberHeader for a negative name length or size.
    bool ReadMemberHeader(Stream& source, TMemberHeader& header, std::string& name);
    // Raises EUnrecognizedCompressionMethod for a member this reader cannot
    // decode: a method number outside the five, or the application's own
    // method without an OnExpand handler.
    void CheckMemberMethod(const TMemberHeader& header);
    // Decodes one member (the archive stream stands at its first data byte)
    // and verifies its checksum and key. EExpansionAborted when the progress
    // handler stopped it.
    void ExpandMember(Stream& dest, Stream& source, const TMemberHeader& header,
                      const std::string& methodID);
    // The free bytes for a file at path, counting those of the file it would
    // replace; INT32_MAX when space is not checked, -1 when unknown.
    int32_t SpaceForFile(const std::string& path);
    // SpaceForFile(path) >= bytes, looking for an earlier file only when the
    // free space alone falls short.
    bool HasSpaceFor(const std::string& path, int64_t bytes);
    double DriveFreeSpace(int drive);
    void MakeDirectoryPath(const std::string& folder);

    // Where SpaceForFile asks for free bytes (tests give a fake drive).
    // Receives the drive number and the output path; -1 means unknown.
    using FreeSpaceQuery = std::function<double(int drive, const std::string& path)>;
    void SetFreeSpaceQuery(FreeSpaceQuery q) { freeSpaceQuery_ = std::move(q); }

    // True when a stored name stays inside its folder and names a plain file:
    // no ".." component, no drive or other ":", no \\.\ or \\?\ device
    // prefix, no device name such as CON or COM1.
    static bool IsSafeMemberName(const std::string& name);

private:
    int32_t FreeBytesAt(const std::string& path);

    TCompressEvent onCompress_;
    TExpandEvent onExpand_;
    TRecognizeEvent onRecognize_;
    TFilenameCheckEvent onCheckFile_;
    TShowProgressEvent onShowProgress_;
    std::string targetPath_;
    bool makeDirectories_ = false;
    int32_t key_ = 0;
    bool exceptionOnFileError_ = false;
    bool checkSpaceBeforeExpand_ = false;
    FreeSpaceQuery freeSpaceQuery_;
};

}  // namespace pellmark
