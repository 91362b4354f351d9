// One expansion session: a request in, progress and questions out through one
// observer, one typed result back. It lists, tests or extracts one archive
// file or one segmented set, with the one member loop every client shares
// (the tools, the setup program's expansion box, tests). It composes
// TArchiver and TSegExpander as they are: their events are set once before
// the run and stay. A set's archives are read straight from the segments,
// each in one pass: nothing is written but the members themselves.
//
// What extraction guarantees:
//  - every member lands below TargetRoot: a stored path with a drive
//    ("C:\App\a.txt"), a leading "\" or a share ("\\server\share\App\a.txt")
//    is placed below the root by its path below that drive or share;
//  - the final path (after the observer's BeforeMember) is checked again, and
//    nothing is written through a symbolic link or junction below the root;
//  - a member is refused before its file is created when its method is
//    unknown; a member that fails, or that the observer cancels, leaves no
//    file behind;
//  - the written size is the member's expanded size, or the member fails;
//  - a listed member that the archive's total size leaves out is reported;
//  - every name (a set's templates and name lists, the members' names) is
//    converted from the medium's code page into the process code page before
//    any check or path is made of it; a name that cannot be converted fails
//    the run (EMediumText) before the first member file is written.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/archive/archiver.h"
#include "engine/core/code_pages.h"
#include "engine/core/medium_names.h"

namespace pellmark {

// ---- Errors of the session ---------------------------------------------------

// A folder or file on the way to a member's output is a symbolic link or
// junction: writing there could land anywhere.
class ELinkInTarget : public Exception {
public:
    explicit ELinkInTarget(const std::string& path) : Exception("Refusing to write through a link: " + path) {}
};

class EMemberSizeMismatch : public Exception {
public:
    EMemberSizeMismatch(int64_t written, int32_t expected)
        : Exception("Member expanded to " + std::to_string(written) + " bytes, not " + std::to_string(expected)) {}
};

class EMemberNotExpanded : public Exception {
public:
    explicit EMemberNotExpanded(const std::string& name)
        : Exception("Member listed but never expanded (it lies behind the archive's total size): " + name) {}
};

class EMemberMissing : public Exception {
public:
    explicit EMemberMissing(const std::string& name) : Exception("Member not in the archive: " + name) {}
};

enum class MountProblem : uint8_t { Missing, WrongSegment };

// A segment that nobody could put in place (no one was asked): the file is
// not there, or it carries another segment number.
class ESegmentUnavailable : public Exception {
public:
    ESegmentUnavailable(MountProblem problem, uint16_t number, const std::string& path)
        : Exception(problem == MountProblem::Missing
                        ? "Segment " + std::to_string(number) + " is missing"
                        : "Another segment is in place of segment " + std::to_string(number)) {
        SetContext(path, "");
    }
};

enum class ExpansionAction : uint8_t {
    List,     // read the members' headers only
    Test,     // decode and verify every member; write nothing
    Extract,  // write the members below TargetRoot
};

enum class ExpansionSource : uint8_t {
    Archive,     // ArchivePath: one archive file
    SegmentSet,  // SetFolder + SetBaseName: <base>.001, <base>.002 ...
};

// Where a stored path that names its own root lands.
enum class RootedNamePlacement : uint8_t {
    BelowTarget,  // below TargetRoot, by its path below the drive or share
    Absolute,     // at that path itself: an explicit opt-in nothing ships with
};

struct ExpansionRequest {
    ExpansionAction Action = ExpansionAction::Extract;
    ExpansionSource Source = ExpansionSource::Archive;
    std::string ArchivePath;
    std::string SetFolder;
    std::string SetBaseName = medium::kSegmentBaseName;
    std::string TargetRoot;
    int32_t Key = 0;
    bool CheckSpace = false;
    // Where the space check asks for free bytes; unset asks the file system
    // (tests and fuzzers give a small fake drive).
    TArchiver::FreeSpaceQuery FreeSpace;
    RootedNamePlacement RootedNames = RootedNamePlacement::BelowTarget;
    // Archives: the stored names to extract or test (case-blind); empty
    // means every member.
    std::vector<std::string> Only;
    // The process's code pages, into which the medium's names are converted
    // with Converter (the platform's when unset). A set says its code page in
    // its mark; ArchiveCodePage stands for the mark of an archive file (0:
    // the system's legacy code page).
    text::ProcessCodePages CodePages;
    const text::CodePageConverter* Converter = nullptr;
    int ArchiveCodePage = 0;
};

// A member as the loop meets it.
struct ExpansionMember {
    int Archive = 0;          // sequence number within a set; 0 for an archive file
    std::string StoredPath;   // sets: the template's folder + name; archives: the name
    TMemberHeader Header;
};

// Retry and OtherFolder look again; Cancel is a person's cancel (the run
// ends Cancelled); GiveUp says nobody can put the segment in place (the run
// fails with ESegmentUnavailable).
enum class MountAnswer : uint8_t { Retry, OtherFolder, Cancel, GiveUp };
enum class MemberChoice : uint8_t { Write, Skip };

class ExpansionObserver {
public:
    virtual ~ExpansionObserver() = default;

    // How far the member being tested or written is: Member is its output
    // path (its stored path when tested), Percent its share done. False
    // cancels the run.
    virtual bool Progress(const std::string& member, int32_t percent) { return true; }

    // Before every attempt to mount segment number (its expected path). False
    // cancels; an exception thrown here fails the run with that error.
    virtual bool BeforeMount(uint16_t number, const std::string& path) { return true; }

    // Segment number is not at path (missing, or another segment is there).
    // folder holds the folder looked in; OtherFolder looks in the folder it
    // then holds. Unless told otherwise nobody is there to answer.
    virtual MountAnswer SegmentNeeded(uint16_t number, const std::string& path, MountProblem problem,
                                      std::string& folder) {
        return MountAnswer::GiveUp;
    }

    // An archive's members are about to be extracted: its header says they
    // expand to expandedBytes in all (a negative total counts as 0). Nothing
    // of the archive is written yet; an exception thrown here fails the run
    // with that error.
    virtual void BeforeArchiveExtract(int sequence, int64_t expandedBytes) {}

    // A member about to be extracted to outputPath; the observer may change
    // the path (it is checked afterwards) or skip the member.
    virtual MemberChoice BeforeMember(const ExpansionMember& member, std::string& outputPath) {
        return MemberChoice::Write;
    }

    // A member was extracted to outputPath, or verified (outputPath "").
    virtual void MemberDone(const ExpansionMember& member, const std::string& outputPath) {}

    // Let a window process its pending messages (after every piece read).
    virtual void ProcessMessages() {}
};

enum class ExpansionOutcome : uint8_t { Done, Cancelled, Failed };

// What one archive holds.
struct ArchiveContents {
    int Sequence = 0;
    std::string Template;            // sets: the archive's template path
    int32_t Size = 0;                // sets: the archive's size in the set
    std::vector<std::string> Names;  // sets: the name list
    TArchiveList Members;
};

struct MemberProblem {
    std::string Member;
    std::string Text;
};

struct ExpansionResult {
    ExpansionOutcome Outcome = ExpansionOutcome::Done;
    int64_t Members = 0;  // listed, verified or extracted
    int64_t Bytes = 0;    // expanded bytes verified or written
    int Segments = 0;     // sets: segments read
    // The code page the medium's names and texts are in (its mark's, or the
    // system's legacy one); 0 when the run failed before it was known.
    int TextCodePage = 0;
    std::vector<std::string> Written;  // output paths, in order
    std::vector<ArchiveContents> Archives;
    // Members that are listed (and named) but lie behind the point where the
    // members read add up to the archive's total size: readers never expand
    // them. Their presence fails a test or an extraction.
    std::vector<std::string> NotExpanded;
    // Test: every member that failed, in order; extraction stops at the first.
    std::vector<MemberProblem> Problems;
    // Failed: the error in full (message, path, cause) and the error itself.
    std::string Error;
    std::exception_ptr Failure;
};

ExpansionResult RunExpansion(const ExpansionRequest& request, ExpansionObserver& observer);

// The path a stored path takes below root ("" when it would leave root).
// Drive ("C:"), share ("\\server\share") and leading separators are dropped;
// the rest must stay inside (no "..", ":" or device names).
std::string PlaceBelowRoot(const std::string& root, const std::string& storedPath);

// True when path lies below root: root, a separator, then a contained rest.
bool LiesBelowRoot(const std::string& root, const std::string& path);

}  // namespace pellmark
