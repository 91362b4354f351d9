/*
 * Picks the folder the payload is read from, names the segment file a disk prompt waits for, and
 * makes a folder together with its parents. The choice works on the strings it is given and asks
 * the caller's fileExists about the first segment. Names are joined by one rule that respects
 * separators and drive colons. Nothing is kept between calls.
 */
#include "engine/bootstrap/run_folders.h"

#include <cstdio>

#include "engine/core/paths.h"
#include "engine/fs/files.h"
#include "engine/segment/seg_names.h"

namespace pellmark {

namespace {


// Unlike InFolder this also adds a separator after a drive colon: "A:" becomes "A:\".
std::string WithTrailingSeparator(const std::string& folder) {
    if (!folder.empty() && IsPathSeparator(folder.back())) return folder;
    return folder + "\\";
}


}  // namespace

std::string InFolder(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name; "\name" would point at the root instead.
    if (folder.empty() || IsPathSeparator(folder.back()) || folder.back() == ':') return folder + name;
    return folder + "\\" + name;
}

SourceFolderChoice ChooseSetupSourceDir(const std::string& arguments, const std::string& currentFolder,
                                        const std::string& programPath,
                                        const std::function<bool(const std::string&)>& fileExists,
                                        const std::string& baseName) {
    // "A:\" equals its own folder part and is taken without looking for a segment there;
    // "A:\x.cfg" has the folder part "A:\", which differs, so the search below decides.
    if (!arguments.empty() && FolderOrDriveOf(arguments) == arguments) return {arguments, true};
    const std::string firstSegment = SegmentFileName(baseName, std::string(), 1);
    const std::string current = WithTrailingSeparator(currentFolder);
    if (fileExists(current + firstSegment)) return {current, false};
    const std::string programFolder = FolderOrDriveOf(programPath);
    if (!programFolder.empty() && fileExists(InFolder(programFolder, firstSegment))) return {programFolder, false};
    return {current, false};
}

std::string FloppyPromptPath(const std::string& sourceDir, const std::string& baseName, uint32_t number) {
    return InFolder(sourceDir, SegmentFileName(baseName, std::string(), number));
}

void CreateFolderPath(const std::string& folder) {
    const std::string f = StripTrailingSeparators(folder);
    if (f.empty() || files::FolderExists(f)) return;
    const std::string parent = StripTrailingSeparators(FolderOrDriveOf(f));
    // A drive ("C:") or the root itself has no parent to make.
    if (!parent.empty() && parent != f && parent.back() != ':') CreateFolderPath(parent);
    // A failed creation is accepted when the folder is there by now, for instance made by another
    // process since the check above.
    if (!files::CreateFolder(f) && !files::FolderExists(f))
        throw WithContext(EInOutError("Cannot create folder"), f, std::string());
}


}  // namespace pellmark
