#include "setup/one_file_medium.h"

#include <windows.h>

#include "engine/bootstrap/bootstrap.h"
#include "engine/bootstrap/run_folders.h"
#include "engine/core/exception.h"
#include "engine/core/medium_names.h"
#include "engine/core/paths.h"
#include "win32/os/private_folder.h"
#include "win32/os/routines.h"
#include "win32/os/system_error.h"
#include "win32/ui/dialogs.h"

namespace pellmark::setupexe {
namespace {

// Below the work folder, beside the segment reader's own folder; the
// payload's root files cannot land in it.
constexpr char kMediumFolderName[] = "p2000_medium\\";

}  // namespace

void OwnMedium::Failed(const std::exception& error, const std::string& doing) const {
    const auto* detailed = dynamic_cast<const Exception*>(&error);
    log_.Write("Error: " + doing + ": " + (detailed ? detailed->FullText() : std::string(error.what())));
    if (!quiet_) ui::ShowMessage(kExpandFailedMessage);
}

bool OwnMedium::Open() {
    try {
        medium_ = OpenCarriedMedium(win32::RunningProgramPath());
        return true;
    } catch (const std::exception& error) {
        Failed(error, "the setup program's own medium is damaged");
        return false;
    }
}

bool OwnMedium::UnpackInto(RunFolders& folders) {
    try {
        const std::string folder = InFolder(folders.workDir, kMediumFolderName);
        // Private as the work folder is, and fresh: a folder someone made
        // there first is never written into.
        if (!win32::CreatePrivateFolder(StripTrailingBackslash(folder))) {
            const DWORD error = GetLastError();
            throw WithContext(Exception("Cannot create the medium folder"), folder, win32::SystemErrorText(error));
        }
        medium_->ExtractTo(folder);
        const std::string program = InFolder(folder, medium::kSetupProgram);
        medium_->WriteProgram(program);
        folders.sourceDir = folder;
        folders.programPath = program;
        medium_.reset();
        return true;
    } catch (const std::exception& error) {
        Failed(error, "the setup program's own medium could not be written into the work folder");
        return false;
    }
}

}  // namespace pellmark::setupexe
