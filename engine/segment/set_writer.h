// Building segmented sets (the install-maker's side): the set header, one
// scan record per archive (template and name-list archive), then each
// archive behind its archive record, all cut into segment files of SegSize
// bytes. Every set is a checked one (engine/segment/set_checks.h): the set
// header and each name list carry CRC-32s of everything behind them, where
// readers that do not know them never look; the other bytes the reader does
// not examine are written as zero. The same inputs always give
// byte-identical segment files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/codec.h"
#include "engine/core/medium_names.h"
#include "engine/segment/seg_names.h"

namespace pellmark {

// One archive of the set, already built (engine/archive/archive_writer.h).
struct SetArchiveInput {
    std::string Template;            // e.g. C:\Payload\*.*; its folder is the members' base
    std::vector<std::string> Names;  // members to expand, as stored in the archive
    std::string ArchivePath;         // the archive file
    uint8_t ScanInfo = 0;
    // Of the names and texts (ScanHeader::CodePage). In a legacy code page
    // the names are checked as the text they stand for.
    uint16_t CodePage = 0;
    int32_t RecordWidth = 0;         // 0: the longest name (at least 1)
};

// One file to put into an archive that BuildArchive makes.
struct SetMemberInput {
    std::string SourcePath;  // the file on the build machine
    std::string StoredName;  // its name in the archive, relative, "\" separated
};

// Progress of a build: bytes of the data stream written so far and in all.
using SetWriteProgress = std::function<void(int64_t done, int64_t total)>;

class SegmentSetWriter {
public:
    // Segment files go to segDir, named by the reading side's rules.
    explicit SegmentSetWriter(std::string segDir);

    void SetSegBaseName(const std::string& value) { segBaseName_ = NormaliseSegBaseName(value); }
    // With an extension every segment bears the same name, so segment n goes
    // into its own sub-folder segDir\disk<n> (one folder per disk).
    void SetSegExt(const std::string& value) { segExt_ = NormaliseSegExt(value); }
    // Size of every segment file but the last; at least 16384.
    void SetSegSize(int32_t value) { segSize_ = NormaliseSegSize(value); }
    // Everything in segment 1, however large.
    void SetOneSegment(bool value) { oneSegment_ = value; }
    // Only for tests of the reader: segments of any size from 9 bytes up.
    void SetSegSizeUnchecked(int32_t value) { segSize_ = value; }
    // Method of the name-list archives.
    void SetNameListMethod(TCompressionMethod method) { nameListMethod_ = method; }
    void SetOnProgress(SetWriteProgress e) { onProgress_ = std::move(e); }

    // Writes the set; returns the paths of the segment files in order.
    // Segment files of the same base name numbered past the last one written
    // are removed, so an earlier, longer build leaves nothing behind.
    std::vector<std::string> Write(const std::vector<SetArchiveInput>& archives);

    // The folder and path of segment n.
    std::string SegmentFolder(uint32_t n) const;
    std::string SegmentPath(uint32_t n) const;

private:
    std::string segDir_;
    std::string segBaseName_ = medium::kSegmentBaseName;
    std::string segExt_;
    int32_t segSize_ = kDefaultSegSize;
    bool oneSegment_ = false;
    TCompressionMethod nameListMethod_ = coLZH5;
    SetWriteProgress onProgress_;
};

// The text of a name list: each name padded with blanks to width bytes.
// Raises Exception for a name longer than width.
std::vector<uint8_t> NameListText(const std::vector<std::string>& names, int32_t width);

// Builds an archive file from members with the archive writer; method and
// key as given. Raises the archive writer's errors.
void BuildArchive(const std::vector<SetMemberInput>& members, const std::string& archivePath,
                  TCompressionMethod method, int32_t key,
                  std::optional<int32_t> fixedDate = std::nullopt);

}  // namespace pellmark
