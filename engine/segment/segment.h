// Reading segmented sets: TSegArchiver finds, checks and mounts the numbered
// segment files, reads the set's data stream across them, scans the archives'
// templates and name lists into a TSegArcList and hands each listed archive,
// as a stream read straight from the segments, to an archive reader: by
// default the inherited TArchiver expansion. Nothing is copied out of the
// segments into a file of its own. TSegExpander owns its list and reports
// the templates it expanded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/archiver.h"
#include "engine/segment/medium_text.h"
#include "engine/segment/seg_error.h"
#include "engine/segment/seg_names.h"
#include "engine/segment/seg_questions.h"
#include "engine/segment/seg_records.h"
#include "engine/segment/set_checks.h"

namespace pellmark {

class FileStream;

// What the component is doing; events of an expansion receive smExpand.
enum TSegMode : uint8_t { smIdle = 0, smExpand = 1, smBuild = 2 };

// One archive of a set.
class TSegArc {
public:
    std::string Template;  // the template path of the archive's scan record
    std::string BaseDir;   // Template up to and including its last "\"
    uint16_t Sequence = 0;
    uint8_t ScanInfo = 0;  // byte 8 of the scan record, kept and reported
    // Bytes 4 and 5 of the scan record: the code page of the medium's names
    // and texts, 0 when the set does not say (ScanHeader::CodePage).
    uint16_t CodePage = 0;
    // The code page its names were read in (the mark's, or the system's for
    // an unmarked set); 0 when the reader took them as they came.
    int TextCodePage = 0;
    // Before expansion the member names to expand; afterwards the full paths
    // of the files written.
    std::vector<std::string> Files;
    // A checked set's CRC-32s of the archive's header and members, from its
    // name list (already matched against the set header); none in an older set.
    std::optional<ArchiveChecks> Checks;
};

// An owning list of archives, in ascending Sequence order.
class TSegArcList {
public:
    TSegArcList() = default;
    ~TSegArcList() { ClearArcs(); }
    TSegArcList(const TSegArcList&) = delete;
    TSegArcList& operator=(const TSegArcList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TSegArc& operator[](int index) { return *items_.at(static_cast<size_t>(index)); }
    const TSegArc& operator[](int index) const { return *items_.at(static_cast<size_t>(index)); }
    void Add(std::unique_ptr<TSegArc> arc) { items_.push_back(std::move(arc)); }
    // Takes an entry out of the list and frees it.
    void Delete(int index) { items_.erase(items_.begin() + index); }
    // Takes an entry out of the list; the caller owns it then.
    std::unique_ptr<TSegArc> Extract(int index);
    // Frees every entry, first to last.
    void ClearArcs();
    // Swaps the contents of two lists ("put another list in its place").
    void Swap(TSegArcList& other) { items_.swap(other.items_); }

private:
    std::vector<std::unique_ptr<TSegArc>> items_;
};

// Events. Handlers that want to stop the expansion call Abort() on the
// component; the expansion tests it after each of these events.
using TSegBeforeEvent = std::function<void(TSegMode mode, const std::string& segName, uint16_t segNumber)>;
using TSegAfterEvent = std::function<void(TSegMode mode, const std::string& segName, uint16_t segNumber)>;
using TSegBeforeExpandEvent = std::function<void(TSegArcList& segArcList)>;
using TSegAfterArchiveEvent = std::function<void(const TSegArcHeader& header, const std::string& templ)>;
using TSegShowProgressEvent = std::function<void(int32_t percentageDone)>;

class TSegArchiver;

// One archive of a set as a stream: its bytes come straight from the segment
// files, across their boundaries (a further segment is mounted through the
// reader's questions when it is reached), and the stream ends at the
// archive's end. It moves forward only: a seek ahead reads the bytes in
// between through; a seek back is an error.
class SegArchiveStream : public Stream {
public:
    // progress, when given, receives the percentage of the archive read at
    // every 8192 bytes and at its end.
    SegArchiveStream(TSegArchiver& reader, int32_t size, TSegShowProgressEvent progress = nullptr);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return size_; }

    // Reads whatever is left of the archive through.
    void ReadToEnd() { Seek(0, SeekOrigin::End); }

private:
    void Fill();
    void Reached();

    TSegArchiver& reader_;
    int64_t size_;
    int64_t position_ = 0;  // bytes handed out
    int64_t fetched_ = 0;   // bytes taken from the segments
    std::vector<uint8_t> buffer_;
    size_t bufferAt_ = 0;
    size_t bufferEnd_ = 0;
    TSegShowProgressEvent progress_;
    int64_t reported_ = 0;
};

// Reads the archives of a set as the segment reader comes to them.
class TSegArchiveReader {
public:
    virtual ~TSegArchiveReader() = default;
    // data holds the archive of arc and nothing else; whatever the reader
    // leaves unread is read through afterwards.
    virtual void ReadArchive(TSegArc& arc, const TSegArcHeader& header, Stream& data) = 0;
};

// Percentage of done out of total, as the codec driver reports it: for a
// total above 100000 done / (total / 100), else done * 100 / total.
int32_t SegPercentage(int64_t done, int64_t total);

class TSegArchiver : public TArchiver {
public:
    TSegArchiver();
    ~TSegArchiver() override;

    // Who answers the mount and folder questions; nullptr answers Cancel.
    // The object must outlive the expansions it serves.
    void SetQuestions(SegmentQuestions* questions) { questions_ = questions; }

    // The templates and name lists are converted from the set's code page
    // into the process code page as they are read, before any check of
    // them; without a converter they are taken as they come.
    void SetMediumText(const MediumTextPages& value) { mediumText_ = value; }
    const MediumTextPages& MediumText() const { return mediumText_; }

    // Properties with their writing rules.
    const std::string& SegBaseName() const { return segBaseName_; }
    void SetSegBaseName(const std::string& value) { segBaseName_ = NormaliseSegBaseName(value); }
    const std::string& SegDir() const { return segDir_; }
    void SetSegDir(const std::string& value) { segDir_ = NormaliseSegDir(value); }
    const std::string& SegExt() const { return segExt_; }
    void SetSegExt(const std::string& value) { segExt_ = NormaliseSegExt(value); }
    bool SegPopUp() const { return segPopUp_; }
    void SetSegPopUp(bool value) { segPopUp_ = value; }
    int32_t SegSize() const { return segSize_; }
    void SetSegSize(int32_t value) { segSize_ = NormaliseSegSize(value); }
    // Kept as a property; the reader writes no temporary files.
    const std::string& SegTmpDir() const { return segTmpDir_; }
    void SetSegTmpDir(const std::string& value) { segTmpDir_ = NormaliseSegTmpDir(value); }

    void SetOnSegBefore(TSegBeforeEvent e) { onSegBefore_ = std::move(e); }
    void SetOnSegAfter(TSegAfterEvent e) { onSegAfter_ = std::move(e); }
    void SetOnSegBeforeExpand(TSegBeforeExpandEvent e) { onSegBeforeExpand_ = std::move(e); }
    void SetOnSegAfterArchive(TSegAfterArchiveEvent e) { onSegAfterArchive_ = std::move(e); }
    // The share of an expanded archive read out of the segments so far.
    void SetOnSegShowProgress(TSegShowProgressEvent e) { onSegShowProgress_ = std::move(e); }

    // Expands the whole set found through SegDir. The list is emptied first
    // and then holds one entry per archive (or what OnSegBeforeExpand left).
    // Each archive goes through ExpandArchiveStream below its BaseDir, with
    // its Files as the file list.
    void SegExpandList(TSegArcList& segArcList);
    // The same walk through the set, handing each listed archive to reader
    // instead.
    void SegReadList(TSegArcList& segArcList, TSegArchiveReader& reader);

    // Stops the running expansion at the next test (after an event).
    void Abort() { aborted_ = true; }
    bool Aborted() const { return aborted_; }

    // State and steps, public for tests.
    uint16_t SegNumber() const { return segNumber_; }
    const std::string& SegName() const { return segName_; }
    const std::string& SegPath() const { return segPath_; }
    TSegMode SegMode() const { return segMode_; }

    // Finds segment n, asking as needed; returns it opened anew with SegLeft
    // set to its size.
    std::unique_ptr<FileStream> MountSegment(uint16_t n);
    void BeforeSegment();
    // The folder prompt; false when it was cancelled.
    bool AskSegmentDir();
    // Reads count bytes of the data stream, mounting further segments.
    void ReadSeg(void* buffer, int32_t count);

private:
    class OwnExpansion;

    SegmentQuestions& Questions();
    void BuildSegName();
    void OpenFirstSegment();
    void ReadHeaderAgain();
    void CloseSegment();
    void RunSet(TSegArcList& list, TSegArchiveReader& reader);
    void ReadScanRecord(TSegArc& arc);
    void ReadNameList(TSegArc& arc, int32_t recordWidth, int32_t size);
    void ReadArc(TSegArc& arc, TSegArchiveReader& reader);
    void DiscardSeg(int32_t size);
    void CheckSetHeader(const uint8_t* setBytes);
    void LoadScanRecords();
    void CheckScanRecords(const TSegArcList& list);
    [[noreturn]] void RaiseAborted();

    std::string segBaseName_ = "SegData";
    std::string segDir_ = "a:\\";
    std::string segExt_;
    bool segPopUp_ = true;
    int32_t segSize_ = kDefaultSegSize;
    std::string segTmpDir_;

    uint16_t segNumber_ = 0;
    std::string segPath_;
    std::string segName_;
    bool aborted_ = false;
    TSegMode segMode_ = smIdle;
    std::vector<uint8_t> segBuffer_;  // kSegBufferSize bytes during an expansion
    int64_t segLeft_ = 0;
    std::unique_ptr<FileStream> segStream_;
    // A segment header read so far has reserved bytes that are not zero.
    bool reservedInUse_ = false;

    // A checked set (engine/segment/set_checks.h): what its set header
    // recorded, its scan records read ahead and matched against it (ReadSeg
    // hands them out from there), and each archive's size by sequence.
    bool checked_ = false;
    SetChecks setChecks_;
    std::vector<uint8_t> scanRecords_;
    size_t scanRecordsAt_ = 0;
    int64_t streamBytes_ = 0;  // handed out by ReadSeg
    std::vector<int32_t> checkedSizes_;

    TSegBeforeEvent onSegBefore_;
    TSegAfterEvent onSegAfter_;
    TSegBeforeExpandEvent onSegBeforeExpand_;
    TSegAfterArchiveEvent onSegAfterArchive_;
    TSegShowProgressEvent onSegShowProgress_;

    SegmentQuestions* questions_ = nullptr;
    MediumTextPages mediumText_;
    CancelAllQuestions cancelAll_;
};

// Owns its archive list and, after an expansion, reports the templates of
// the archives in SegSource.
enum TBuildMode : uint8_t { bmFlat = 0, bmRecursive = 1 };

class TSegExpander : public TSegArchiver {
public:
    TSegExpander() = default;
    ~TSegExpander() override = default;

    TSegArcList& SegArcList() { return segArcList_; }
    const std::vector<std::string>& SegSource() const { return segSource_; }
    void SetSegSource(const std::vector<std::string>& value) { segSource_ = value; }

    // Kept for the building side; expansion does not look at them.
    TBuildMode SegBuildMode() const { return segBuildMode_; }
    void SetSegBuildMode(TBuildMode value) { segBuildMode_ = value; }
    TCompressionMethod SegCompType() const { return segCompType_; }
    void SetSegCompType(TCompressionMethod value) { segCompType_ = value; }
    bool SegMultiArc() const { return segMultiArc_; }
    void SetSegMultiArc(bool value) { segMultiArc_ = value; }

    // Expands the set into the own list and fills SegSource with the
    // templates; a failure leaves SegSource as it was.
    void SegExpand();

private:
    TSegArcList segArcList_;
    TBuildMode segBuildMode_ = bmRecursive;
    TCompressionMethod segCompType_ = coLZH;
    bool segMultiArc_ = false;
    std::vector<std::string> segSource_;
};

}  // namespace pellmark
