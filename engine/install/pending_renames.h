// Windows' list of moves to make when it next starts (the multi-string value
// PendingFileRenameOperations of the Session Manager's key): pairs of a file
// ("\??\C:\...") and where it goes ("!\??\C:\..." replacing what is there,
// "" deleting the file). The end of the list is an empty first string.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pellmark::install {

struct PendingRenamesLeft {
    std::vector<std::string> strings;  // the pairs kept, in order, without the list's end
    size_t removed = 0;                // pairs that moved the file
};

// `strings`: the value's strings as its NULs cut them, empty ones kept (a
// deletion's target, the list's end). The pairs that move `file` (a DOS
// path, compared without regard to ASCII case) are taken out; a pair left
// without its second string counts as a deletion.
PendingRenamesLeft WithoutMovesOf(const std::vector<std::string>& strings, const std::string& file);

}  // namespace pellmark::install
