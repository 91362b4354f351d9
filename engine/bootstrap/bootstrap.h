// The bootstrap expansion: what the setup program's expansion box does with
// the medium before the wizard starts. It copies the running program,
// install.cfg and finstall.cfg into the work folder, expands the segmented
// payload below the work folder, prompts for each further floppy disk and
// reports one outcome. The box is a thin window around this: it implements
// BootstrapUi, tests script it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/code_pages.h"
#include "engine/core/medium_names.h"

namespace pellmark {

inline constexpr const char* kExpandFailedMessage = "Error Expanding Files!!";

// "Please Insert Disk #2 into Floppy Drive."
std::string InsertDiskMessage(uint32_t number);

struct BootstrapResult;

struct BootstrapRequest {
    std::string SourceDir;   // the medium's folder: segments, install.cfg, finstall.cfg
    std::string WorkDir;     // the run's fresh work folder; the payload lands below it
    std::string ProgramPath; // the running program, copied to WorkDir\setup.exe
    std::string BaseName = medium::kSegmentBaseName;
    // Entries of the setup file list when the bar is set up (none yet in a
    // setup run: the list is read after the expansion). The bar's range is
    // that plus two; the three copies and each member advance it one step.
    int InstallFileCount = 0;
    // Runs after a successful expansion, given what it wrote (the box reads
    // the configuration from WorkDir here and refuses a medium that gives
    // nothing to install); an exception from it fails the run like any other.
    std::function<void(const BootstrapResult& expanded)> AfterExpansion;
    // The process's code pages and the converter (the platform's when
    // unset): the set's names, install.cfg and finstall.cfg are brought into
    // the process code page; the work folder's copies of the two files are
    // rewritten in it before AfterExpansion runs.
    text::ProcessCodePages CodePages;
    const text::CodePageConverter* Converter = nullptr;
};

// Ok: look again; Cancel: the person cancelled; GiveUp: nobody is there to
// put the disk in (a silent run), so the expansion fails naming the segment.
enum class MountReply : uint8_t { Ok, Cancel, GiveUp };

class BootstrapUi {
public:
    virtual ~BootstrapUi() = default;
    // A plain message box with OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // The segment reader's error box with OK (look again) and Cancel; or
    // GiveUp where no box can be shown.
    virtual MountReply ConfirmMount(const std::string& message) = 0;
    // The box's progress bar; position never exceeds max.
    virtual void SetProgress(int position, int max) = 0;
    // Let the window process its pending messages.
    virtual void ProcessMessages() = 0;
    // A member of the payload is written whole below the work folder.
    virtual void MemberWritten(const std::string& path) {}
};

struct BootstrapResult {
    // True after any failure or cancel; the person has then seen
    // "Error Expanding Files!!" once.
    bool ExpandFailed = false;
    bool Cancelled = false;  // the failure was the person's Cancel
    // The error in full (message, path, cause), for a log; never shown.
    std::string Error;
    int64_t Members = 0;               // payload members written
    int64_t Bytes = 0;                 // their expanded bytes
    std::vector<std::string> Written;  // their paths, in order
    int TextCodePage = 0;              // of the medium's names and texts (its mark's, or the system's)
};

BootstrapResult RunBootstrapExpansion(const BootstrapRequest& request, BootstrapUi& ui);

}  // namespace pellmark
