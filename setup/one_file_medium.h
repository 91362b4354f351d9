// A setup.exe that carries its medium in its own file (a one-file setup).
// Before anything is written the whole file is checked; a sound medium is
// then written into a folder inside the run's work folder, with the program
// alone beside it, and the run goes on exactly as from a folder medium.
#pragma once

#include <memory>

#include "engine/onefile/one_file_reader.h"
#include "setup/run_state.h"

namespace pellmark::setupexe {

class OwnMedium {
public:
    // quiet: a silent run, where a failure shows nothing (it only fails).
    explicit OwnMedium(bool quiet = false) : quiet_(quiet) {}

    // Looks at the running program: a plain program carries nothing; one
    // that carries a medium is checked whole and kept open. False for a
    // damaged or unreadable one: the person has then seen "Error Expanding
    // Files!!" and nothing has been written.
    bool Open();
    bool Present() const { return medium_ != nullptr; }

    // Writes the medium and the program alone into the medium folder inside
    // folders.workDir and makes them the run's source folder and program.
    // False after a failure, with "Error Expanding Files!!" shown; what was
    // written lies in the work folder, for RemoveWorkFolder.
    bool UnpackInto(RunFolders& folders);

private:
    void ShowExpandFailed() const;

    bool quiet_;
    std::unique_ptr<OneFileMedium> medium_;
};

}  // namespace pellmark::setupexe
