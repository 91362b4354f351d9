// Where things go on the target machine: the destination keywords of the
// file list and the path macros of install.cfg, both resolved against the
// installation folder and the Windows directory.
#pragma once

#include <array>
#include <string>

namespace pellmark::setup {

// The folders a destination is resolved against.
class FolderContext {
public:
    // installFolder gets a trailing "\" (an empty one becomes "\"); the
    // Windows directory loses its trailing "\".
    FolderContext(const std::string& installFolder, const std::string& windowsDir);

    const std::string& InstallFolder() const { return installFolder_; }
    const std::string& WindowsDir() const { return windowsDir_; }  // no trailing "\"
    std::string WindowsRoot() const;                               // "C:\": first three characters

private:
    std::string installFolder_;
    std::string windowsDir_;
};

// The installation folder as the file lists use it: with a trailing "\"
// (an empty text becomes "\").
std::string NormaliseInstallFolder(const std::string& folder);

inline constexpr std::array<const char*, 7> kPathKeywords = {
    "Installation Directory", "Program Files", "Windows", "System", "System32", "Fonts", "Root"};
inline constexpr std::array<const char*, 7> kPathMacros = {
    "<InstallDir>\\",       "<ProgramFiles>\\", "<Windows>\\", "<Windows>\\System\\",
    "<Windows>\\System32\\", "<Windows>\\Fonts", "<Root>\\"};

// The folder (ending with "\") that keyword or macro number index stands for.
std::string KeywordFolder(size_t index, const FolderContext& folders);

// Applies one field of a file-list line to the destination folder built so
// far: a keyword (exact, case-sensitive) replaces it, any other text is a
// sub-folder appended with a "\".
std::string ApplyDestinationField(const std::string& folder, const std::string& field,
                                  const FolderContext& folders);

// "<InstallDir>\app.exe" -> installation folder + "app.exe". The macros are
// tried in table order, each against what the earlier ones left, and the
// last one matched gives the folder. A path that starts with no macro comes
// back unchanged.
std::string ExpandPathMacro(const std::string& path, const FolderContext& folders);

}  // namespace pellmark::setup
