// A setup.exe that carries its medium in its own file (a one-file setup).
// Before anything is written the whole file is checked; a sound medium is
// then written into a folder inside the run's work folder, with the program
// alone beside it, and the run goes on exactly as from a folder medium.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "engine/install/action_log.h"
#include "engine/onefile/one_file_reader.h"
#include "setup/run_state.h"

namespace pellmark::setupexe {

class OwnMedium {
public:
    // Failures go to log with their reason; quiet: a silent run, where a
    // failure shows nothing on the screen (it only fails).
    OwnMedium(install::ActionLog& log, bool quiet) : log_(log), quiet_(quiet) {}

    // Looks at the running program: a plain program carries nothing; one
    // that carries a medium is checked whole and kept open. False for a
    // damaged or unreadable one (one cut short by a broken download among
    // them, which never falls back to a medium in the current folder): the
    // person has then seen "Error Expanding Files!!" and nothing has been
    // written.
    bool Open();
    bool Present() const { return medium_ != nullptr; }

    // Writes the medium and the program alone into the medium folder inside
    // folders.workDir and makes them the run's source folder and program.
    // False after a failure, with "Error Expanding Files!!" shown; what was
    // written lies in the work folder, for RemoveWorkFolder.
    bool UnpackInto(RunFolders& folders);

private:
    void Failed(const std::exception& error, const std::string& doing) const;

    install::ActionLog& log_;
    bool quiet_;
    std::unique_ptr<OneFileMedium> medium_;
};

}  // namespace pellmark::setupexe
