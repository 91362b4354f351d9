/*
 * Reads a segmented set as one continuous run of bytes and hands its archives to a reader. ReadSeg
 * is the base: it crosses from segment to segment, mounting the next one and skipping its header,
 * so the code above it sees no boundaries. RunSet reads the set header, then the scan records,
 * then the archives, strictly forward. SegArchiveStream confines a reader to one archive, which
 * must be consumed to its end before the next record is read. A set whose header carries checks is
 * also verified on the way, and aborted_ is tested after handlers have run.
 */
#include "engine/segment/segment.h"

#include <algorithm>
#include <cstring>

#include "engine/core/crc32.h"
#include "engine/fs/files.h"

namespace pellmark {

namespace {

constexpr const char* kMountAdvice = "\n\rCorrect and then press OK, or Cancel to abort";
// Causes of our own, where the system reported nothing wrong.
constexpr const char* kNoSegmentHeader = "no segment header";
constexpr const char* kSegmentEndsEarly = "the segment ends before its data";
constexpr const char* kBackwards = "an archive of a set is read forward only";
// What a checked set's checks found damaged.
constexpr const char* kSetHeaderDamaged = "the set header does not match its CRC-32";
constexpr const char* kScanRecordsDamaged = "the scan records do not match their CRC-32";
constexpr const char* kNoArchiveChecks = "an archive of the checked set has no CRC-32s";
constexpr const char* kSegmentHeaderDamaged = "the segment header's reserved bytes are not zero";
constexpr const char* kArcRecordDamaged = "the archive record does not match the archive's CRC-32s";

[[noreturn]] void RaiseDamaged(const std::string& path, const char* what) {
    throw WithContext(EBadChecksum(), path, what);
}

// A name list's text is held in memory as strings; a list this long is no
// real set's and would only exhaust the memory.
constexpr int32_t kMaxNameListText = 16 * 1024 * 1024;
// Room for the headers around a stored list, added to the text limit when the stored size is
// judged.
constexpr int32_t kMaxNameListOverhead = 64 * 1024;

}  // namespace

std::string MissingSegmentMessage(const std::string& segName) {
    return "Unable to locate \"" + segName + "\" on this segment!" + kMountAdvice;
}

std::string WrongSegmentMessage() { return std::string("Incorrect segmented mounted!") + kMountAdvice; }

int32_t SegPercentage(int64_t done, int64_t total) {
    if (total <= 0) return 0;
    // Large totals are divided first, which keeps the product out of the sum; small ones multiply
    // first, as total / 100 would be 0 below 100. 50000 of 200000 gives 50000 / 2000 = 25, and
    // done equal to total gives 100 on both paths.
    if (total > 100000) return static_cast<int32_t>(done / (total / 100));
    return static_cast<int32_t>(done * 100 / total);
}

std::unique_ptr<TSegArc> TSegArcList::Extract(int index) {
    // The index must be valid, as it is not checked. Ownership passes to the caller and the later
    // arcs move down by one, while each keeps its Sequence.
    auto it = items_.begin() + index;
    std::unique_ptr<TSegArc> arc = std::move(*it);
    items_.erase(it);
    return arc;
}

void TSegArcList::ClearArcs() {
    while (!items_.empty()) items_.erase(items_.begin());
}

// ---- Construction -----------------------------------------------------------

TSegArchiver::TSegArchiver() : segTmpDir_(NormaliseSegTmpDir("")) {}

TSegArchiver::~TSegArchiver() = default;

// With nobody set to answer, every question counts as cancelled, so a missing segment ends the run
// instead of waiting for ever.
SegmentQuestions& TSegArchiver::Questions() { return questions_ ? *questions_ : cancelAll_; }

[[noreturn]] void TSegArchiver::RaiseAborted() { throw ESegError(segmsg::kAborted); }

// ---- Mounting -----------------------------------------------------------------

void TSegArchiver::BuildSegName() {
    segName_ = SegmentFileName(segBaseName_, segExt_, segNumber_);
    segPath_ = SegmentFilePath(segDir_, segName_);
}

bool TSegArchiver::AskSegmentDir() {
    const std::string caption = "Mount Segment #" + std::to_string(segNumber_);
    for (;;) {
        // Each round offers the current folder again, so an empty answer does not wipe out
        // segDir_.
        std::string answer = segDir_;
        if (!Questions().AskFolder(caption, "Directory Path:", answer)) return false;
        if (!answer.empty()) {
            segDir_ = answer;  // as typed: the writing rules do not apply here
            return true;
        }
    }
}

// Settles where the segment is looked for before the disk is touched. The folder prompt comes
// first and the names are rebuilt from its answer, so that the handler is given the final name; a
// cancel at either point ends the run through RaiseAborted.
void TSegArchiver::BeforeSegment() {
    if (segPopUp_) {
        const bool cancelled = !AskSegmentDir();
        aborted_ = cancelled;
        Questions().RepaintOwner();
        if (cancelled) RaiseAborted();
        BuildSegName();
    }
    if (onSegBefore_) onSegBefore_(segMode_, segName_, segNumber_);
    if (aborted_) RaiseAborted();
}

// Returns the file of segment n, opened at its first byte, with segLeft_ set to the full file
// size. The caller must follow with ReadHeaderAgain, which moves past the header and takes it off
// segLeft_. A missing file or a wrong number leads to a question and another attempt; a file that
// cannot be opened or has no segment header raises at once.
std::unique_ptr<FileStream> TSegArchiver::MountSegment(uint16_t n) {
    segNumber_ = n;
    for (;;) {
        // Built anew on every attempt: a question answered OK may have
        // pointed SegDir at another folder.
        BuildSegName();
        BeforeSegment();
        std::string message;
        if (files::FileExists(segPath_)) {
            uint8_t bytes[kSegHeaderSize] = {};
            int32_t got = 0;
            try {
                // The probe lives only in this block, so the file is closed again before any
                // question is put and the medium can be changed.
                FileStream probe(segPath_, FileMode::OpenReadDenyWrite);
                got = probe.Read(bytes, kSegHeaderSize);
            } catch (const Exception& e) {
                throw WithCauseOf(ESegError(segmsg::kStreamOpenFailed), e);
            }
            const SegmentHeader header = DecodeSegmentHeader(bytes);
            // The length is tested along with the ID because a short read leaves the rest of the
            // bytes zero, which would pass for a segment number of 0.
            if (got < kSegHeaderSize || header.ID != kSegmentId) {
                throw WithContext(ESegError(segmsg::kStreamOpenFailed), segPath_, kNoSegmentHeader);
            }
            if (header.Number == n) {
                try {
                    auto stream = std::make_unique<FileStream>(segPath_, FileMode::OpenReadDenyWrite);
                    segLeft_ = stream->Size();
                    return stream;
                } catch (const Exception& e) {
                    throw WithCauseOf(ESegError(segmsg::kStreamOpenFailed), e);
                }
            }
            message = WrongSegmentMessage();
        } else {
            message = MissingSegmentMessage(segName_);
        }
        if (!Questions().ConfirmMount(message)) {
            aborted_ = true;
            RaiseAborted();
        }
    }
}

// The second reading of the header of a freshly mounted segment: the data
// stream starts behind it.
void TSegArchiver::ReadHeaderAgain() {
    uint8_t bytes[kSegHeaderSize] = {};
    int32_t got = 0;
    try {
        got = segStream_->Read(bytes, kSegHeaderSize);
    } catch (const Exception& e) {
        throw WithCauseOf(ESegError(segmsg::kStreamReadFailed), e);
    }
    const SegmentHeader header = DecodeSegmentHeader(bytes);
    if (got < kSegHeaderSize || header.ID != kSegmentId) {
        throw ESegError(segmsg::kInvalidSegmentId);
    }
    // Only remembered at first: segment 1 is mounted before the set header has told whether the
    // set is checked. CheckSetHeader looks at the flag once that is known; for later segments of a
    // checked set the next line raises directly.
    if (!ReservedBytesClear(header)) reservedInUse_ = true;
    if (checked_ && reservedInUse_) RaiseDamaged(segPath_, kSegmentHeaderDamaged);
    // From here on segLeft_ counts data bytes only.
    segLeft_ -= got;
}

void TSegArchiver::OpenFirstSegment() {
    segStream_ = MountSegment(1);
    ReadHeaderAgain();
}

void TSegArchiver::CloseSegment() {
    segStream_.reset();
    segLeft_ = 0;
}

// Delivers exactly count bytes or raises. Sixteen bytes wanted with five left in the segment means
// five read here, the next segment mounted, its 8-byte header skipped and eleven read there.
void TSegArchiver::ReadSeg(void* buffer, int32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    // Counts the bytes asked for, whether they come from memory or from a segment. Segment headers
    // are read past this method and are not included, which CheckScanRecords relies on.
    streamBytes_ += count;
    // Scan records loaded in advance are served first; what they cannot cover is read from the
    // segments.
    if (scanRecordsAt_ < scanRecords_.size()) {
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), scanRecords_.size() - scanRecordsAt_));
        std::memcpy(out, scanRecords_.data() + scanRecordsAt_, static_cast<size_t>(n));
        scanRecordsAt_ += static_cast<size_t>(n);
        out += n;
        count -= n;
    }
    while (count > 0) {
        // The change of segment waits until more bytes are really needed, so the end of the last
        // segment does not ask for another one.
        if (segLeft_ <= 0) {
            CloseSegment();
            if (onSegAfter_) onSegAfter_(segMode_, segName_, segNumber_);
            if (aborted_) RaiseAborted();
            segStream_ = MountSegment(static_cast<uint16_t>(segNumber_ + 1));
            ReadHeaderAgain();
            // Back to the test, as a segment may consist of its header alone and have nothing left
            // to read.
            continue;
        }
        // No read is larger than the work buffer, so a long copy still reaches ProcessMessages
        // after at most 8192 bytes.
        const int32_t want =
            static_cast<int32_t>(std::min<int64_t>({kSegBufferSize, count, segLeft_}));
        int32_t got = 0;
        try {
            got = segStream_->Read(out, want);
        } catch (const Exception& e) {
            throw WithCauseOf(ESegError(segmsg::kStreamReadFailed), e);
        }
        // A segment that shrank under the reader would otherwise never end.
        if (got <= 0) throw WithContext(ESegError(segmsg::kStreamReadFailed), segPath_, kSegmentEndsEarly);
        out += got;
        count -= got;
        segLeft_ -= got;
        Questions().ProcessMessages();
    }
}

// ---- The archive stream ---------------------------------------------------------

SegArchiveStream::SegArchiveStream(TSegArchiver& reader, int32_t size, TSegShowProgressEvent progress)
    : reader_(reader), size_(std::max<int32_t>(size, 0)), progress_(std::move(progress)) {}

// Called with the buffer used up. fetched_ counts what was taken from the set and runs ahead of
// position_ by the unread part of the buffer, so size_ - fetched_ keeps the chunk from reaching
// into the next record.
void SegArchiveStream::Fill() {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kSegBufferSize, size_ - fetched_));
    if (buffer_.empty()) buffer_.resize(kSegBufferSize);
    reader_.ReadSeg(buffer_.data(), n);
    fetched_ += n;
    bufferAt_ = 0;
    bufferEnd_ = static_cast<size_t>(n);
}

// Reports every 8192-byte mark passed and the end, as the copy of an archive
// out of the set used to.
void SegArchiveStream::Reached() {
    // One large read may pass several marks, and each gets its own report. An archive of 20000
    // bytes reports at 8192, 16384 and 20000, that is 40, 81 and 100 percent.
    while (progress_ && reported_ < position_) {
        const int64_t mark = std::min<int64_t>(reported_ + kSegBufferSize, size_);
        if (mark > position_) break;
        reported_ = mark;
        progress_(SegPercentage(mark, size_));
    }
}

int32_t SegArchiveStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    // Cut to what the archive still holds, so a reader that asks for too much gets a short count
    // and not the bytes of the following record.
    const auto want = static_cast<int32_t>(std::min<int64_t>(count, size_ - position_));
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < want) {
        if (bufferAt_ == bufferEnd_) {
            // Large reads (a codec's) go straight into the caller's buffer;
            // headers and names come out of a buffered chunk.
            if (want - done >= kSegBufferSize / 2) {
                // The buffer is empty at this point, so going around it keeps the bytes in order;
                // fetched_ has to follow or the next Fill would take too much.
                reader_.ReadSeg(out + done, want - done);
                fetched_ += want - done;
                done = want;
                break;
            }
            Fill();
        }
        const auto take = static_cast<int32_t>(std::min<size_t>(bufferEnd_ - bufferAt_, static_cast<size_t>(want - done)));
        std::memcpy(out + done, buffer_.data() + bufferAt_, static_cast<size_t>(take));
        bufferAt_ += static_cast<size_t>(take);
        done += take;
    }
    position_ += done;
    Reached();
    return done;
}

int64_t SegArchiveStream::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_ : size_;
    // A target behind the end stops at the end.
    const int64_t target = std::min(base + offset, size_);
    if (target < position_) throw WithContext(ESegError(segmsg::kStreamReadFailed), reader_.SegPath(), kBackwards);
    // Skipped bytes are still read from the set, mounting segments as needed, and count towards
    // the progress like any others.
    while (position_ < target) {
        if (bufferAt_ == bufferEnd_) Fill();
        const auto take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(bufferEnd_ - bufferAt_), target - position_));
        bufferAt_ += take;
        position_ += static_cast<int64_t>(take);
        Reached();
    }
    return position_;
}

// ---- Expansion ------------------------------------------------------------------

// The component's own reading of an archive: the inherited expansion, below
// the archive's BaseDir, of the members its Files name.
class TSegArchiver::OwnExpansion : public TSegArchiveReader {
public:
    explicit OwnExpansion(TSegArchiver& owner) : owner_(owner) {}
    void ReadArchive(TSegArc& arc, const TSegArcHeader&, Stream& data) override {
        // Target path and folder creation are settings of the owner itself and must be in place
        // before the expansion starts; they stay changed afterwards.
        owner_.SetMakeDirectories(true);
        owner_.SetTargetPath(arc.BaseDir);
        owner_.ExpandArchiveStream(data, &arc.Files);
    }

private:
    TSegArchiver& owner_;
};

void TSegArchiver::SegExpandList(TSegArcList& segArcList) {
    OwnExpansion own(*this);
    SegReadList(segArcList, own);
}

void TSegArchiver::SegReadList(TSegArcList& segArcList, TSegArchiveReader& reader) {
    // All state of an earlier run is cleared, since the same object may read several sets; a
    // leftover checked_ or size list would judge this set by the previous one.
    aborted_ = false;
    segMode_ = smExpand;
    checked_ = false;
    reservedInUse_ = false;
    scanRecords_.clear();
    scanRecordsAt_ = 0;
    checkedSizes_.clear();
    segBuffer_.assign(kSegBufferSize, 0);
    try {
        segArcList.ClearArcs();
        RunSet(segArcList, reader);
    } catch (...) {
        // On failure the segment is closed here, so no file stays open; after a full run RunSet
        // has already closed it.
        CloseSegment();
        segBuffer_ = std::vector<uint8_t>();
        throw;
    }
    segBuffer_ = std::vector<uint8_t>();
}

void TSegArchiver::RunSet(TSegArcList& list, TSegArchiveReader& reader) {
    OpenFirstSegment();
    uint8_t setBytes[kSetHeaderSize] = {};
    ReadSeg(setBytes, kSetHeaderSize);
    const SetHeader set = DecodeSetHeader(setBytes);
    if (set.ID != kSetId) throw ESegError(segmsg::kInvalidSetHeaderId);
    // Gets the raw bytes, as the decoded header no longer holds the ones behind Info.
    CheckSetHeader(setBytes);
    if (checked_) LoadScanRecords();

    // Loading the scan records has already counted their bytes once. Starting again from zero
    // makes the count cover only what the loop takes out of them.
    streamBytes_ = 0;
    for (uint32_t i = 0; i < set.ArchiveCount; ++i) {
        auto arc = std::make_unique<TSegArc>();
        ReadScanRecord(*arc);
        // The position in the set stays with the arc, so ReadArc can find its archive even if the
        // list has been thinned out.
        arc->Sequence = static_cast<uint16_t>(i);
        list.Add(std::move(arc));
    }
    if (checked_) CheckScanRecords(list);

    if (onSegBeforeExpand_) onSegBeforeExpand_(list);
    if (aborted_) RaiseAborted();

    // Counted after the handler, which is given the list itself and may have removed arcs.
    const int count = list.Count();
    for (int i = 0; i < count; ++i) ReadArc(list[i], reader);
    CloseSegment();
}

// A checked set's header must be whole, and so must the headers of the
// segments read before it told what the set is.
void TSegArchiver::CheckSetHeader(const uint8_t* setBytes) {
    // An unchecked set returns here and leaves checked_ false. RaiseDamaged does not return, so
    // the damaged case cannot run on into the next.
    switch (DecodeSetChecks(setBytes, setChecks_)) {
        case SetCheckState::Unchecked:
            return;
        case SetCheckState::Damaged:
            RaiseDamaged(segPath_, kSetHeaderDamaged);
        case SetCheckState::Checked:
            break;
    }
    checked_ = true;
    if (reservedInUse_) RaiseDamaged(segPath_, kSegmentHeaderDamaged);
}

// The scan records are read whole and matched against the set header before
// any of them is taken apart: a damaged length never steers the reading.
void TSegArchiver::LoadScanRecords() {
    // The recorded length is limited before it sizes the allocation.
    if (setChecks_.ScanBytes > kMaxCheckedScanBytes) RaiseDamaged(segPath_, kScanRecordsDamaged);
    std::vector<uint8_t> records(setChecks_.ScanBytes);
    ReadSeg(records.data(), static_cast<int32_t>(records.size()));
    if (Crc32(records.data(), records.size()) != setChecks_.ScanCrc) RaiseDamaged(segPath_, kScanRecordsDamaged);
    scanRecords_ = std::move(records);
    scanRecordsAt_ = 0;
}

// The scan records took exactly the bytes recorded, and each names its
// archive's checks.
void TSegArchiver::CheckScanRecords(const TSegArcList& list) {
    // Taking fewer bytes than recorded is as wrong as taking more: either way the records were not
    // split where they were written.
    if (streamBytes_ != setChecks_.ScanBytes) RaiseDamaged(segPath_, kScanRecordsDamaged);
    scanRecords_ = std::vector<uint8_t>();
    for (int i = 0; i < list.Count(); ++i) {
        if (!list[i].Checks) RaiseDamaged(segPath_, kNoArchiveChecks);
        // Stored in set order before the handler sees the list, so an archive record's Sequence
        // can serve as the index even for arcs removed later.
        checkedSizes_.push_back(list[i].Checks->ArcSize);
    }
}

void TSegArchiver::ReadScanRecord(TSegArc& arc) {
    uint8_t headerBytes[kScanHeaderSize] = {};
    ReadSeg(headerBytes, kScanHeaderSize);
    const ScanHeader header = DecodeScanHeader(headerBytes);
    if (header.ID != kScanId) throw ESegError(segmsg::kInvalidScanId);
    // Every size is tested before it is used for reading: the template must fit in the work
    // buffer, and a negative list size must not reach the stream.
    if (header.TemplateLength > kMaxTemplateLength) throw ESegError(segmsg::kTemplateTooLong);
    if (header.NameListSize < 0) throw ESegError(segmsg::kBadNameListSize);
    // The archive holding a list of at most kMaxNameListText bytes is no
    // larger than the list stored plus its headers: refuse before reading.
    if (header.NameListSize > kMaxNameListText + kMaxNameListOverhead) throw ESegError(segmsg::kNameListTooLong);
    // The width matters only if there is a list. A width of 0 would keep the loop that splits the
    // names from moving on.
    if (header.NameListSize > 0 &&
        (header.RecordWidth < 1 || header.RecordWidth > kMaxRecordWidth)) {
        throw ESegError(segmsg::kBadRecordWidth);
    }

    std::fill(segBuffer_.begin(), segBuffer_.end(), 0);
    ReadSeg(segBuffer_.data(), header.TemplateLength);
    if (mediumText_.converter) arc.TextCodePage = MediumCodePage(header.CodePage, mediumText_.pages);
    arc.Template = MediumName(mediumText_, TextUpToZero(segBuffer_.data(), header.TemplateLength), arc.TextCodePage);
    // Tested after the conversion, because the converted text is the one paths are made from.
    if (!IsSafeTemplate(arc.Template)) throw ESegError(segmsg::kUnsafeTemplate + arc.Template);
    arc.BaseDir = TemplateFolder(arc.Template);
    arc.ScanInfo = header.ScanInfo;
    arc.CodePage = header.CodePage;
    arc.Files.clear();
    if (header.NameListSize == 0) return;

    ReadNameList(arc, header.RecordWidth, header.NameListSize);
}

// The name list is the first member of a small archive of its own, decoded
// into memory by a plain archiver that has the key but none of the
// application's events: no handler of the application sees a name list.
void TSegArchiver::ReadNameList(TSegArc& arc, int32_t recordWidth, int32_t size) {
    // Limits the plain archiver to the list's bytes, so it cannot run on into the next scan
    // record.
    SegArchiveStream data(*this, size);
    TArchiver plain;
    plain.SetKey(Key());
    MemoryStream list;
    bool named = false;
    // An archive too short for a member, or whose total size counts none,
    // names no member.
    if (data.Size() >= kArchiveHeaderSize + kMemberHeaderSize) {
        std::string methodID;
        int32_t totalSize = 0;
        plain.ReadArchiveHeader(data, methodID, totalSize);
        TMemberHeader header;
        std::string name;
        if (plain.ReadMemberHeader(data, header, name)) {
            // The limit applies to the expanded size too, since a small stored archive can expand
            // to a very long text.
            if (header.ExpandedSize > kMaxNameListText) throw ESegError(segmsg::kNameListTooLong);
            if (totalSize > 0) {
                if (!IsSafeMemberName(name)) throw EUnsafeMemberName(name);
                plain.ExpandMember(list, data, header, methodID);
                named = true;
            }
        }
    }
    // Whatever was not decoded is passed over, since the next scan record starts right behind
    // these bytes, also when no member was found.
    data.ReadToEnd();
    if (!named) return;

    const std::vector<uint8_t>& text = list.Data();
    if (checked_) {
        // The records behind the names that begin with a zero byte hold
        // the archive's checks.
        NameListParts parts = SplitNameList(text, recordWidth);
        arc.Files = std::move(parts.Names);
        arc.Checks = std::move(parts.Checks);
    } else {
        for (size_t at = 0; at < text.size();) {
            // The last record may be shorter: 30 bytes at width 13 give records of 13, 13 and 4.
            const size_t width = std::min(static_cast<size_t>(recordWidth), text.size() - at);
            arc.Files.push_back(NameOfRecord(text.data() + at, width));
            at += width;
        }
    }
    // Conversion comes after the splitting, because the record width counts bytes in the medium's
    // code page and a converted name may differ in length.
    for (std::string& name : arc.Files) name = MediumName(mediumText_, name, arc.TextCodePage);
}

void TSegArchiver::DiscardSeg(int32_t size) {
    while (size > 0) {
        const int32_t chunk = std::min(kSegBufferSize, size);
        // The bytes are read and overwritten, not sought over, as the stretch may run across
        // several segments.
        ReadSeg(segBuffer_.data(), chunk);
        size -= chunk;
    }
}

// Finds the arc's archive and passes it to the reader. Archives of arcs no longer in the list are
// skipped by number: with arc 1 removed, the arc with Sequence 2 meets record 1, discards its data
// and goes on to record 2.
void TSegArchiver::ReadArc(TSegArc& arc, TSegArchiveReader& reader) {
    TSegArcHeader header;
    for (;;) {
        uint8_t bytes[kArcRecordSize] = {};
        ReadSeg(bytes, kArcRecordSize);
        header = DecodeArcHeader(bytes);
        if (header.ID != kArcId) throw ESegError(segmsg::kInvalidArchiveId);
        // The range test stands before the lookup, which would otherwise read past the end of
        // checkedSizes_.
        if (checked_ && (!ReservedBytesClear(bytes) || header.Sequence >= checkedSizes_.size() ||
                         header.ArcSize != checkedSizes_[header.Sequence])) {
            RaiseDamaged(segPath_, kArcRecordDamaged);
        }
        if (header.ArcSize < 0) throw ESegError(segmsg::kBadArchiveSize);
        // Records already passed cannot be read again, so a number beyond the wanted one means
        // that its archive will not come.
        if (header.Sequence > arc.Sequence) throw ESegError(segmsg::kInvalidSequence);
        if (header.Sequence == arc.Sequence) break;
        DiscardSeg(header.ArcSize);
    }

    // Checked here and not when the list was read, so names changed by the handler in between are
    // covered as well.
    for (const std::string& name : arc.Files) {
        if (!IsContainedName(name)) throw ESegError(segmsg::kUnsafeMemberName + name);
    }
    {
        SegArchiveStream data(*this, header.ArcSize, onSegShowProgress_);
        reader.ReadArchive(arc, header, data);
        // Consumes what the reader left over, so that the next archive record is read from its
        // proper place.
        data.ReadToEnd();
    }
    if (onSegAfterArchive_) onSegAfterArchive_(header, arc.Template);
    if (aborted_) RaiseAborted();
}

// ---- TSegExpander -------------------------------------------------------------

void TSegExpander::SegExpand() {
    // The target path is emptied before and after, as OwnExpansion sets it to the folder of each
    // archive in turn.
    SetTargetPath("");
    SegExpandList(segArcList_);
    // Rebuilt from the arcs left in the list after the run, so it names the templates in the order
    // they were handled.
    segSource_.clear();
    for (int i = 0; i < segArcList_.Count(); ++i) segSource_.push_back(segArcList_[i].Template);
    SetTargetPath("");
}

}  // namespace pellmark
