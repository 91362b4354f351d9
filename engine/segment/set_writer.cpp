#include "engine/segment/set_writer.h"

#include <algorithm>
#include <memory>

#include "engine/archive/archive_writer.h"
#include "engine/core/code_pages.h"
#include "engine/core/crc32.h"
#include "engine/fs/files.h"
#include "engine/segment/seg_error.h"
#include "engine/segment/seg_records.h"
#include "engine/segment/set_checks.h"

namespace pellmark {

namespace {

// A template or member name as the text it stands for, for the safety
// checks: in a legacy code page a trail byte may be "\" (code page 932), so
// the stored bytes are read in their code page first. nullopt when they are
// no text of it.
std::optional<std::string> TextOfName(const std::string& name, uint16_t codePage) {
    if (!text::IsLegacyMediumCodePage(codePage)) return name;
    return text::ConvertText(text::PlatformCodePages(), name, codePage, text::kUtf8CodePage);
}

// The name list is the one member of its archive; the reader writes it to a
// temporary file of its own choosing.
constexpr const char* kNameListMember = "SegNames.lst";
// 2000-01-01 00:00 as a DOS date-time: the fixed date of every name list.
constexpr int32_t kNameListDate = ((20 << 9) | (1 << 5) | 1) << 16;

// Writes the data stream into numbered segment files, starting a new one
// whenever the current one has reached the segment size. Unless Finish was
// reached, the segment files it made are removed again: a failed build leaves
// no half set behind.
class SegmentSink {
public:
    SegmentSink(const SegmentSetWriter& writer, int64_t segSize) : writer_(writer), segSize_(segSize) {}
    // The file is closed first, because Windows may refuse to delete one that is still open.
    ~SegmentSink() {
        if (finished_) return;
        file_.reset();
        for (const auto& path : paths_) files::RemoveFile(path);
    }
    SegmentSink(const SegmentSink&) = delete;
    SegmentSink& operator=(const SegmentSink&) = delete;

    void Write(const void* data, int64_t count) {
        const auto* p = static_cast<const uint8_t*>(data);
        while (count > 0) {
            // A segment is opened only when there are bytes to put into it, so data ending exactly
            // at a boundary leaves no empty segment behind.
            if (!file_ || room_ == 0) NextSegment();
            // The 1 MiB cap keeps the chunk within int32_t even when room_ is close to INT64_MAX.
            // With count 250 and room_ 100 the first chunk is 100, and the other 150 start in the
            // next segment.
            const int32_t chunk = static_cast<int32_t>(std::min<int64_t>({count, room_, 1 << 20}));
            file_->WriteBuffer(p, chunk);
            p += chunk;
            count -= chunk;
            room_ -= chunk;
        }
    }

    std::vector<std::string> Finish() {
        if (!file_) NextSegment();  // an empty stream still has segment 1
        file_->Close();
        file_.reset();
        finished_ = true;
        return paths_;
    }

private:
    void NextSegment() {
        if (file_) file_->Close();
        // Numbers start at 1. The new path is added at the end of this method, so the count here
        // is still that of the earlier segments.
        const uint32_t n = static_cast<uint32_t>(paths_.size()) + 1;
        if (n > 0xFFFF) throw ESegError("(TSegArchiver) More than 65535 segments");
        const std::string folder = writer_.SegmentFolder(n);
        if (!files::FolderExists(folder)) {
            const FsStatus created = CurrentFileSystem().CreateFolder(folder);
            if (!created) throw WithContext(ESegError(segmsg::kStreamOpenFailed), folder, created.Cause());
        }
        const std::string path = writer_.SegmentPath(n);
        file_ = std::make_unique<FileStream>(path, FileMode::Create);
        const auto header = EncodeSegmentHeader(static_cast<uint16_t>(n));
        file_->WriteBuffer(header.data(), kSegHeaderSize);
        // The header counts towards the segment size, so only the rest is open to stream data.
        room_ = segSize_ - kSegHeaderSize;
        paths_.push_back(path);
    }

    const SegmentSetWriter& writer_;
    int64_t segSize_;
    std::unique_ptr<FileStream> file_;
    int64_t room_ = 0;
    std::vector<std::string> paths_;
    bool finished_ = false;
};

int32_t WidthFor(const SetArchiveInput& arc) {
    if (arc.RecordWidth != 0) return arc.RecordWidth;
    // A record of the checks needs room for its zero byte and one more.
    size_t width = 2;
    for (const auto& n : arc.Names) width = std::max(width, n.size());
    return static_cast<int32_t>(std::min<size_t>(width, static_cast<size_t>(kMaxRecordWidth) + 1));
}

// The names, then the records of the archive's checks: every archive has a
// name list, one without names a list of those records alone.
std::vector<uint8_t> NameListArchive(const SetArchiveInput& arc, int32_t width, TCompressionMethod method,
                                     const ArchiveChecks& checks) {
    std::vector<uint8_t> text = NameListText(arc.Names, width);
    const std::vector<uint8_t> records = ChecksRecords(checks, width);
    text.insert(text.end(), records.begin(), records.end());
    TArchiveWriter writer;
    writer.SetMethod(method);
    writer.AddMember(kNameListMember, std::move(text), kNameListDate, faArchive);
    MemoryStream out;
    writer.Write(out);
    return out.Data();
}

}  // namespace

std::vector<uint8_t> NameListText(const std::vector<std::string>& names, int32_t width) {
    if (width < 1 || width > kMaxRecordWidth) throw ESegError(segmsg::kBadRecordWidth);
    std::vector<uint8_t> text;
    text.reserve(names.size() * static_cast<size_t>(width));
    for (const auto& name : names) {
        // Records have no separator, so record i must start at i * width and an overlong name
        // cannot be let through. At width 6, "a.txt" and "readme" become the 12 bytes "a.txt
        // readme".
        if (name.size() > static_cast<size_t>(width)) {
            throw ESegError("(TSegArchiver) Name longer than the record width: " + name);
        }
        text.insert(text.end(), name.begin(), name.end());
        text.insert(text.end(), static_cast<size_t>(width) - name.size(), ' ');
    }
    return text;
}

SegmentSetWriter::SegmentSetWriter(std::string segDir) : segDir_(std::move(segDir)) {}

std::string SegmentSetWriter::SegmentFolder(uint32_t n) const {
    if (segExt_.empty()) return segDir_;
    return SegmentFilePath(segDir_, "disk" + std::to_string(n));
}

std::string SegmentSetWriter::SegmentPath(uint32_t n) const {
    return SegmentFilePath(SegmentFolder(n), SegmentFileName(segBaseName_, segExt_, n));
}

std::vector<std::string> SegmentSetWriter::Write(const std::vector<SetArchiveInput>& archives) {
    if (archives.size() > 0xFFFF) throw ESegError("(TSegArchiver) More than 65535 archives");
    if (segSize_ <= kSegHeaderSize) throw ESegError("(TSegArchiver) Segment size too small");

    // The scan records, complete, and the archive sizes: everything needed
    // before the first byte is written, so that progress knows its total.
    std::vector<std::vector<uint8_t>> scans;
    std::vector<int64_t> sizes;
    int64_t total = kSetHeaderSize;
    // The scan records' length and CRC-32 go into the set header.
    int64_t scanBytes = 0;
    SetChecks scanChecks;
    scanChecks.ScanCrc = kCrc32Start;
    for (const auto& arc : archives) {
        if (arc.Template.size() > static_cast<size_t>(kMaxTemplateLength)) {
            throw ESegError(segmsg::kTemplateTooLong);
        }
        const auto text = TextOfName(arc.Template, arc.CodePage);
        if (!text || !IsSafeTemplate(*text)) throw ESegError(segmsg::kUnsafeTemplate + arc.Template);
        for (const auto& name : arc.Names) {
            const auto nameText = TextOfName(name, arc.CodePage);
            if (!nameText || !IsContainedName(*nameText)) throw ESegError(segmsg::kUnsafeMemberName + name);
        }
        const int32_t width = WidthFor(arc);
        FileStream in(arc.ArchivePath, FileMode::OpenReadDenyWrite);
        if (in.Size() > 0x7FFFFFFF) throw ESegError("(TSegArchiver) Archive larger than 2 GB: " + arc.ArchivePath);
        const ArchiveChecks checks = ChecksOfArchive(in);
        const std::vector<uint8_t> list = NameListArchive(arc, width, nameListMethod_, checks);
        ScanHeader header;
        header.TemplateLength = static_cast<uint16_t>(arc.Template.size());
        header.ScanInfo = arc.ScanInfo;
        header.CodePage = arc.CodePage;
        header.RecordWidth = width;
        header.NameListSize = static_cast<int32_t>(list.size());
        const auto headerBytes = EncodeScanHeader(header);
        std::vector<uint8_t> scan(headerBytes.begin(), headerBytes.end());
        scan.insert(scan.end(), arc.Template.begin(), arc.Template.end());
        scan.insert(scan.end(), list.begin(), list.end());
        total += static_cast<int64_t>(scan.size());
        scanBytes += static_cast<int64_t>(scan.size());
        scanChecks.ScanCrc = Crc32Update(scanChecks.ScanCrc, scan.data(), scan.size());
        scans.push_back(std::move(scan));

        sizes.push_back(checks.ArcSize);
        total += kArcRecordSize + checks.ArcSize;
    }
    if (scanBytes > kMaxCheckedScanBytes) throw ESegError("(TSegArchiver) Scan records longer than 64 MB");
    scanChecks.ScanBytes = static_cast<uint32_t>(scanBytes);
    scanChecks.ScanCrc = Crc32Finish(scanChecks.ScanCrc);

    SegmentSink sink(*this, oneSegment_ ? INT64_MAX : segSize_);
    int64_t done = 0;
    auto put = [&](const void* data, int64_t count) {
        sink.Write(data, count);
        done += count;
        if (onProgress_) onProgress_(done, total);
    };
    auto setHeader = EncodeSetHeader(static_cast<uint16_t>(archives.size()));
    EncodeSetChecks(setHeader.data(), scanChecks);
    put(setHeader.data(), kSetHeaderSize);
    for (const auto& scan : scans) put(scan.data(), static_cast<int64_t>(scan.size()));

    std::vector<uint8_t> buffer(256 * 1024);
    for (size_t k = 0; k < archives.size(); ++k) {
        const auto record = EncodeArcHeader(static_cast<uint16_t>(k), static_cast<int32_t>(sizes[k]));
        put(record.data(), kArcRecordSize);
        FileStream in(archives[k].ArchivePath, FileMode::OpenReadDenyWrite);
        int64_t left = sizes[k];
        while (left > 0) {
            const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
            in.ReadBuffer(buffer.data(), chunk);
            put(buffer.data(), chunk);
            left -= chunk;
        }
    }
    std::vector<std::string> paths = sink.Finish();

    // Leftovers of an earlier, longer build would be read as a wrong disk.
    if (segExt_.empty()) {
        for (uint32_t n = static_cast<uint32_t>(paths.size()) + 1; n <= 0xFFFF; ++n) {
            if (!files::FileExists(SegmentPath(n)) || !files::RemoveFile(SegmentPath(n))) break;
        }
    }
    return paths;
}

void BuildArchive(const std::vector<SetMemberInput>& members, const std::string& archivePath,
                  TCompressionMethod method, int32_t key, std::optional<int32_t> fixedDate) {
    TArchiveWriter writer;
    writer.SetMethod(method);
    writer.SetKey(key);
    writer.SetFixedDate(fixedDate);
    // Members are added in the order given, after the settings.
    for (const auto& m : members) writer.AddFile(m.SourcePath, m.StoredName);
    writer.WriteFile(archivePath);
}

}  // namespace pellmark
