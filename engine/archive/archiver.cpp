/*
 * Listing and expansion both start with the archive header and then move from member to member,
 * using each header's compressed size to find the next one. Expansion decides whether a member is
 * wanted, where it goes and whether it can be decoded before it creates the output file, then
 * decodes and verifies it, and closes or removes the file according to how that ended. The key,
 * the handlers and the target path are object state read along the way, so they must be set before
 * the call. The stream position is the other shared state: each step expects it where the previous
 * one left it.
 */
#include "engine/archive/archiver.h"

#include <climits>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "engine/core/paths.h"
#include "engine/core/text.h"
#include "engine/fs/files.h"

namespace pellmark {

namespace {

// Assembles a little-endian value whatever the host's byte order. Each byte is widened to unsigned
// before its shift, so a high bit in p[3] does not overflow a signed int.
int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Two bytes FF FF come out as -1, which is how ReadMemberHeader can notice a negative name length.
int16_t GetI16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

}  // namespace

TArchiver::TArchiver() = default;
TArchiver::~TArchiver() = default;

void TArchiver::SetTargetPath(const std::string& value) {
    targetPath_ = value;
    // Expansion joins path and name by plain concatenation, so "C:\out" must become "C:\out\" to
    // give "C:\out\a.txt". An empty path stays empty and leaves names relative.
    if (!targetPath_.empty() && targetPath_.back() != '\\') targetPath_ += '\\';
}

// Checks the whole name for forbidden characters and prefixes first, then each component between
// separators. For "a\.. \b" the components are "a", ".. " and "b"; the second holds two dots and
// otherwise only a space, so the name is refused. A single "." passes.
bool TArchiver::IsSafeMemberName(const std::string& name) {
    if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos) return false;
    // \\.\ and \\?\ reach devices and raw volumes.
    if (name.size() >= 4 && IsPathSeparator(name[0]) && IsPathSeparator(name[1]) && (name[2] == '.' || name[2] == '?') &&
        IsPathSeparator(name[3]))
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsPathSeparator(name[end])) ++end;
        // Windows drops trailing dots and spaces of a component, so ".. " and
        // "..." mean the parent as well: refuse every component made only of
        // dots and spaces that has two dots or more.
        int dots = 0;
        // Empty components, from doubled, leading or trailing separators, start as false and are
        // passed over.
        bool onlyDots = end > start;
        for (size_t i = start; i < end; ++i) {
            if (name[i] == '.')
                ++dots;
            else if (name[i] != ' ')
                onlyDots = false;
        }
        if (onlyDots && dots >= 2) return false;
        if (end > start && IsDeviceName(name.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// ---- Reading -----------------------------------------------------------------

TCompressionMethod TArchiver::MethodFromID(const std::string& id) {
    // Built-in identifiers win, so the recognize handler is asked only about ids the codec does
    // not know, and cannot redefine a known one.
    if (const auto method = MethodFromIdentifier(id)) return *method;
    if (onRecognize_) {
        bool recognized = false;
        onRecognize_(id, recognized);
        if (recognized) return coCustom;
    }
    throw EUnrecognizedCompressionMethod(id);
}

void TArchiver::ReadArchiveHeader(Stream& source, std::string& methodID, int32_t& totalSize) {
    methodID.clear();
    totalSize = 0;
    // Too short a stream leaves totalSize at 0, so the expansion loop ends without reading a
    // member.
    if (source.Size() - source.Position() < kArchiveHeaderSize) return;
    uint8_t h[kArchiveHeaderSize];
    source.ReadBuffer(h, kArchiveHeaderSize);
    if (std::memcmp(h, kArchiveSignature, 5) != 0) throw EInvalidHeader();
    if (h[12] != caMulti) throw EInvalidHeaderArchiveType();
    methodID.assign(reinterpret_cast<const char*>(h + 5), 3);
    totalSize = GetI32(h + 8);
    // The result is dropped: the call is made for the exception it raises on an unknown id, before
    // any member is touched.
    MethodFromID(methodID);
}

bool TArchiver::ReadMemberHeader(Stream& source, TMemberHeader& header, std::string& name) {
    // Taken before the read moves the position, so that an error names where the header begins.
    const int64_t offset = source.Position();
    uint8_t h[kMemberHeaderSize];
    // Fewer than 25 bytes left is the normal end of the member sequence for a listing, not an
    // error.
    if (source.Read(h, kMemberHeaderSize) < kMemberHeaderSize) return false;
    header.NameLength = GetI16(h);
    header.FileDate = GetI32(h + 2);
    header.Attributes = GetI16(h + 6);
    header.ExpandedSize = GetI32(h + 8);
    header.CompressedSize = GetI32(h + 12);
    header.Method = h[16];
    header.Checksum = GetI32(h + 17);
    header.Lock = GetI32(h + 21);
    // A negative count would move the listing backwards for ever, or hand the
    // codec a negative size.
    auto refuse = [&](const char* field, int32_t value) {
        throw EInvalidMemberHeader(std::string("negative ") + field + " " + std::to_string(value) +
                                   " at offset " + std::to_string(offset));
    };
    if (header.NameLength < 0) refuse("name length", header.NameLength);
    if (header.ExpandedSize < 0) refuse("expanded size", header.ExpandedSize);
    if (header.CompressedSize < 0) refuse("compressed size", header.CompressedSize);
    // The length is a non-negative 16-bit value by now, so at most 32767 bytes are allocated
    // however damaged the header is.
    name.assign(static_cast<size_t>(header.NameLength), '\0');
    if (header.NameLength > 0 && source.Read(name.data(), header.NameLength) < header.NameLength)
        return false;
    return true;
}

void TArchiver::ListArchiveFile(const std::string& fileName, TArchiveList& list) {
    FileStream file(fileName, FileMode::OpenReadDenyWrite);
    ListArchiveStream(file, list);
}

// Runs until no complete header is left and does not use totalSize, unlike expansion. Entries are
// appended as they are found, so those already added stay in the list if a later header raises.
void TArchiver::ListArchiveStream(Stream& source, TArchiveList& list) {
    if (source.Size() - source.Position() < kArchiveHeaderSize + kMemberHeaderSize) return;
    std::string methodID;
    int32_t totalSize = 0;
    ReadArchiveHeader(source, methodID, totalSize);
    TMemberHeader h;
    std::string name;
    while (ReadMemberHeader(source, h, name)) {
        ArchiveListEntry e;
        e.Name = name;
        e.Info.FileDate = h.FileDate;
        e.Info.Attributes = static_cast<uint16_t>(h.Attributes);
        e.Info.ExpandedSize = h.ExpandedSize;
        e.Info.CompressedSize = h.CompressedSize;
        e.Info.Method = static_cast<TCompressionMethod>(h.Method);
        e.Info.Checksum = h.Checksum;
        // The position now stands after the name, so both lengths are taken off. A first member
        // with a 5-byte name ends its name at 51, and 51 - 5 - 25 gives 21, just past the archive
        // header.
        e.Info.HeaderOffset =
            static_cast<int32_t>(source.Position() - h.NameLength - kMemberHeaderSize);
        e.Info.Locked = h.Lock > 0;
        list.push_back(std::move(e));
        source.Seek(h.CompressedSize, SeekOrigin::Current);
    }
}

// ---- Expansion ---------------------------------------------------------------

void TArchiver::ExpandArchiveFile(const std::string& fileName, std::vector<std::string>* fileList) {
    FileStream file(fileName, FileMode::OpenReadDenyWrite);
    ExpandArchiveStream(file, fileList);
}

void TArchiver::ExpandArchiveStream(Stream& archive, std::vector<std::string>* fileList) {
    // A member whose source breaks off (a failed read of the archive or of
    // a set's segment) is cut off, whatever the error's type.
    WatchedSource source(archive);
    // Collected apart from fileList, which is both input and output: the caller's list stays as it
    // was when an exception leaves this method.
    std::vector<std::string> result;
    std::string methodID;
    int32_t totalSize = 0;
    ReadArchiveHeader(source, methodID, totalSize);
    int64_t runningTotal = 0;

    // Asked once per member: a hash, not a walk along the list.
    std::unordered_set<std::string> wanted;
    // An empty list is not the same as a null one: it matches no member, so nothing is written.
    if (fileList)
        for (const auto& n : *fileList) wanted.insert(UpperCaseAscii(n));

    TMemberHeader h;
    std::string name;
    // The total is tested before the next header is read: whatever follows
    // the last counted member is never looked at.
    while (runningTotal < totalSize && ReadMemberHeader(source, h, name)) {
        const int64_t dataStart = source.Position();
        // Computed in 64 bits from the start of the data, so skip lands on the next header however
        // many bytes a decoder or handler consumed.
        const int64_t dataEnd = dataStart + h.CompressedSize;
        auto skip = [&] { source.SetPosition(dataEnd); };

        if (fileList) {
            if (wanted.count(UpperCaseAscii(name)) == 0) {
                skip();
                // A member left out by the list still counts towards the total. With members of
                // 100 and 200 bytes and a total of 300, leaving out the first must still end the
                // loop after the second.
                runningTotal += h.ExpandedSize;
                continue;
            }
        }

        if (!IsSafeMemberName(name)) throw EUnsafeMemberName(name);
        std::string output = !name.empty() && name[0] == '\\' ? name : targetPath_ + name;

        if (onCheckFile_) {
            onCheckFile_(output, pmExpand);
            if (output.empty()) {
                skip();
                continue;
            }
            // Leaves the loop normally, so fileList still receives the files written so far.
            if (output == "*") break;
        }

        // Asked before the file is created, so a member that cannot be decoded does not truncate
        // an existing file of that name.
        CheckMemberMethod(h);
        if (!HasSpaceFor(output, h.ExpandedSize)) throw EInsufficientDiskSpace(output);
        if (makeDirectories_) MakeDirectoryPath(FolderOf(output));

        std::unique_ptr<FileStream> file;
        try {
            file = std::make_unique<FileStream>(output, FileMode::Create);
        } catch (const EFCreateError&) {
            if (exceptionOnFileError_) throw;
            skip();
            continue;
        }

        // Going through uint16_t avoids sign extension: stored 0x8020 would otherwise become
        // 0xFFFF8020.
        const uint32_t attributes = static_cast<uint16_t>(h.Attributes);
        try {
            ExpandMember(*file, source, h, methodID);
            file->SetDosDateTime(h.FileDate);
        } catch (const EInvalidKey&) {
            // The file is closed before removal because Windows normally refuses to delete a file
            // that is still open this way.
            file->Close();
            files::RemoveFile(output);
            throw;
        } catch (const EExpansionAborted&) {
            file->Close();
            files::RemoveFile(output);
            throw;
        } catch (const EStreamError&) {
            // A full disk or a failed read: the file is cut off, not merely
            // doubtful, so none of it stays.
            file->Close();
            files::RemoveFile(output);
            throw;
        } catch (...) {
            file->Close();
            // Other errors, such as EBadChecksum, keep the complete but doubtful file and give it
            // its attributes; a failed source means it is cut off, so it goes.
            if (source.Failed())
                files::RemoveFile(output);
            else
                files::SetAttributes(output, attributes);
            throw;
        }
        file->Close();
        // A file just created holds the archive bit alone already: setting
        // it again would cost another open of every file.
        if (attributes != faArchive) files::SetAttributes(output, attributes);
        // A decoder that stops short of its coded bytes (or a custom handler
        // that reads too few) must not make the next header come from data.
        skip();

        result.push_back(output);
        runningTotal += h.ExpandedSize;
    }

    if (fileList) *fileList = std::move(result);
}

void TArchiver::CheckMemberMethod(const TMemberHeader& header) {
    if (header.Method > coLZH5 || (header.Method == coCustom && !onExpand_))
        throw EUnrecognizedCompressionMethod::ForNumber(header.Method);
}

void TArchiver::ExpandMember(Stream& dest, Stream& source, const TMemberHeader& header,
                             const std::string& methodID) {
    // Repeated here because this method can be called directly; without it a custom member could
    // reach an empty onExpand_.
    CheckMemberMethod(header);
    // A locked member without a key is refused before any byte is decoded.
    if (header.Lock > 0 && key_ == 0) throw EInvalidKey();
    int32_t computed = 0;
    if (header.Method == coCustom) {
        onExpand_(dest, source, header.CompressedSize, header.ExpandedSize, methodID, computed);
    } else {
        CodecRunResult run;
        try {
            run = RunCodec({.dest = dest,
                            .source = source,
                            .sourceSize = header.CompressedSize,
                            .targetSize = header.ExpandedSize,
                            .method = header.Method,
                            .checksum = computed,
                            .expand = true,
                            .keyed = header.Lock == 2,
                            .key = key_,
                            .onShowProgress = onShowProgress_});
        } catch (const ELZHBadDecodeTable&) {
            // Descrambling with a wrong key yields nonsense tables, so for a locked member this is
            // reported as a key error.
            if (header.Lock > 0) throw EInvalidKey();
            throw;
        }
        if (run.aborted) throw EExpansionAborted();
    }
    // The comparison is unsigned because adding the key may wrap modulo 2^32: key 5 and sum
    // 0xFFFFFFFE match a stored 3.
    const uint32_t stored = static_cast<uint32_t>(header.Checksum);
    const uint32_t sum = static_cast<uint32_t>(computed);
    if (sum == stored) return;
    // A stored member with checksum 0 is accepted as having none recorded; for the coded methods 0
    // is compared like any other value.
    if (stored == 0 && header.Method == coNone) return;
    if (header.Lock <= 0) throw EBadChecksum();
    if (static_cast<uint32_t>(key_) + sum == stored) return;
    throw EInvalidKey();
}

// ---- Space and folders -------------------------------------------------------

bool TArchiver::HasSpaceFor(const std::string& path, int64_t bytes) {
    if (!checkSpaceBeforeExpand_) return true;
    // The free space alone mostly settles it: no look for an earlier file,
    // which costs a listing of its folder when there is none.
    if (FreeBytesAt(path) >= bytes) return true;
    // Unknown space comes back as -1, which fails even for an empty member.
    return SpaceForFile(path) >= bytes;
}

int32_t TArchiver::SpaceForFile(const std::string& path) {
    if (!checkSpaceBeforeExpand_) return INT32_MAX;
    int32_t result = FreeBytesAt(path);
    if (result < 0) return result;
    // Added up as doubles so the sum cannot overflow: 1000 free plus an old file of 500 gives
    // 1500, while a sum of 2147483647 or more is capped at INT32_MAX.
    const double freeBytes = result;
    if (files::FileExists(path)) {
        try {
            FileStream old(path, FileMode::OpenReadDenyWrite);
            const double size = static_cast<double>(old.Size());
            if (size + freeBytes < 2147483647.0)
                result += static_cast<int32_t>(size);
            else
                result = INT32_MAX;
        } catch (const EFOpenError&) {
            // Unreadable: count only the free space; creating it will tell.
        }
    }
    return result;
}

int32_t TArchiver::FreeBytesAt(const std::string& path) {
    const std::string upper = UpperCaseAscii(path);
    // Drive letters become 1 for A, 3 for C ('C' is 67, less 64); 0 means the path names no drive
    // and is asked about by path.
    const int drive = upper.size() >= 2 && upper[1] == ':' ? static_cast<unsigned char>(upper[0]) - 64 : 0;
    double freeBytes;
    if (freeSpaceQuery_)
        freeBytes = freeSpaceQuery_(drive, path);
    else
        freeBytes = drive == 0 ? files::FreeSpace(path) : DriveFreeSpace(drive);
    // Unknown space is no space, whatever an existing file would give back.
    if (freeBytes < 0) return -1;
    // The negated test also catches NaN, so the cast below sees only values that fit.
    if (!(freeBytes < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(freeBytes);
}

double TArchiver::DriveFreeSpace(int drive) { return files::DriveFreeSpace(drive); }

// Creates missing parents first by calling itself on the containing folder. The recursion stops at
// a folder that exists or at a root, since "C:\" loses its separator and is then shorter than
// three characters.
void TArchiver::MakeDirectoryPath(const std::string& folder) {
    std::string f = folder;
    if (!f.empty() && IsPathSeparator(f.back())) f.pop_back();
    if (f.size() < 3 || files::FolderExists(f)) return;
    const std::string parent = FolderOf(f);
    if (!parent.empty()) MakeDirectoryPath(parent);
    const FsStatus created = CurrentFileSystem().CreateFolder(f);
    // A failed creation is accepted when the folder exists after all, as when another process made
    // it since the check above.
    if (!created && !files::FolderExists(f))
        throw WithContext(EInOutError("Cannot create folder \"" + f + "\""), f, created.Cause());
}

}  // namespace pellmark
