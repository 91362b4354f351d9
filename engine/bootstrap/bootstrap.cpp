#include "engine/bootstrap/bootstrap.h"

#include <algorithm>
#include <iterator>

#include "engine/core/medium_names.h"
#include "engine/core/paths.h"
#include "engine/bootstrap/file_copy.h"
#include "engine/bootstrap/run_folders.h"
#include "engine/expand/expansion.h"
#include "engine/fs/files.h"
#include "engine/install/free_space.h"
#include "engine/segment/seg_error.h"
#include "engine/segment/seg_questions.h"
#include "engine/setup/medium_texts.h"

namespace pellmark {

namespace {

// At most this many floppy prompts before each mount attempt; the reader's
// own box takes over after them.
constexpr int kFloppyPrompts = 2;

// What a drive without room is refused for.
constexpr const char* kExpandPurpose = "expand the setup files";

// The expansion session's observer for the box: floppy prompts and the
// copies of the setup files before a mount, the reader's box for a missing
// or wrong segment, a progress step per member.
class BootstrapObserver : public ExpansionObserver {
public:
    // Only references are kept, so the request and the box must outlive the observer; in Expand
    // both belong to the caller.
    BootstrapObserver(const BootstrapRequest& request, BootstrapUi& ui) : request_(request), ui_(ui) {}

    bool BeforeMount(uint16_t number, const std::string&) override {
        ui_.ProcessMessages();
        const std::string expected = FloppyPromptPath(request_.SourceDir, request_.BaseName, number);
        // The file is looked for again after each prompt, so a disk that is already in place
        // causes no prompt and the right one ends them early.
        for (int shown = 0; shown < kFloppyPrompts && !files::FileExists(expected); ++shown)
            ui_.ShowMessage(InsertDiskMessage(number));
        // Comes after the prompts because the configuration files are read from the same source
        // folder as the first segment.
        if (number == 1) CopySetupFiles();
        ui_.ProcessMessages();
        // The mount goes ahead even if the segment is still absent; the session can then report it
        // through SegmentNeeded, where the person may cancel.
        return true;
    }

    MountAnswer SegmentNeeded(uint16_t, const std::string& path, MountProblem problem, std::string&) override {
        const std::string message =
            problem == MountProblem::Missing ? MissingSegmentMessage(FileNameOf(path)) : WrongSegmentMessage();
        switch (ui_.ConfirmMount(message)) {
            case MountReply::Ok: return MountAnswer::Retry;
            case MountReply::Cancel: return MountAnswer::Cancel;
            case MountReply::GiveUp: break;
        }
        return MountAnswer::GiveUp;
    }

    // The work folder's drive must hold the whole archive before its first
    // member is written; a drive whose free space cannot be told is not
    // refused (a full disk then still fails the member being written).
    void BeforeArchiveExtract(int, int64_t expandedBytes) override {
        const double free = files::FreeSpace(request_.WorkDir);
        if (free < 0 || free >= static_cast<double>(expandedBytes)) return;
        const std::string root = install::DriveRootOf(request_.WorkDir);
        throw Exception(install::NotEnoughSpaceText(root.empty() ? request_.WorkDir : root, kExpandPurpose,
                                                    static_cast<uint64_t>(expandedBytes),
                                                    static_cast<uint64_t>(free)));
    }

    MemberChoice BeforeMember(const ExpansionMember&, std::string&) override {
        // The step is counted as the member comes up, before it is written.
        Advance();
        ui_.ProcessMessages();
        return MemberChoice::Write;
    }

    void MemberDone(const ExpansionMember&, const std::string& outputPath) override {
        if (!outputPath.empty()) ui_.MemberWritten(outputPath);
    }

    void ProcessMessages() override { ui_.ProcessMessages(); }

private:
    // Done again on every attempt to mount the first segment.
    void CopySetupFiles() {
        max_ = request_.InstallFileCount + 2;
        position_ = 0;
        ShowProgress();
        ui_.ProcessMessages();
        // setup.exe comes from wherever it runs, its two files from the medium.
        const std::string sources[] = {request_.ProgramPath, InFolder(request_.SourceDir, medium::kInstallConfig),
                                       InFolder(request_.SourceDir, medium::kFileList)};
        static_assert(std::size(medium::kOwnFiles) == std::size(sources));
        for (size_t i = 0; i < std::size(sources); ++i) {
            CopyWholeFile(sources[i], InFolder(request_.WorkDir, medium::kOwnFiles[i]));
            Advance();
            ui_.ProcessMessages();
        }
    }

    void Advance() {
        ++position_;
        ShowProgress();
    }

    // The count may run past the range, since the number of members is not known here. With no
    // install files the range is 2, and the three copies show 1, 2 and 2.
    void ShowProgress() { ui_.SetProgress(std::min(position_, max_), max_); }

    const BootstrapRequest& request_;
    BootstrapUi& ui_;
    int position_ = 0;
    int max_ = 2;
};

ExpansionRequest SessionRequest(const BootstrapRequest& request) {
    ExpansionRequest r;
    r.Action = ExpansionAction::Extract;
    r.Source = ExpansionSource::SegmentSet;
    r.SetFolder = request.SourceDir;
    r.SetBaseName = request.BaseName;
    r.TargetRoot = request.WorkDir;
    r.Key = 0;
    r.CheckSpace = false;
    r.CodePages = request.CodePages;
    r.Converter = request.Converter;
    return r;
}

// The work folder's copies of install.cfg and finstall.cfg in the process
// code page, so that every reader after the expansion (the profile reads,
// the installed copies, the uninstaller) sees the text as it was written.
void ConvertSetupFiles(const BootstrapRequest& request, int mediumCodePage) {
    const text::CodePageConverter& converter = request.Converter ? *request.Converter : text::PlatformCodePages();
    for (const char* name : {medium::kInstallConfig, medium::kFileList}) {
        const std::string path = InFolder(request.WorkDir, name);
        if (!files::FileExists(path)) continue;
        const std::string bytes = files::ReadWholeFile(path);
        const std::string converted =
            setup::ConfigTextIn(converter, bytes, mediumCodePage, request.CodePages.process, name);
        if (converted == bytes) continue;
        files::WriteOrRemove(path, [&converted](FileStream& out) {
            out.WriteBuffer(converted.data(), static_cast<int32_t>(converted.size()));
        });
    }
}

void Expand(const BootstrapRequest& request, BootstrapUi& ui, BootstrapResult& result) {
    CreateFolderPath(request.WorkDir);
    BootstrapObserver observer(request, ui);
    ExpansionResult expansion = RunExpansion(SessionRequest(request), observer);
    result.Members = expansion.Members;
    result.Bytes = expansion.Bytes;
    result.Written = std::move(expansion.Written);
    result.TextCodePage = expansion.TextCodePage;
    switch (expansion.Outcome) {
        case ExpansionOutcome::Done:
            ConvertSetupFiles(request, expansion.TextCodePage);
            if (request.AfterExpansion) request.AfterExpansion(result);
            return;
        case ExpansionOutcome::Cancelled:
            result.ExpandFailed = true;
            result.Cancelled = true;
            result.Error = segmsg::kAborted;
            return;
        case ExpansionOutcome::Failed:
            result.ExpandFailed = true;
            result.Error = expansion.Error;
            return;
    }
}

}  // namespace

std::string InsertDiskMessage(uint32_t number) {
    return "Please Insert Disk #" + std::to_string(number) + " into Floppy Drive.";
}

BootstrapResult RunBootstrapExpansion(const BootstrapRequest& request, BootstrapUi& ui) {
    // Lives outside the try block and is filled by reference, so whatever Expand stored before
    // throwing is still returned.
    BootstrapResult result;
    ui.ProcessMessages();
    try {
        Expand(request, ui, result);
    } catch (const Exception& e) {
        result.ExpandFailed = true;
        // This handler comes first because FullText carries path and cause, which what() in the
        // general handler below may not.
        result.Error = e.FullText();
    } catch (const std::exception& e) {
        result.ExpandFailed = true;
        result.Error = e.what();
    } catch (...) {
        result.ExpandFailed = true;
        result.Error = "Unknown error";
    }
    // Placed after the handlers so that cancel, reported failure and exception share this one
    // message; the detail stays in Error.
    if (result.ExpandFailed) ui.ShowMessage(kExpandFailedMessage);
    return result;
}

}  // namespace pellmark
