#include "engine/install/backup_store.h"

#include "engine/core/exception.h"

namespace pellmark::install {

BackupStore::BackupStore(std::string folder, InstallMachine& machine) : folder_(std::move(folder)), machine_(machine) {}

std::string BackupStore::Keep(const std::string& path) {
    if (folder_.empty()) throw Exception("There is no folder to keep a copy of " + path + " in");
    machine_.CreateFolderPath(folder_);
    // Plain numbers: short whatever the file's name, and a store that an
    // earlier step of the same run filled is continued, never overwritten.
    std::string copy;
    do copy = folder_ + std::to_string(next_++);
    while (machine_.FileExists(copy) || machine_.FolderExists(copy));
    machine_.CopyFileOver(path, copy);
    // On the disk before the journal names it.
    machine_.FlushFile(copy);
    return copy;
}

}  // namespace pellmark::install
