// An INI file held in memory and parsed the way the Windows profile functions
// parse one: CR or LF ends a line, lines are trimmed, "[name]" up to the last
// "]" opens a section, a key is the text before the first "=", the first
// section of a name wins and within it the first key of a name; lines before
// any section belong to the section named "".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/ini_source.h"

namespace pellmark::setup {

class MemoryIni : public IniSource {
public:
    explicit MemoryIni(std::string_view text);

    std::optional<std::string> Value(const std::string& section, const std::string& key) const override;
    std::vector<std::string> SectionLines(const std::string& section) const override;

    // The section names in file order, each name once (its first section);
    // the lines before any "[...]" are no section.
    std::vector<std::string> SectionNames() const;

private:
    struct Entry {
        std::string name;
        std::optional<std::string> value;  // nullopt: the line had no "="
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const Section* FindSection(const std::string& name) const;

    std::vector<Section> sections_;  // sections_[0], named "", holds the lines before any "[...]"
};

}  // namespace pellmark::setup
