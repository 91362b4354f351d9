/*
 * Reads the list sections of install.cfg into vectors of strings, keeping the order of the file or
 * of the index. The entries stay raw text here; RebaseLaunchEntries and ParseIniRegEntry interpret
 * them one step later.
 */
#include "engine/setup/section_entries.h"

#include "engine/core/text.h"
#include "engine/setup/config_values.h"
#include "engine/setup/setup_error.h"

namespace pellmark::setup {

std::vector<std::string> SectionEntryNames(const IniSource& ini, const std::string& section) {
    std::vector<std::string> names;
    for (const auto& line : ini.SectionLines(section)) {
        if (!line.empty() && line.front() == ';') continue;
        // Without a "=", find gives npos and substr takes the whole line.
        names.push_back(line.substr(0, line.find('=')));
    }
    return names;
}

std::vector<std::string> RebaseLaunchEntries(const std::vector<std::string>& entries, const std::string& workDir) {
    std::vector<std::string> rebased;
    rebased.reserve(entries.size());
    // C:\tool.exe becomes workDir followed by \tool.exe; an entry of two characters or fewer
    // becomes workDir alone.
    for (const auto& entry : entries) rebased.push_back(workDir + (entry.size() > 2 ? entry.substr(2) : std::string()));
    return rebased;
}

bool IniRegEntry::IsIniFile() const { return UpperCaseAscii(target).find(".INI") != std::string::npos; }

IniRegEntry ParseIniRegEntry(const std::string& text) {
    std::string rest = text;
    IniRegEntry entry;
    // The calls depend on their order: each cuts its field off the front of what the previous one
    // left in rest.
    SplitAtFirst(rest, ',', entry.target);
    SplitAtFirst(rest, ',', entry.section);
    SplitAtFirst(rest, ',', entry.name);
    SplitAtFirst(rest, ',', entry.value);
    return entry;
}

std::vector<std::string> ReadIniRegEntries(const IniSource& ini) {
    const std::string section = "INI\\Registry";
    const int32_t count = ReadInteger(ini, section, "Count", -1);
    // Checked before the loop, so that an oversized Count adds no entry at all.
    if (count > kMaxIniRegEntries)
        throw ESetupConfigError("Too many INI and registry entries in install.cfg: Count=" + std::to_string(count));
    std::vector<std::string> entries;
    for (int32_t i = 0; i < count; ++i) entries.push_back(ReadString(ini, section, "INIREG " + std::to_string(i), ""));
    return entries;
}

}  // namespace pellmark::setup
