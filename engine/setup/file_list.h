// The payload file list (finstall.cfg): one line per payload file, TAB-ended
// fields first, then comma-ended ones, then the file's recorded source path.
// Each line gives where the file is installed and where its expanded copy
// lies in the work folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/destinations.h"

namespace pellmark::setup {

struct FileEntry {
    std::string target;  // destination path; ends with "\" for a folder to create
    std::string source;  // the expanded copy inside the work folder
};

// The lines of a text file as a string list loads them: split at CR LF, LF
// or CR; a last line without an end is kept, a final line end adds nothing.
std::vector<std::string> SplitTextLines(std::string_view text);

// One line; the work folder ends with "\". Empty lines are no entry (empty
// optional).
std::optional<FileEntry> ParseFileListLine(const std::string& line, const FolderContext& folders,
                                           const std::string& workDir);

// Every non-empty line in order.
std::vector<FileEntry> BuildFileLists(const std::vector<std::string>& lines, const FolderContext& folders,
                                      const std::string& workDir);

}  // namespace pellmark::setup
