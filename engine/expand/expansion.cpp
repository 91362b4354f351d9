#include "engine/expand/expansion.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/core/crc32.h"
#include "engine/core/paths.h"
#include "engine/fs/files.h"
#include "engine/segment/medium_text.h"
#include "engine/segment/seg_names.h"
#include "engine/segment/segment.h"

namespace pellmark {

namespace {

// Member names compare without regard to case, as on the system the media
// are for (CaseBlindNames); so does the target's root text on Windows.
bool SameRootText(const std::string& a, const std::string& b) {
#ifdef _WIN32
    return AnsiLowerCase(a) == AnsiLowerCase(b);
#else
    return a == b;
#endif
}

// A stored path's own root: "C:", "\\server\share" or leading separators.
bool HasOwnRoot(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && IsPathSeparator(path[0]));
}

std::string BelowOwnRoot(const std::string& path) {
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        at = 2;
    } else if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        // \\server\share\rest: the share is the root.
        at = 2;
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !IsPathSeparator(path[at])) ++at;
            if (part == 0 && at < path.size()) ++at;
        }
    }
    while (at < path.size() && IsPathSeparator(path[at])) ++at;
    return path.substr(at);
}

// Passes reads on and keeps the CRC-32 of every byte that went by since it
// was last taken. A seek forward reads the bytes in between, so no byte
// passes unseen.
class Crc32Source : public Stream {
public:
    explicit Crc32Source(Stream& source) : source_(source) {}

    int32_t Read(void* buffer, int32_t count) override {
        const int32_t got = source_.Read(buffer, count);
        if (got > 0) running_ = Crc32Update(running_, buffer, static_cast<size_t>(got));
        return got;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const int64_t here = source_.Position();
        const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? here : source_.Size();
        const int64_t target = std::min(base + offset, source_.Size());
        if (target < here) return source_.Seek(offset, origin);
        std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(target - here, 8192)));
        for (int64_t left = target - here; left > 0;) {
            const int32_t got = Read(buffer.data(), static_cast<int32_t>(std::min<int64_t>(left, 8192)));
            if (got <= 0) break;
            left -= got;
        }
        return source_.Position();
    }
    int64_t Size() override { return source_.Size(); }

    uint32_t Take() {
        const uint32_t crc = Crc32Finish(running_);
        running_ = kCrc32Start;
        return crc;
    }

private:
    Stream& source_;
    uint32_t running_ = kCrc32Start;
};

[[noreturn]] void RaiseDamaged(const std::string& what) { throw WithContext(EBadChecksum(), "", what); }

}  // namespace

std::string PlaceBelowRoot(const std::string& root, const std::string& storedPath) {
    const std::string rest = BelowOwnRoot(storedPath);
    if (rest.empty() || !IsContainedName(rest)) return std::string();
    return files::JoinPath(StripTrailingSeparators(root), rest);
}

bool LiesBelowRoot(const std::string& root, const std::string& path) {
    const std::string r = StripTrailingSeparators(root);
    if (r.empty() || path.size() <= r.size()) return false;
    if (!SameRootText(path.substr(0, r.size()), r)) return false;
    // A root that ends in a separator ("/" or "C:\") is followed directly by the rest.
    size_t restAt = r.size();
    if (!IsPathSeparator(r.back())) {
        if (!IsPathSeparator(path[restAt])) return false;
        ++restAt;
    }
    const std::string rest = path.substr(restAt);
    return !rest.empty() && IsContainedName(rest);
}

namespace {

class Session : public SegmentQuestions, public TSegArchiveReader {
public:
    Session(const ExpansionRequest& request, ExpansionObserver& observer)
        : request_(request),
          observer_(observer),
          medium_{request.Converter ? request.Converter : &text::PlatformCodePages(), request.CodePages} {}

    ExpansionResult Run() {
        try {
            if (request_.Source == ExpansionSource::SegmentSet)
                RunSet();
            else
                RunArchive();
            if (request_.Action == ExpansionAction::Test && !result_.Problems.empty()) {
                const MemberProblem& first = result_.Problems.front();
                std::string text = first.Member + ": " + first.Text;
                if (result_.Problems.size() > 1)
                    text += " (" + std::to_string(result_.Problems.size()) + " members failed)";
                Fail(std::make_exception_ptr(Exception(text)), text);
            }
        } catch (const Exception& e) {
            if (cancelled_)
                result_.Outcome = ExpansionOutcome::Cancelled;
            else
                Fail(std::current_exception(), e.FullText());
        } catch (const std::exception& e) {
            Fail(std::current_exception(), e.what());
        }
        return std::move(result_);
    }

    // ---- SegmentQuestions -----------------------------------------------------

    bool ConfirmMount(const std::string&) override {
        const std::string path = setReader_->SegPath();
        const MountProblem problem = files::FileExists(path) ? MountProblem::WrongSegment : MountProblem::Missing;
        std::string folder = setReader_->SegDir();
        switch (observer_.SegmentNeeded(setReader_->SegNumber(), path, problem, folder)) {
            case MountAnswer::Retry:
                return true;
            case MountAnswer::OtherFolder:
                setReader_->SetSegDir(folder);
                return true;
            case MountAnswer::Cancel:
                break;
            case MountAnswer::GiveUp:
                throw ESegmentUnavailable(problem, setReader_->SegNumber(), path);
        }
        cancelled_ = true;
        return false;
    }

    bool AskFolder(const std::string&, const std::string&, std::string&) override { return false; }
    void ProcessMessages() override { observer_.ProcessMessages(); }

private:
    void Fail(std::exception_ptr failure, const std::string& text) {
        result_.Outcome = ExpansionOutcome::Failed;
        result_.Failure = std::move(failure);
        result_.Error = text;
    }

    // RunSet passes its TSegExpander here as well, so both routes share the same key, space check
    // and progress handling.
    void SetUpDecoder(TArchiver& decoder) {
        decoder_ = &decoder;
        decoder.SetKey(request_.Key);
        decoder.SetCheckSpaceBeforeExpand(request_.CheckSpace);
        if (request_.FreeSpace) decoder.SetFreeSpaceQuery(request_.FreeSpace);
        decoder.SetExceptionOnFileError(true);
        // The observer's refusal goes back through the reference as -1. cancelled_ is set too, so
        // that an Exception raised on the way out ends as Cancelled.
        decoder.SetOnShowProgress([this](int32_t& percent) {
            if (!observer_.Progress(currentMember_, percent)) {
                cancelled_ = true;
                percent = -1;
            }
        });
    }

    void RunArchive() {
        TArchiver archiver;
        SetUpDecoder(archiver);
        ArchiveContents contents;
        std::optional<std::vector<std::string>> only;
        if (!request_.Only.empty()) only = request_.Only;
        const int codePage = MediumCodePage(request_.ArchiveCodePage, medium_.pages);
        result_.TextCodePage = codePage;
        FileStream source(request_.ArchivePath, FileMode::OpenReadDenyWrite);
        if (request_.Action == ExpansionAction::Extract && !only) CheckMemberNames(source, codePage);
        ProcessArchive(source, "", only, contents, nullptr, codePage);
        if (only) {
            const CaseBlindNames held = MemberNames(contents);
            for (const auto& name : *only)
                if (!held.Contains(name)) MissingMember(name);
        }
        result_.Archives.push_back(std::move(contents));
    }

    void RunSet() {
        TSegExpander reader;
        setReader_ = &reader;
        SetUpDecoder(reader);
        reader.SetSegBaseName(request_.SetBaseName);
        reader.SetSegDir(request_.SetFolder);
        reader.SetSegPopUp(false);
        reader.SetQuestions(this);
        reader.SetMediumText(medium_);
        result_.Segments = 1;
        reader.SetOnSegBefore([this, &reader](TSegMode, const std::string&, uint16_t number) {
            if (!observer_.BeforeMount(number, reader.SegPath())) {
                cancelled_ = true;
                reader.Abort();
            }
        });
        reader.SetOnSegAfter([this](TSegMode, const std::string&, uint16_t) { ++result_.Segments; });
        reader.SetOnSegBeforeExpand([this](TSegArcList& list) {
            // Every archive's names have been converted by now.
            result_.TextCodePage = list.Count() > 0 ? list[0].TextCodePage : MediumCodePage(0, medium_.pages);
            for (int i = 0; i < list.Count(); ++i) {
                ArchiveContents c;
                c.Sequence = list[i].Sequence;
                c.Template = list[i].Template;
                c.Names = list[i].Files;
                result_.Archives.push_back(std::move(c));
            }
        });
        // Each archive comes to ReadArchive as a stream over the segments and
        // goes through this session's member loop as it is read.
        reader.SegReadList(reader.SegArcList(), *this);
        setReader_ = nullptr;
    }

    // ---- TSegArchiveReader ----------------------------------------------------

    void ReadArchive(TSegArc& arc, const TSegArcHeader& header, Stream& data) override {
        ArchiveContents* contents = nullptr;
        for (auto& c : result_.Archives)
            if (c.Sequence == arc.Sequence) contents = &c;
        if (!contents) return;
        contents->Size = header.ArcSize;
        ProcessArchive(data, arc.BaseDir, contents->Names, *contents, arc.Checks ? &*arc.Checks : nullptr,
                       arc.TextCodePage);
        const CaseBlindNames held = MemberNames(*contents);
        for (const auto& name : contents->Names)
            if (!name.empty() && !held.Contains(name)) MissingMember(name);
    }

    // Looked up once per name of a list: walking the members for each name
    // would grow with the square of the member count.
    static CaseBlindNames MemberNames(const ArchiveContents& contents) {
        CaseBlindNames names;
        for (const auto& m : contents.Members) names.Add(m.Name);
        return names;
    }

    void MissingMember(const std::string& name) {
        // Testing records the missing name and continues, extraction ends the run with an
        // exception, and listing ignores it.
        if (request_.Action == ExpansionAction::Test)
            result_.Problems.push_back({name, "named by the name list but not in the archive"});
        else if (request_.Action == ExpansionAction::Extract)
            throw EMemberMissing(name);
    }

    // An archive file's names, all converted before the first member is
    // written: one that cannot be fails the run with nothing written.
    void CheckMemberNames(Stream& archive, int codePage) {
        const int64_t start = archive.Position();
        if (archive.Size() - start >= kArchiveHeaderSize + kMemberHeaderSize) {
            std::string methodID, name;
            int32_t totalSize = 0;
            TMemberHeader header;
            decoder_->ReadArchiveHeader(archive, methodID, totalSize);
            while (decoder_->ReadMemberHeader(archive, header, name)) {
                MediumName(medium_, name, codePage);
                archive.Seek(header.CompressedSize, SeekOrigin::Current);
            }
        }
        archive.Seek(start, SeekOrigin::Begin);
    }

    // The one member loop, for an archive file and for each archive of a
    // set: one pass along the members, each listed as its header is read and
    // tested or extracted right there. selection: the names to extract
    // (case-blind); none means every member. Testing looks at every member
    // whatever the selection. recorded: a checked set's CRC-32s of the
    // archive; testing and extracting match every header against them before
    // it is used, and every member's coded data before the member counts as
    // good (or, skipped, once it is passed).
    void ProcessArchive(Stream& archive, const std::string& baseDir,
                        const std::optional<std::vector<std::string>>& selection, ArchiveContents& contents,
                        const ArchiveChecks* recorded, int codePage) {
        const bool listing = request_.Action == ExpansionAction::List;
        const ArchiveChecks* checks = listing ? nullptr : recorded;
        // Only an archive with checks is read through a CRC-32: any other
        // still seeks over what it skips.
        std::optional<Crc32Source> checked;
        if (checks) checked.emplace(archive);
        WatchedSource source(checked ? static_cast<Stream&>(*checked) : archive);
        crc_ = checked ? &*checked : nullptr;
        expectedData_.reset();
        // Too short to hold a member: nothing to list.
        if (listing && source.Size() - source.Position() < kArchiveHeaderSize + kMemberHeaderSize) return;
        const bool everyMember = request_.Action == ExpansionAction::Test || !selection;
        std::optional<CaseBlindNames> chosen;
        if (!everyMember) chosen.emplace(*selection);
        bool readable = true;
        auto selected = [&](const std::string& name) { return everyMember || (readable && chosen->Contains(name)); };

        std::string methodID;
        int32_t totalSize = 0;
        decoder_->ReadArchiveHeader(source, methodID, totalSize);
        if (checks && checked->Take() != checks->ArchiveHeader) RaiseDamaged("the archive header does not match its CRC-32");
        if (request_.Action == ExpansionAction::Extract)
            observer_.BeforeArchiveExtract(contents.Sequence, std::max<int64_t>(totalSize, 0));
        int64_t running = 0;
        TMemberHeader header;
        std::string stored, name;
        for (size_t index = 0;; ++index) {
            if (checks && index == checks->Members.size()) {
                if (source.Position() != source.Size()) RaiseDamaged("bytes follow the archive's last member");
                break;
            }
            if (!decoder_->ReadMemberHeader(source, header, stored)) {
                if (checks) RaiseDamaged("the archive ends before its member " + std::to_string(index + 1));
                break;
            }
            // A name the process code page cannot hold is never one of the
            // chosen (their names were converted already): it is passed over.
            readable = true;
            try {
                name = MediumName(medium_, stored, codePage);
            } catch (const EMediumText&) {
                if (request_.Action != ExpansionAction::Extract || everyMember) throw;
                name = stored;
                readable = false;
            }
            if (checks) {
                if (checked->Take() != checks->Members[index].Header)
                    RaiseDamaged("the header of member " + baseDir + name + " does not match its CRC-32");
                expectedData_ = checks->Members[index].Data;
            }
            const int64_t dataStart = source.Position();
            const int64_t dataEnd = dataStart + header.CompressedSize;
            contents.Members.push_back({name, ListingInfo(header, dataStart)});
            if (listing) {
                ++result_.Members;
            } else if (running < totalSize) {
                // Members are expanded while those before them add up to less
                // than the archive's total size.
                if (selected(name)) {
                    ExpansionMember member{contents.Sequence, baseDir + name, header};
                    if (request_.Action == ExpansionAction::Test)
                        TestMember(source, member, name, methodID);
                    else
                        ExtractMember(source, member, name, methodID);
                    observer_.ProcessMessages();
                }
                running += header.ExpandedSize;
            } else if (selected(name)) {
                // What lies behind is listed, never expanded.
                result_.NotExpanded.push_back(baseDir + name);
                if (request_.Action == ExpansionAction::Test)
                    result_.Problems.push_back({baseDir + name, "listed but never expanded (it lies behind the archive's total size)"});
                else
                    throw EMemberNotExpanded(baseDir + name);
            }
            source.SetPosition(dataEnd);
            CheckCodedData(source, dataEnd, baseDir + name);
        }
        crc_ = nullptr;
    }

    // The member's coded data, up to its end, against its CRC-32; once per
    // member, and nothing in an archive without checks.
    void CheckCodedData(WatchedSource& source, int64_t dataEnd, const std::string& member) {
        if (!expectedData_) return;
        const uint32_t expected = *expectedData_;
        expectedData_.reset();
        if (source.Position() < dataEnd) source.SetPosition(dataEnd);
        if (crc_->Take() != expected) RaiseDamaged("the data of member " + member + " does not match its CRC-32");
    }

    static TCompressedFileInfo ListingInfo(const TMemberHeader& h, int64_t dataStart) {
        TCompressedFileInfo info;
        info.FileDate = h.FileDate;
        info.Attributes = static_cast<uint16_t>(h.Attributes);
        info.ExpandedSize = h.ExpandedSize;
        info.CompressedSize = h.CompressedSize;
        info.Method = static_cast<TCompressionMethod>(h.Method);
        info.Checksum = h.Checksum;
        info.HeaderOffset = static_cast<int32_t>(dataStart - h.NameLength - kMemberHeaderSize);
        info.Locked = h.Lock > 0;
        return info;
    }

    void TestMember(WatchedSource& source, const ExpansionMember& member, const std::string& name,
                    const std::string& methodID) {
        currentMember_ = member.StoredPath;
        const TMemberHeader& h = member.Header;
        try {
            if (!TArchiver::IsSafeMemberName(name)) throw EUnsafeMemberName(name);
            NullStream sink;
            const int64_t dataEnd = source.Position() + h.CompressedSize;
            decoder_->ExpandMember(sink, source, h, methodID);
            if (h.Method != coCustom && sink.Written() != h.ExpandedSize)
                throw EMemberSizeMismatch(sink.Written(), h.ExpandedSize);
            if (source.Position() > dataEnd) throw ECodedDataTruncated();
            CheckCodedData(source, dataEnd, member.StoredPath);
            ++result_.Members;
            result_.Bytes += h.ExpandedSize;
            observer_.MemberDone(member, std::string());
        } catch (const Exception& e) {
            // A cancel, or a medium that fails, ends the test; a member that
            // fails is one problem among the members.
            if (cancelled_ || source.Failed()) throw;
            result_.Problems.push_back({member.StoredPath, e.Message()});
        }
    }

    std::string OutputPathFor(const ExpansionMember& member) const {
        // Absolute placement applies only to stored paths with a root of their own; relative ones
        // still go below TargetRoot. Otherwise the stored root is cut off, so "C:\A\b.txt" is
        // placed as "A\b.txt" below the target.
        if (request_.RootedNames == RootedNamePlacement::Absolute && HasOwnRoot(member.StoredPath))
            return member.StoredPath;
        const std::string path = PlaceBelowRoot(request_.TargetRoot, member.StoredPath);
        if (path.empty()) throw EUnsafeMemberName(member.StoredPath);
        return path;
    }

    // No component from below the root to the file itself may be a link.
    void CheckNoLinks(const std::string& output) const {
        const std::string root = StripTrailingSeparators(request_.TargetRoot);
        size_t at = root.size();
        while (at < output.size()) {
            while (at < output.size() && IsPathSeparator(output[at])) ++at;
            size_t end = at;
            while (end < output.size() && !IsPathSeparator(output[end])) ++end;
            if (end == at) break;
            const std::string prefix = output.substr(0, end);
            if (files::IsLink(prefix)) throw ELinkInTarget(prefix);
            at = end;
        }
    }

    void ExtractMember(WatchedSource& source, const ExpansionMember& member, const std::string& name,
                       const std::string& methodID) {
        const TMemberHeader& h = member.Header;
        if (!TArchiver::IsSafeMemberName(name)) throw EUnsafeMemberName(name);
        decoder_->CheckMemberMethod(h);
        std::string output = OutputPathFor(member);
        if (observer_.BeforeMember(member, output) == MemberChoice::Skip) return;
        const bool absolute = request_.RootedNames == RootedNamePlacement::Absolute && HasOwnRoot(member.StoredPath);
        if (!absolute) {
            if (!LiesBelowRoot(request_.TargetRoot, output)) throw EUnsafeMemberName(output);
            CheckNoLinks(output);
        }
        if (!decoder_->HasSpaceFor(output, h.ExpandedSize)) throw EInsufficientDiskSpace(output);
        decoder_->MakeDirectoryPath(FolderOf(output));

        currentMember_ = output;
        auto file = std::make_unique<FileStream>(output, FileMode::Create);
        try {
            CountingStream counted(*file);
            const int64_t dataEnd = source.Position() + h.CompressedSize;
            decoder_->ExpandMember(counted, source, h, methodID);
            if (h.Method != coCustom && counted.Written() != h.ExpandedSize)
                throw EMemberSizeMismatch(counted.Written(), h.ExpandedSize);
            if (source.Position() > dataEnd) throw ECodedDataTruncated();
            CheckCodedData(source, dataEnd, member.StoredPath);
            file->SetDosDateTime(h.FileDate);
            file->Close();
        } catch (Exception& e) {
            file.reset();
            files::RemoveFile(output);
            // An error of the medium keeps its own path; one of the member's
            // output is about that file.
            if (!source.Failed()) e.SetContext(e.Path().empty() ? output : std::string(), std::string());
            throw;
        } catch (...) {
            file.reset();
            files::RemoveFile(output);
            throw;
        }
        file.reset();
        // A file just created holds the archive bit alone already.
        const uint16_t attributes = static_cast<uint16_t>(h.Attributes);
        if (attributes != faArchive) files::SetAttributes(output, attributes);
        ++result_.Members;
        result_.Bytes += h.ExpandedSize;
        result_.Written.push_back(output);
        observer_.MemberDone(member, output);
    }

    const ExpansionRequest& request_;
    ExpansionObserver& observer_;
    ExpansionResult result_;
    const MediumTextPages medium_;
    TArchiver* decoder_ = nullptr;
    TSegExpander* setReader_ = nullptr;
    // The archive being read with checks: its CRC-32 of the bytes read and
    // the CRC-32 the current member's coded data must have.
    Crc32Source* crc_ = nullptr;
    std::optional<uint32_t> expectedData_;
    // The name given to the observer with decoder progress: the stored path when testing, the
    // output path when extracting.
    std::string currentMember_;
    bool cancelled_ = false;
};

}  // namespace

ExpansionResult RunExpansion(const ExpansionRequest& request, ExpansionObserver& observer) {
    return Session(request, observer).Run();
}

}  // namespace pellmark
