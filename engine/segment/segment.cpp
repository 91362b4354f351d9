#include "engine/segment/segment.h"

#include <algorithm>
#include <cstring>

#include "engine/fs/files.h"

namespace pellmark {

namespace {

constexpr const char* kMountAdvice = "\n\rCorrect and then press OK, or Cancel to abort";
// Causes of our own, where the system reported nothing wrong.
constexpr const char* kNoSegmentHeader = "no segment header";
constexpr const char* kSegmentEndsEarly = "the segment ends before its data";
constexpr const char* kFileEndsEarly = "the file ends early";

// A name list's text is held in memory as strings; a list this long is no
// real set's and would only exhaust the memory.
constexpr int32_t kMaxNameListText = 16 * 1024 * 1024;
constexpr int32_t kMaxNameListOverhead = 64 * 1024;

std::string TextUpToZero(const uint8_t* bytes, size_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, size));
    return std::string(reinterpret_cast<const char*>(bytes),
                       end ? static_cast<size_t>(end - bytes) : size);
}

std::string WithoutTrailingBlanks(std::string text) {
    const size_t keep = text.find_last_not_of(' ');
    text.erase(keep == std::string::npos ? 0 : keep + 1);
    return text;
}

void RemoveQuietly(const std::string& path) {
    if (!path.empty()) files::RemoveFile(path);
}

}  // namespace

std::string MissingSegmentMessage(const std::string& segName) {
    return "Unable to locate \"" + segName + "\" on this segment!" + kMountAdvice;
}

std::string WrongSegmentMessage() { return std::string("Incorrect segmented mounted!") + kMountAdvice; }

int32_t SegPercentage(int64_t done, int64_t total) {
    if (total <= 0) return 0;
    if (total > 100000) return static_cast<int32_t>(done / (total / 100));
    return static_cast<int32_t>(done * 100 / total);
}

std::unique_ptr<TSegArc> TSegArcList::Extract(int index) {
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

SegmentQuestions& TSegArchiver::Questions() { return questions_ ? *questions_ : cancelAll_; }

std::string TSegArchiver::TempArchiveName() const {
    return SegmentFilePath(segTmpDir_, segBaseName_ + ".$A$");
}

std::string TSegArchiver::TempListName() const {
    return SegmentFilePath(segTmpDir_, segBaseName_ + ".$L$");
}

[[noreturn]] void TSegArchiver::RaiseAborted() { throw ESegError(segmsg::kAborted); }

// ---- Mounting -----------------------------------------------------------------

void TSegArchiver::BuildSegName() {
    segName_ = SegmentFileName(segBaseName_, segExt_, segNumber_);
    segPath_ = SegmentFilePath(segDir_, segName_);
}

bool TSegArchiver::AskSegmentDir() {
    const std::string caption = "Mount Segment #" + std::to_string(segNumber_);
    for (;;) {
        std::string answer = segDir_;
        if (!Questions().AskFolder(caption, "Directory Path:", answer)) return false;
        if (!answer.empty()) {
            segDir_ = answer;  // as typed: the writing rules do not apply here
            return true;
        }
    }
}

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
                FileStream probe(segPath_, FileMode::OpenReadDenyWrite);
                got = probe.Read(bytes, kSegHeaderSize);
            } catch (const Exception& e) {
                throw WithCauseOf(ESegError(segmsg::kStreamOpenFailed), e);
            }
            const SegmentHeader header = DecodeSegmentHeader(bytes);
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
    if (got < kSegHeaderSize || DecodeSegmentHeader(bytes).ID != kSegmentId) {
        throw ESegError(segmsg::kInvalidSegmentId);
    }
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

void TSegArchiver::ReadSeg(void* buffer, int32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        if (segLeft_ <= 0) {
            CloseSegment();
            if (onSegAfter_) onSegAfter_(segMode_, segName_, segNumber_);
            if (aborted_) RaiseAborted();
            segStream_ = MountSegment(static_cast<uint16_t>(segNumber_ + 1));
            ReadHeaderAgain();
            continue;
        }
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

// ---- Expansion ------------------------------------------------------------------

// Sets the application's five archive events aside while the name lists are
// expanded and puts them back however the scan ends.
class TSegArchiver::ScanEventsGuard {
public:
    explicit ScanEventsGuard(TSegArchiver& owner)
        : owner_(owner),
          onCompress_(owner.OnCompress()),
          onExpand_(owner.OnExpand()),
          onRecognize_(owner.OnRecognize()),
          onCheckFile_(owner.OnCheckFile()),
          onShowProgress_(owner.OnShowProgress()) {
        owner.SetOnCompress(nullptr);
        owner.SetOnExpand(nullptr);
        owner.SetOnRecognize(nullptr);
        owner.SetOnShowProgress(nullptr);
        owner.SetOnCheckFile(nullptr);
    }
    ~ScanEventsGuard() {
        owner_.SetOnCompress(std::move(onCompress_));
        owner_.SetOnExpand(std::move(onExpand_));
        owner_.SetOnRecognize(std::move(onRecognize_));
        owner_.SetOnCheckFile(std::move(onCheckFile_));
        owner_.SetOnShowProgress(std::move(onShowProgress_));
    }
    ScanEventsGuard(const ScanEventsGuard&) = delete;
    ScanEventsGuard& operator=(const ScanEventsGuard&) = delete;

private:
    TSegArchiver& owner_;
    TCompressEvent onCompress_;
    TExpandEvent onExpand_;
    TRecognizeEvent onRecognize_;
    TFilenameCheckEvent onCheckFile_;
    TShowProgressEvent onShowProgress_;
};

void TSegArchiver::SegExpandList(TSegArcList& segArcList) {
    aborted_ = false;
    segMode_ = smExpand;
    segBuffer_.assign(kSegBufferSize, 0);
    try {
        MakeDirectoryPath(segTmpDir_);
        segArcList.ClearArcs();
        RunSet(segArcList);
    } catch (...) {
        CloseSegment();
        segBuffer_ = std::vector<uint8_t>();
        throw;
    }
    segBuffer_ = std::vector<uint8_t>();
}

void TSegArchiver::RunSet(TSegArcList& list) {
    OpenFirstSegment();
    uint8_t setBytes[kSetHeaderSize] = {};
    ReadSeg(setBytes, kSetHeaderSize);
    const SetHeader set = DecodeSetHeader(setBytes);
    if (set.ID != kSetId) throw ESegError(segmsg::kInvalidSetHeaderId);

    {
        ScanEventsGuard guard(*this);
        for (uint32_t i = 0; i < set.ArchiveCount; ++i) {
            auto arc = std::make_unique<TSegArc>();
            ReadScanRecord(*arc);
            arc->Sequence = static_cast<uint16_t>(i);
            list.Add(std::move(arc));
        }
    }

    if (onSegBeforeExpand_) onSegBeforeExpand_(list);
    if (aborted_) RaiseAborted();

    const int count = list.Count();
    for (int i = 0; i < count; ++i) ExpandArc(list[i]);
    CloseSegment();
}

void TSegArchiver::ReadScanRecord(TSegArc& arc) {
    uint8_t headerBytes[kScanHeaderSize] = {};
    ReadSeg(headerBytes, kScanHeaderSize);
    const ScanHeader header = DecodeScanHeader(headerBytes);
    if (header.ID != kScanId) throw ESegError(segmsg::kInvalidScanId);
    if (header.TemplateLength > kMaxTemplateLength) throw ESegError(segmsg::kTemplateTooLong);
    if (header.NameListSize < 0) throw ESegError(segmsg::kBadNameListSize);
    // The archive holding a list of at most kMaxNameListText bytes is no
    // larger than the list stored plus its headers: refuse before copying.
    if (header.NameListSize > kMaxNameListText + kMaxNameListOverhead) throw ESegError(segmsg::kNameListTooLong);
    if (header.NameListSize > 0 &&
        (header.RecordWidth < 1 || header.RecordWidth > kMaxRecordWidth)) {
        throw ESegError(segmsg::kBadRecordWidth);
    }

    std::fill(segBuffer_.begin(), segBuffer_.end(), 0);
    ReadSeg(segBuffer_.data(), header.TemplateLength);
    arc.Template = TextUpToZero(segBuffer_.data(), header.TemplateLength);
    if (!IsSafeTemplate(arc.Template)) throw ESegError(segmsg::kUnsafeTemplate + arc.Template);
    arc.BaseDir = TemplateFolder(arc.Template);
    arc.ScanInfo = header.ScanInfo;
    arc.Files.clear();
    if (header.NameListSize == 0) return;

    CopyToTempArchive(header.NameListSize, false);
    ReadNameList(arc, header.RecordWidth);
}

// Copies size bytes of the stream into the temporary archive, reporting the
// copy's progress when asked. A failure leaves no temporary archive behind.
void TSegArchiver::CopyToTempArchive(int32_t size, bool reportProgress) {
    const std::string tempName = TempArchiveName();
    RemoveQuietly(tempName);
    std::unique_ptr<FileStream> temp;
    try {
        temp = std::make_unique<FileStream>(tempName, FileMode::Create);
    } catch (const Exception& e) {
        throw WithCauseOf(ESegError(segmsg::kStreamOpenFailed), e);
    }
    try {
        int32_t done = 0;
        while (done < size) {
            const int32_t chunk = std::min(kSegBufferSize, size - done);
            ReadSeg(segBuffer_.data(), chunk);
            temp->WriteBuffer(segBuffer_.data(), chunk);
            done += chunk;
            if (reportProgress && onSegShowProgress_) onSegShowProgress_(SegPercentage(done, size));
        }
        temp->Close();
    } catch (...) {
        temp.reset();
        RemoveQuietly(tempName);
        throw;
    }
}

void TSegArchiver::ReadNameList(TSegArc& arc, int32_t recordWidth) {
    const std::string tempArchive = TempArchiveName();
    const std::string tempList = TempListName();
    const std::string savedTarget = TargetPath();
    std::vector<std::string> written;
    try {
        SetTargetPath(segTmpDir_ + "\\");
        TArchiveList listing;
        ListArchiveFile(tempArchive, listing);
        if (!listing.empty()) {
            if (listing.front().Info.ExpandedSize > kMaxNameListText) {
                throw ESegError(segmsg::kNameListTooLong);
            }
            written.push_back(listing.front().Name);
            // The first member goes to the list file; nothing after it is written.
            SetOnCheckFile([tempList, first = true](std::string& path, TCProcessMode) mutable {
                path = first ? tempList : "*";
                first = false;
            });
            ExpandArchiveFile(tempArchive, &written);
        }
    } catch (...) {
        SetTargetPath(savedTarget);
        RemoveQuietly(tempArchive);
        RemoveQuietly(tempList);
        throw;
    }
    SetTargetPath(savedTarget);
    RemoveQuietly(tempArchive);
    // An empty name-list archive names no member.
    if (written.empty()) return;

    std::unique_ptr<FileStream> list;
    try {
        list = std::make_unique<FileStream>(tempList, FileMode::OpenReadDenyWrite);
    } catch (const Exception& e) {
        RemoveQuietly(tempList);
        throw WithCauseOf(ESegError(segmsg::kStreamOpenFailed), e);
    }
    try {
        int64_t remaining = list->Size();
        while (remaining > 0) {
            std::fill(segBuffer_.begin(), segBuffer_.end(), 0);
            const int32_t want = static_cast<int32_t>(std::min<int64_t>(recordWidth, remaining));
            int32_t got = 0;
            try {
                got = list->Read(segBuffer_.data(), want);
            } catch (const Exception& e) {
                throw WithCauseOf(ESegError(segmsg::kStreamReadFailed), e);
            }
            if (got != want) throw WithContext(ESegError(segmsg::kStreamReadFailed), tempList, kFileEndsEarly);
            arc.Files.push_back(WithoutTrailingBlanks(TextUpToZero(segBuffer_.data(), static_cast<size_t>(want))));
            remaining -= want;
        }
    } catch (...) {
        list.reset();
        RemoveQuietly(tempList);
        throw;
    }
    list.reset();
    RemoveQuietly(tempList);
}

void TSegArchiver::DiscardSeg(int32_t size) {
    while (size > 0) {
        const int32_t chunk = std::min(kSegBufferSize, size);
        ReadSeg(segBuffer_.data(), chunk);
        size -= chunk;
    }
}

void TSegArchiver::ExpandArc(TSegArc& arc) {
    TSegArcHeader header;
    for (;;) {
        uint8_t bytes[kArcRecordSize] = {};
        ReadSeg(bytes, kArcRecordSize);
        header = DecodeArcHeader(bytes);
        if (header.ID != kArcId) throw ESegError(segmsg::kInvalidArchiveId);
        if (header.ArcSize < 0) throw ESegError(segmsg::kBadArchiveSize);
        if (header.Sequence > arc.Sequence) throw ESegError(segmsg::kInvalidSequence);
        if (header.Sequence == arc.Sequence) break;
        DiscardSeg(header.ArcSize);
    }

    for (const std::string& name : arc.Files) {
        if (!IsContainedName(name)) throw ESegError(segmsg::kUnsafeMemberName + name);
    }
    CopyToTempArchive(header.ArcSize, true);
    const std::string tempName = TempArchiveName();
    try {
        SetMakeDirectories(true);
        SetTargetPath(arc.BaseDir);
        ExpandArchiveFile(tempName, &arc.Files);
        if (onSegAfterArchive_) onSegAfterArchive_(header, arc.Template);
        if (aborted_) RaiseAborted();
    } catch (...) {
        RemoveQuietly(tempName);
        throw;
    }
    RemoveQuietly(tempName);
}

// ---- TSegExpander -------------------------------------------------------------

void TSegExpander::SegExpand() {
    SetTargetPath("");
    SegExpandList(segArcList_);
    segSource_.clear();
    for (int i = 0; i < segArcList_.Count(); ++i) segSource_.push_back(segArcList_[i].Template);
    SetTargetPath("");
}

}  // namespace pellmark
