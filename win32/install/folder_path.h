// Creating a folder with all its missing parents, knowing which ones were
// made: the install run logs exactly those, and only those are removed later.
#pragma once

#include <string>
#include <vector>

namespace pellmark::win32 {

// Creates folder (with or without its trailing "\") and every missing
// folder above it below the root (a drive or share root is never created).
// Returns the folders it created, outermost first, each ending with "\".
// Throws pellmark::Exception naming the first folder that cannot be made
// (a file of that name in the way included); folders made by the failed call
// are removed again.
std::vector<std::string> CreateFolders(const std::string& folder);

}  // namespace pellmark::win32
