#include "win32/setup/profile_ini.h"

#include <windows.h>

namespace pellmark::win32 {

namespace {

constexpr DWORD kFirstBufferSize = 256;
// Beyond this a profile value or section is not configuration any more.
constexpr DWORD kMaxBufferSize = 64u << 20;

// The value, or the default when the key is absent; the whole text however
// long it is. The functions signal a cut value by filling the buffer.
std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const char* fallback) {
    std::vector<char> buffer(kFirstBufferSize);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback, buffer.data(), size,
                                                 path.c_str());
        if (n + 1 < size || size >= kMaxBufferSize) return std::string(buffer.data(), n);
        buffer.resize(size * 2);
    }
}

}  // namespace

std::optional<std::string> ProfileIni::Value(const std::string& section, const std::string& key) const {
    // The functions hand back the default for an absent key: a value that
    // comes back as the default twice, for two different defaults, is absent.
    static const char* const kAbsentA = "\x01" "absent-a";
    static const char* const kAbsentB = "\x01" "absent-b";
    std::string value = ReadProfileString(path_, section, key, kAbsentA);
    if (value != kAbsentA) return value;
    value = ReadProfileString(path_, section, key, kAbsentB);
    if (value == kAbsentB) return std::nullopt;
    return value;
}

std::vector<std::string> ProfileIni::SectionLines(const std::string& section) const {
    std::vector<char> buffer(kFirstBufferSize);
    DWORD n = 0;
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        n = GetPrivateProfileSectionA(section.c_str(), buffer.data(), size, path_.c_str());
        // A cut section comes back as size - 2 characters.
        if (n + 2 < size || size >= kMaxBufferSize) break;
        buffer.resize(size * 2);
    }
    std::vector<std::string> lines;
    for (DWORD pos = 0; pos < n;) {
        const std::string line(buffer.data() + pos);
        pos += static_cast<DWORD>(line.size()) + 1;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace pellmark::win32
