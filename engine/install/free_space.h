// Whether the destination drive has room for the payload, asked before
// anything is created or written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/install/install_machine.h"

namespace pellmark::install {

// The drive or share root a full path lies on: "C:\", "\\srv\share\"; ""
// when the path has none.
std::string DriveRootOf(const std::string& path);

// A size in megabytes (1,048,576 bytes) with one decimal, rounded up or down.
std::string MegabytesText(uint64_t bytes, bool roundUp);

// "There is not enough free space on C:\ to <purpose>: 2.5 MB are needed,
// 0.2 MB are free." Needed is rounded up and free down, so the two never
// read the same.
std::string NotEnoughSpaceText(const std::string& driveRoot, const std::string& purpose, uint64_t neededBytes,
                               uint64_t freeBytes);

// The message for a drive without room for neededBytes, nullopt when there
// is room or the free space cannot be told. The space is asked of the
// folder's nearest existing parent (the folder itself when it exists).
std::optional<std::string> NotEnoughSpaceMessage(const std::string& folder, const std::string& title,
                                                 uint64_t neededBytes, const InstallMachine& machine);

}  // namespace pellmark::install
