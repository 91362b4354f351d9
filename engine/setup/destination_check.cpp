#include "engine/setup/destination_check.h"

#include "engine/core/paths.h"

namespace pellmark::setup {

namespace {

// "C:\..." or "\\server\share..." (not the "\\?\" and "\\.\" device forms).
bool IsAbsolute(const std::string& path) {
    // The backslash is required, since "C:App" would be relative to the current folder of drive C.
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') return true;
    if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
        const char c = path[2];
        return c != '\\' && c != '?' && c != '.';
    }
    return false;
}

// The names after the drive ("C:\"), or after the "\\" of a share: server,
// share and folders.
std::vector<std::string> PathNames(const std::string& path) {
    // Reads path[0], so the path must not be empty; the caller has already put it through
    // IsAbsolute. "\\srv\share\App" gives srv, share and App.
    const size_t start = path[0] == '\\' ? 2 : 3;
    const std::string rest = StripTrailingBackslash(path.substr(std::min(start, path.size())));
    std::vector<std::string> names;
    if (rest.empty()) return names;
    size_t pos = 0;
    for (;;) {
        const auto next = rest.find('\\', pos);
        // Two backslashes in a row give an empty name, which CheckName then refuses: "C:\A\\B"
        // gives A, an empty name and B.
        names.push_back(rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return names;
}

bool IsInvalidNameCharacter(char c) {
    // The cast lets bytes from 0x80 up through, as they belong to non-ASCII names. The backslash
    // is not in the list because the path was split at it.
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*/").find(c) != std::string_view::npos;
}

DestinationRefusal CheckName(const std::string& name) {
    // The empty test comes first, so that back() here and front() below have a character to read.
    // Windows drops dots and blanks at the end of a name, so such a folder would end up under
    // another name.
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
        return DestinationRefusal::BadName;
    for (char c : name)
        if (IsInvalidNameCharacter(c)) return DestinationRefusal::InvalidCharacter;
    // "=" is refused anywhere in the name, ";" and "[" only at its start, where INI-style text
    // would take them for a comment or a section.
    if (name.find('=') != std::string::npos || name.front() == ';' || name.front() == '[')
        return DestinationRefusal::LogCharacter;
    return DestinationRefusal::None;
}

bool IsOneOf(const std::string& path, const std::vector<std::string>& folders) {
    for (const auto& f : folders)
        if (!f.empty() && SamePath(path, f)) return true;
    return false;
}

}  // namespace

DestinationRefusal CheckDestinationFolder(const std::string& folder, const MachineFolders& machine) {
    if (folder.empty()) return DestinationRefusal::Empty;
    if (!IsAbsolute(folder)) return DestinationRefusal::NotAbsolute;
    if (IsRootPath(folder)) return DestinationRefusal::DriveRoot;
    for (const auto& name : PathNames(folder))
        if (const auto refusal = CheckName(name); refusal != DestinationRefusal::None) return refusal;

    // Stripped so that appending "\System" does not double the backslash. An empty Windows folder
    // skips the test, as it would leave bare "\System" paths to compare.
    const std::string windows = StripTrailingBackslash(machine.windowsDir);
    if (!windows.empty() &&
        IsOneOf(folder, {windows, windows + "\\System", windows + "\\System32", windows + "\\Fonts"}))
        return DestinationRefusal::WindowsFolder;
    // Only the folder itself is refused: with C:\Program Files in the list, C:\Program Files\App
    // passes.
    if (IsOneOf(folder, machine.programFiles)) return DestinationRefusal::ProgramFilesRoot;
    if (IsOneOf(folder, machine.shellFolders)) return DestinationRefusal::ShellFolder;
    return DestinationRefusal::None;
}

const char* DestinationRefusalMessage(DestinationRefusal refusal) {
    switch (refusal) {
        case DestinationRefusal::None: return "";
        case DestinationRefusal::Empty: return "Please enter the folder to install to.";
        case DestinationRefusal::NotAbsolute:
            return "Please enter a full folder path that starts with a drive letter, such as C:\\Program Files\\App, "
                   "or with a network share, such as \\\\server\\share\\App.";
        case DestinationRefusal::DriveRoot:
            return "Setup cannot install into the root of a drive or share. Please choose a folder below it.";
        case DestinationRefusal::BadName:
            return "A folder name in this path is empty, is \".\" or \"..\", or ends with a dot or a blank. "
                   "Please correct the folder.";
        case DestinationRefusal::InvalidCharacter:
            return "A folder name cannot contain any of these characters: < > : \" / | ? *";
        case DestinationRefusal::LogCharacter:
            return "A folder name cannot contain \"=\" or begin with \";\" or \"[\". Please choose another folder.";
        case DestinationRefusal::WindowsFolder:
            return "Setup cannot install into the Windows folder or its System, System32 or Fonts folder. "
                   "Please choose another folder.";
        case DestinationRefusal::ProgramFilesRoot:
            return "Setup cannot install into the Program Files folder itself. Please choose a folder below it.";
        case DestinationRefusal::ShellFolder:
            return "Setup cannot install into the Desktop, Start Menu, Programs or Startup folder. "
                   "Please choose another folder.";
    }
    // Reached only for a value outside the enumeration. The switch has no default case, so
    // compilers can warn when a new refusal lacks a text.
    return "";
}

}  // namespace pellmark::setup
