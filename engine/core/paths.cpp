#include "engine/core/paths.h"

#include <cctype>

namespace pellmark {

std::string StripTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

std::string IncludeTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == '\\') return path;
    return path + '\\';
}

std::string ExtractFileName(const std::string& path) {
    const auto p = path.find_last_of("\\:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

bool IsRootPath(const std::string& path) {
    std::string p = path;
    for (auto& c : p)
        if (c == '/') c = '\\';
    if (p.rfind("\\\\?\\UNC\\", 0) == 0) p = "\\\\" + p.substr(8);
    else if (p.rfind("\\\\?\\", 0) == 0 || p.rfind("\\\\.\\", 0) == 0) p = p.substr(4);
    while (p.size() > 1 && p.back() == '\\') p.pop_back();
    if (p.empty() || p == "\\") return true;
    if (p.size() == 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) return true;
    if (p.rfind("\\\\", 0) == 0) {
        // \\server or \\server\share: at most one separator after the leading pair.
        const auto rest = p.substr(2);
        const auto sep = rest.find('\\');
        return sep == std::string::npos || rest.find('\\', sep + 1) == std::string::npos;
    }
    return false;
}

bool SamePath(const std::string& a, const std::string& b) {
    const std::string x = StripTrailingBackslash(a), y = StripTrailingBackslash(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        char cx = x[i] == '/' ? '\\' : x[i], cy = y[i] == '/' ? '\\' : y[i];
        if (std::tolower(static_cast<unsigned char>(cx)) != std::tolower(static_cast<unsigned char>(cy)))
            return false;
    }
    return true;
}

}  // namespace pellmark
