// Copies of what an installation replaces, kept in a folder of their own
// (the run's folder beside its journal, or else one in the work folder)
// until the run is over or undone, so an undone run can put the old bytes
// back. Nothing here is ever logged for the uninstaller.
#pragma once

#include <string>

#include "engine/install/install_machine.h"

namespace pellmark::install {

inline constexpr const char* kBackupFolderName = "pellmark-backups\\";

class BackupStore {
public:
    // folder ends with "\"; "" keeps nothing.
    BackupStore(std::string folder, InstallMachine& machine);

    // Copies the file into the store under a name not yet taken there and
    // returns the copy's path. Throws pellmark::Exception (the machine's
    // error) when the copy cannot be made; nothing is then kept.
    std::string Keep(const std::string& path);

private:
    std::string folder_;
    InstallMachine& machine_;
    unsigned next_ = 1;
};

}  // namespace pellmark::install
