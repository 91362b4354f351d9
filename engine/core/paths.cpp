#include "engine/core/paths.h"

#include <algorithm>

#include "engine/core/text.h"

namespace pellmark {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsFullPath(const std::string& path) {
    const bool drive = path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\';
    return drive || path.rfind("\\\\", 0) == 0;
}

std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string FolderOrDriveOf(const std::string& path) {
    const auto cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string FileNameOf(const std::string& path) { return path.substr(FolderOrDriveOf(path).size()); }

std::string StripTrailingSeparators(std::string path) {
    while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
    return path;
}

bool IsSelfOrParentName(std::string_view component) {
    return component.find('.') != std::string_view::npos && component.find_first_not_of(". ") == std::string_view::npos;
}

bool IsDeviceName(std::string_view component) {
    std::string base = UpperCaseAscii(std::string(component.substr(0, component.find('.'))));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const std::string_view device : kDevices)
        if (base == device) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

std::string StripTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

std::string IncludeTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == '\\') return path;
    return path + '\\';
}

bool IsRootPath(const std::string& path) {
    std::string p = path;
    for (auto& c : p)
        if (c == '/') c = '\\';
    if (p.rfind("\\\\?\\UNC\\", 0) == 0) p = "\\\\" + p.substr(8);
    else if (p.rfind("\\\\?\\", 0) == 0 || p.rfind("\\\\.\\", 0) == 0) p = p.substr(4);
    while (p.size() > 1 && p.back() == '\\') p.pop_back();
    if (p.empty() || p == "\\") return true;
    if (p.size() == 2 && p[1] == ':' && IsDriveLetter(p[0])) return true;
    if (p.rfind("\\\\", 0) == 0) {
        // \\server or \\server\share: at most one separator after the leading pair.
        const auto rest = p.substr(2);
        const auto sep = rest.find('\\');
        return sep == std::string::npos || rest.find('\\', sep + 1) == std::string::npos;
    }
    return false;
}

namespace {

// Where the components of a path begin: past "C:\", "\\srv\share\", "\" or
// the same behind "\\?\" / "\\.\" ("\\?\UNC\srv\share\").
size_t RootLength(const std::string& path) {
    size_t start = 0;
    bool share = false;
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
        start = 8;
        share = true;
    } else if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) {
        start = 4;
    } else if (path.rfind("\\\\", 0) == 0) {
        start = 2;
        share = true;
    }
    if (share) {
        // server and share name, each followed by its "\" (or the end)
        size_t end = start;
        for (int part = 0; part < 2 && end < path.size(); ++part) {
            const size_t sep = path.find('\\', end);
            end = sep == std::string::npos ? path.size() : sep + 1;
        }
        return end;
    }
    if (path.size() >= start + 2 && path[start + 1] == ':' && IsDriveLetter(path[start]))
        return path.size() > start + 2 && path[start + 2] == '\\' ? start + 3 : start + 2;
    if (start == 0 && !path.empty() && path[0] == '\\') return 1;
    return start;
}

}  // namespace

std::vector<std::string> FoldersBelowRoot(const std::string& folder) {
    std::vector<std::string> folders;
    size_t pos = RootLength(folder);
    std::string path = folder.substr(0, pos);
    while (pos < folder.size()) {
        // The min turns "not found" into the text's length, so a last component without a
        // backslash is cut like the others; pos then passes the end and the loop stops.
        const size_t sep = std::min(folder.find('\\', pos), folder.size());
        if (sep > pos) {
            path += folder.substr(pos, sep - pos) + "\\";
            folders.push_back(path);
        }
        pos = sep + 1;
    }
    return folders;
}

bool SamePath(const std::string& a, const std::string& b) {
    std::string x = StripTrailingBackslash(a), y = StripTrailingBackslash(b);
    std::replace(x.begin(), x.end(), '/', '\\');
    std::replace(y.begin(), y.end(), '/', '\\');
    return EqualsIgnoringCase(x, y);
}

}  // namespace pellmark
