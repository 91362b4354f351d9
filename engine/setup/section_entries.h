// The list sections of install.cfg, taken from the section's raw lines so
// that entries without "=" count: [Autoexec.bat], [Launch Applications],
// [Desktop] (see desktop_entries.h) and the INI/registry entries of
// [INI\Registry].
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/setup/ini_source.h"

namespace pellmark::setup {

// The entry name of each line in order: the text before the first "=", or
// the whole line. Comment lines (";" first) are no entries.
std::vector<std::string> SectionEntryNames(const IniSource& ini, const std::string& section);

// [Launch Applications]: each entry (a payload path such as C:\tool.exe)
// rebased onto the work folder: workDir + the entry without its first two
// characters.
std::vector<std::string> RebaseLaunchEntries(const std::vector<std::string>& entries, const std::string& workDir);

// One INI or registry entry: "Target,Section,Name,Value"; fields end at the
// next comma, a fourth comma and what follows are dropped, missing fields
// are empty.
struct IniRegEntry {
    std::string target;
    std::string section;
    std::string name;
    std::string value;

    // An INI entry when the upper-cased target contains ".INI"; else the
    // target is a registry path.
    bool IsIniFile() const;
};
IniRegEntry ParseIniRegEntry(const std::string& text);

// The raw entries "INIREG 0" to "INIREG Count-1" of [INI\Registry] in index
// order; an absent one is empty, a Count of zero or less (or none) gives no
// entries. A Count above kMaxIniRegEntries is an error of the file
// (ESetupConfigError), not a reason to make billions of empty entries.
inline constexpr int32_t kMaxIniRegEntries = 65536;
std::vector<std::string> ReadIniRegEntries(const IniSource& ini);

}  // namespace pellmark::setup
