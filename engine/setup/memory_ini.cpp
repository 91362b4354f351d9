/*
 * Parses INI text once, in the constructor, into an ordered list of sections with their entries,
 * and answers lookups from that list. Repeated sections and keys are all stored; the rule that the
 * first one wins is applied on lookup, by FindSection for sections and by Value for keys. Quotes
 * and comment lines are also kept as read and dealt with only when asked for.
 */
#include "engine/setup/memory_ini.h"

#include "engine/setup/config_values.h"

namespace pellmark::setup {

namespace {

bool IsProfileSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view TrimProfileSpace(std::string_view s) {
    while (!s.empty() && IsProfileSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsProfileSpace(s.back())) s.remove_suffix(1);
    return s;
}

// What the profile functions hand back for a value: one pair of matching
// single or double quotes around it is removed.
std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool IsComment(const std::string& name) { return !name.empty() && name.front() == ';'; }

}  // namespace

MemoryIni::MemoryIni(std::string_view text) {
    // The UTF-8 byte order mark has to go first, or a "[" at the start of the text would not be
    // seen as the first character of its line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The unnamed section must exist before the loop, since entries go to sections_.back() from
    // the first line on.
    sections_.push_back({});
    while (!text.empty()) {
        const auto eol = text.find_first_of("\r\n");  // CR or LF ends a line
        std::string_view line = TrimProfileSpace(text.substr(0, eol));
        // Only one character is removed, so CR LF leaves an empty line between the two, which the
        // check below drops.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty()) continue;

        if (line.front() == '[') {
            const auto close = line.rfind(']');
            // A line that starts with "[" but has no "]" is not a section and falls through to be
            // stored as an entry.
            if (close != std::string_view::npos) {
                sections_.push_back({std::string(line.substr(1, close - 1)), {}});
                continue;
            }
        }
        Entry entry;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            entry.name = std::string(line);
        } else {
            entry.name = std::string(TrimProfileSpace(line.substr(0, eq)));
            entry.value = std::string(TrimProfileSpace(line.substr(eq + 1)));
        }
        sections_.back().entries.push_back(std::move(entry));
    }
}

const MemoryIni::Section* MemoryIni::FindSection(const std::string& name) const {
    for (size_t i = 0; i < sections_.size(); ++i)
        if (EqualsIgnoringCase(sections_[i].name, name)) return &sections_[i];
    return nullptr;
}

std::optional<std::string> MemoryIni::Value(const std::string& section, const std::string& key) const {
    const Section* found = FindSection(section);
    if (!found || key.empty()) return std::nullopt;
    for (const auto& entry : found->entries) {
        if (!EqualsIgnoringCase(entry.name, key)) continue;
        // A matching line without "=" ends the search, even if a later line gives the same key a
        // value.
        if (!entry.value) return std::nullopt;
        return Unquote(*entry.value);
    }
    return std::nullopt;
}

std::vector<std::string> MemoryIni::SectionLines(const std::string& section) const {
    std::vector<std::string> lines;
    const Section* found = FindSection(section);
    if (!found) return lines;
    for (const auto& entry : found->entries) {
        if (IsComment(entry.name)) continue;
        // Values keep their enclosing quotes here, unlike those returned by Value.
        lines.push_back(entry.value ? entry.name + "=" + *entry.value : entry.name);
    }
    return lines;
}

std::vector<std::string> MemoryIni::SectionNames() const {
    std::vector<std::string> names;
    // Starting at 1 passes over the unnamed section. A repeated name finds its first section, so
    // the address differs and the repeat is left out; "[]" is left out too, because it finds
    // section 0.
    for (size_t i = 1; i < sections_.size(); ++i)
        if (FindSection(sections_[i].name) == &sections_[i]) names.push_back(sections_[i].name);
    return names;
}

}  // namespace pellmark::setup
