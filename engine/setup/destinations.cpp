/*
 * Resolves destination keywords and path macros to folders on the target machine. The keyword and
 * macro tables share one numbering, so KeywordFolder serves both ApplyDestinationField, which
 * builds a folder field by field, and ExpandPathMacro, which replaces the start of a path. The
 * installation and Windows folders they build on come from FolderContext.
 */
#include "engine/setup/destinations.h"

#include "engine/core/paths.h"

namespace pellmark::setup {

std::string NormaliseInstallFolder(const std::string& folder) {
    return folder.empty() || folder.back() != '\\' ? folder + '\\' : folder;
}

FolderContext::FolderContext(const std::string& installFolder, const std::string& windowsDir)
    : installFolder_(NormaliseInstallFolder(installFolder)), windowsDir_(StripTrailingBackslash(windowsDir)) {}

std::string FolderContext::WindowsRoot() const { return windowsDir_.substr(0, 3); }

std::string KeywordFolder(size_t index, const FolderContext& folders) {
    switch (index) {
        case 0: return folders.InstallFolder();
        case 1: return folders.WindowsRoot() + "Program Files\\";
        case 2: return folders.WindowsDir() + "\\";
        case 3: return folders.WindowsDir() + "\\System\\";
        case 4: return folders.WindowsDir() + "\\System32\\";
        case 5: return folders.WindowsDir() + "\\Fonts\\";
        default: return folders.WindowsRoot();
    }
}

std::string ApplyDestinationField(const std::string& folder, const std::string& field,
                                  const FolderContext& folders) {
    // A keyword discards the folder built so far, so fields before it have no effect on the
    // result.
    for (size_t i = 0; i < kPathKeywords.size(); ++i)
        if (field == kPathKeywords[i]) return KeywordFolder(i, folders);
    return folder + field + "\\";
}

std::string ExpandPathMacro(const std::string& path, const FolderContext& folders) {
    std::string rest = path, result = path;
    // The loop goes on after a match: "<Windows>\System\a.dll" matches entry 2, which leaves
    // "System\a.dll" and gives C:\WINDOWS\System\a.dll; no later macro matches that rest.
    for (size_t i = 0; i < kPathMacros.size(); ++i) {
        const std::string macro = kPathMacros[i];
        if (rest.compare(0, macro.size(), macro) != 0) continue;
        rest.erase(0, macro.size());
        result = KeywordFolder(i, folders) + rest;
    }
    return result;
}

}  // namespace pellmark::setup
