// Where the configuration comes from: an INI file read the way the Windows
// profile functions read it. The Win32 side reads real files through them;
// tests and fuzzers use MemoryIni, which parses text the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellmark::setup {

class IniSource {
public:
    virtual ~IniSource() = default;

    // The key's value, trimmed and with one pair of enclosing quotes removed;
    // nullopt when the section or the key is missing or the key's line has no
    // "=". Section and key names compare without regard to case.
    virtual std::optional<std::string> Value(const std::string& section, const std::string& key) const = 0;

    // Every entry line of the section in file order, lines without "=" too,
    // as "name=value" (or the bare name); comments and blank lines are left
    // out. Empty when the section is missing.
    virtual std::vector<std::string> SectionLines(const std::string& section) const = 0;
};

}  // namespace pellmark::setup
