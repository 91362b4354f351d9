#include "engine/install/uninstall_log.h"

#include <array>

#include "engine/install/safe_names.h"
#include "engine/setup/config_values.h"
#include "engine/setup/memory_ini.h"
#include "engine/setup/section_entries.h"

namespace pellmark::install {

namespace {

constexpr std::array<LogSection, 4> kKeySections = {LogSection::Files, LogSection::Folder, LogSection::Registry,
                                                    LogSection::Created};
constexpr const char* kTitleKey = "Title";

bool IsTrimmedByReader(char c) { return std::string_view(" \t\r\n\v\f\x1a").find(c) != std::string_view::npos; }

// The profile reader trims a value and removes one pair of enclosing
// quotes; a value it would change is written inside a pair of its own.
std::string TitleValueText(const std::string& title) {
    if (title.empty()) return title;
    const bool trimmed = IsTrimmedByReader(title.front()) || IsTrimmedByReader(title.back());
    const bool quoted = title.size() >= 2 && (title.front() == '"' || title.front() == '\'') &&
                        title.back() == title.front();
    return trimmed || quoted ? '"' + title + '"' : title;
}

std::optional<LogSection> KeySectionNamed(const std::string& name) {
    for (const auto section : kKeySections)
        if (EqualsIgnoringCase(name, LogSectionName(section))) return section;
    return std::nullopt;
}

}  // namespace

const char* LogSectionName(LogSection section) {
    switch (section) {
        case LogSection::Files: return "Files";
        case LogSection::Folder: return "Folder";
        case LogSection::Registry: return "Registry";
        case LogSection::Created: return "Created";
        case LogSection::Name: return "Name";
    }
    return "";
}

UninstallLog::Section* UninstallLog::Find(LogSection section) {
    for (auto& s : sections_)
        if (s.id == section) return &s;
    return nullptr;
}

const UninstallLog::Section* UninstallLog::Find(LogSection section) const {
    for (const auto& s : sections_)
        if (s.id == section) return &s;
    return nullptr;
}

bool UninstallLog::Add(LogSection section, const std::string& key) {
    // [Name] holds the title only; it is set with SetTitle.
    if (section == LogSection::Name || !LogKeyReadsBack(key)) return false;
    Section* found = Find(section);
    if (!found) found = &sections_.emplace_back(Section{section, {}, {}});
    if (!found->upperKeys.insert(UpperCaseAscii(key)).second) return true;
    found->keys.push_back(key);
    return true;
}

bool UninstallLog::SetTitle(const std::string& title) {
    if (title.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
    title_ = title;
    return true;
}

std::optional<std::string> UninstallLog::Title() const { return title_; }

const std::vector<std::string>& UninstallLog::Keys(LogSection section) const {
    static const std::vector<std::string> kNone;
    const Section* found = Find(section);
    return found ? found->keys : kNone;
}

bool UninstallLog::Contains(LogSection section, const std::string& key) const {
    const Section* found = Find(section);
    return found && found->upperKeys.count(UpperCaseAscii(key)) > 0;
}

bool UninstallLog::Empty() const {
    for (const auto& s : sections_)
        if (!s.keys.empty()) return false;
    return true;
}

std::string UninstallLog::Render() const {
    std::string text;
    for (const auto& s : sections_) {
        text += std::string("[") + LogSectionName(s.id) + "]\r\n";
        for (const auto& key : s.keys) text += key + "=\r\n";
    }
    if (title_)
        text += std::string("[") + LogSectionName(LogSection::Name) + "]\r\n" + kTitleKey + "=" +
                TitleValueText(*title_) + "\r\n";
    return text;
}

UninstallLog UninstallLog::Parse(std::string_view text) {
    const setup::MemoryIni ini(text);
    UninstallLog log;
    for (const auto& name : ini.SectionNames()) {
        const auto section = KeySectionNamed(name);
        if (!section) continue;
        for (const auto& key : setup::SectionEntryNames(ini, name)) log.Add(*section, key);
    }
    if (const auto title = ini.Value(LogSectionName(LogSection::Name), kTitleKey)) log.SetTitle(*title);
    return log;
}

UninstallLog UninstallLog::Merge(const UninstallLog& earlier, const UninstallLog& now) {
    UninstallLog merged = earlier;
    for (const auto& s : now.sections_)
        for (const auto& key : s.keys) merged.Add(s.id, key);
    if (now.title_) merged.title_ = now.title_;
    return merged;
}

}  // namespace pellmark::install
