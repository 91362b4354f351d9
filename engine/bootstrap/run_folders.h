// The folders of a setup run: the medium's folder the payload is read from
// (the work folder itself: engine/setup/work_folder.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/medium_names.h"

namespace pellmark {

// folder + name, with one "\" added only when folder does not already end
// in a separator or a drive colon ("A:" + "disk.001" stays "A:disk.001").
std::string InFolder(const std::string& folder, const std::string& name);

struct SourceFolderChoice {
    std::string SourceDir;
    // The folder named on the command line is to become the current folder.
    bool EnterFolder = false;
};

// The setup-mode SourceDir. arguments: the command line's arguments joined
// by one blank ("" when there are none). When they name a folder (nothing
// after their last "\" or ":", as in A:\), that folder as given. Otherwise
// the first of the current folder and the running program's folder that
// holds the first segment; when neither does, the current folder. Folders
// other than the given one end in "\".
SourceFolderChoice ChooseSetupSourceDir(const std::string& arguments, const std::string& currentFolder,
                                        const std::string& programPath,
                                        const std::function<bool(const std::string&)>& fileExists,
                                        const std::string& baseName = medium::kSegmentBaseName);

// The file the floppy prompt waits for: sourceDir + "disk.007" for segment
// 7, "disk.1000" for segment 1000.
std::string FloppyPromptPath(const std::string& sourceDir, const std::string& baseName, uint32_t number);

// Creates folder with any missing parents; EInOutError naming the folder
// that could not be created.
void CreateFolderPath(const std::string& folder);

}  // namespace pellmark
