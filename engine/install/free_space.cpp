/*
 * Turns a destination folder and a payload size into a refusal text, or into nothing when the run
 * may go on. NotEnoughSpaceMessage climbs from the folder to a place that exists, asks the machine
 * for the space free there and compares; the other functions find the root and word the sizes. The
 * machine is only queried here.
 */
#include "engine/install/free_space.h"

#include <vector>

#include "engine/core/paths.h"

namespace pellmark::install {

namespace {

constexpr uint64_t kMegabyte = 1024 * 1024;

// The folder itself or its nearest parent that exists, "" when none does.
std::string NearestExistingFolder(const std::string& folder, const InstallMachine& machine) {
    const std::vector<std::string> folders = FoldersBelowRoot(folder);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (machine.FolderExists(*it)) return *it;
    // The root gets a check of its own, so "D:\New\App" on a drive without either folder still
    // finds "D:\".
    const std::string root = DriveRootOf(folder);
    return !root.empty() && machine.FolderExists(root) ? root : std::string();
}

}  // namespace

std::string DriveRootOf(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
    if (path.rfind("\\\\", 0) != 0) return "";
    // "\\srv\share\...": the server and the share name.
    const size_t server = path.find('\\', 2);
    // A server alone is no root: "\\srv" gives "", while "\\srv\share\app" gives "\\srv\share\".
    if (server == std::string::npos || server == 2) return "";
    const size_t share = path.find('\\', server + 1);
    if (share == server + 1) return "";
    return path.substr(0, share == std::string::npos ? path.size() : share) + "\\";
}

std::string MegabytesText(uint64_t bytes, bool roundUp) {
    // Tenths of a megabyte, without overflow for any 64-bit size.
    const uint64_t whole = bytes / kMegabyte, rest = bytes % kMegabyte;
    // Multiplying only the rest, which is below 1,048,576, keeps the product small. 1,100,000
    // bytes leave a rest of 51,424 and 10 tenths: "1.0" rounded down, "1.1" rounded up.
    uint64_t tenths = whole * 10 + rest * 10 / kMegabyte;
    if (roundUp && rest * 10 % kMegabyte != 0) ++tenths;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string NotEnoughSpaceText(const std::string& driveRoot, const std::string& purpose, uint64_t neededBytes,
                               uint64_t freeBytes) {
    return "There is not enough free space on " + driveRoot + " to " + purpose + ": " +
           MegabytesText(neededBytes, true) + " MB are needed, " + MegabytesText(freeBytes, false) + " MB are free.";
}

std::optional<std::string> NotEnoughSpaceMessage(const std::string& folder, const std::string& title,
                                                 uint64_t neededBytes, const InstallMachine& machine) {
    if (neededBytes == 0) return std::nullopt;
    const std::string existing = NearestExistingFolder(folder, machine);
    if (existing.empty()) return std::nullopt;  // a missing drive: the folder check says so
    const std::optional<uint64_t> free = machine.FreeSpace(existing);
    // Exactly enough counts as room, and an unknown amount does not stop the run.
    if (!free || *free >= neededBytes) return std::nullopt;
    return NotEnoughSpaceText(DriveRootOf(existing), "install " + title, neededBytes, *free);
}

}  // namespace pellmark::install
