/*
 * Builds, chooses and creates folder paths, accepting both "\" and "/" but adding only "\".
 * FolderOfPath keeps the final separator or colon, so InFolder can append a name to its result
 * directly. ChooseSetupSourceDir looks for files only through the caller's fileExists, while
 * CreateFolderPath works on the disk itself.
 */
#include "engine/bootstrap/run_folders.h"

#include <cstdio>

#include "engine/fs/files.h"
#include "engine/segment/seg_names.h"

namespace pellmark {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

constexpr const char* kSegTempFolderName = "p2000_seg";

std::string WithTrailingSeparator(const std::string& folder) {
    if (!folder.empty() && IsSeparator(folder.back())) return folder;
    return folder + "\\";
}

// One character always stays: "\" remains the root, while "C:\" becomes "C:", the form
// CreateFolderPath stops at.
std::string WithoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

}  // namespace

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || IsSeparator(folder.back()) || folder.back() == ':') return folder + name;
    return folder + "\\" + name;
}

std::string FolderOfPath(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

SourceFolderChoice ChooseSetupSourceDir(const std::string& arguments, const std::string& currentFolder,
                                        const std::string& programPath,
                                        const std::function<bool(const std::string&)>& fileExists,
                                        const std::string& baseName) {
    // True only when the text ends in a separator or colon: "A:\" is taken, "A:\x" is cut to "A:\"
    // and falls through to the search.
    if (!arguments.empty() && FolderOfPath(arguments) == arguments) return {arguments, true};
    const std::string firstSegment = SegmentFileName(baseName, std::string(), 1);
    const std::string current = WithTrailingSeparator(currentFolder);
    if (fileExists(current + firstSegment)) return {current, false};
    const std::string programFolder = FolderOfPath(programPath);
    if (!programFolder.empty() && fileExists(InFolder(programFolder, firstSegment))) return {programFolder, false};
    return {current, false};
}

std::string FloppyPromptPath(const std::string& sourceDir, const std::string& baseName, uint32_t number) {
    return InFolder(sourceDir, SegmentFileName(baseName, std::string(), number));
}

void CreateFolderPath(const std::string& folder) {
    const std::string f = WithoutTrailingSeparator(folder);
    if (f.empty() || files::FolderExists(f)) return;
    // Parents come first: "C:\a\b" yields "C:\a", whose own parent "C:" ends the recursion.
    const std::string parent = WithoutTrailingSeparator(FolderOfPath(f));
    // A drive ("C:") or the root itself has no parent to make.
    if (!parent.empty() && parent != f && parent.back() != ':') CreateFolderPath(parent);
    // A failed create is accepted if the folder exists by now, for instance because another
    // process made it after the check above.
    if (!files::CreateFolder(f) && !files::FolderExists(f))
        throw WithContext(EInOutError("Cannot create folder"), f, std::string());
}

std::string SegTempFolderIn(const std::string& workDir) {
    return InFolder(workDir, kSegTempFolderName) + "\\";
}

}  // namespace pellmark
