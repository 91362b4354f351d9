// The uninstall log "uninstaller.cfg": what the installation placed, in the
// order it placed it, as a profile (INI) file the uninstaller reads back.
//   [Files]    full path of each installed file, shortcut and INI file
//   [Folder]   folders to remove when empty, in log order (deepest first)
//   [Registry] registry keys written ("HKEY_LOCAL_MACHINE\...")
//   [Created]  every folder (ending with "\"), INI file and registry key
//              that did not exist before the installation made it, and
//              every file it placed outside the installation folder where
//              none was before, in creation order; readers of the old
//              format ignore it
//   [Name]     Title=the product title
// Every value is empty except Title. Keys are unique within a section and
// compare without regard to case; a section lists its keys in the order of
// their first writing, and sections stand in the order of their first key,
// [Name] last.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/medium_names.h"

namespace pellmark::install {

inline constexpr const char* kUninstallLogName = medium::kUninstallLog;

enum class LogSection { Files, Folder, Registry, Created, Name };
const char* LogSectionName(LogSection section);  // "Files", "Folder", ...

class UninstallLog {
public:
    // Adds an empty-valued key; a key already there (any case) keeps its
    // place. False, and nothing added, when the key would not read back
    // identically (see LogKeyReadsBack).
    bool Add(LogSection section, const std::string& key);

    // False, and the title unchanged, when it holds a CR, LF or NUL (a
    // profile value cannot); blanks at its ends and enclosing quotes are
    // kept by quoting the value.
    bool SetTitle(const std::string& title);
    std::optional<std::string> Title() const;

    const std::vector<std::string>& Keys(LogSection section) const;
    bool Contains(LogSection section, const std::string& key) const;
    bool Empty() const;  // no key in any section (Title aside)

    // Profile-file text: "[Section]" lines, "Key=" lines, CR LF line ends.
    std::string Render() const;

    // Reads a log the way the profile functions read it (any line ends,
    // unknown sections and key values ignored except Title).
    static UninstallLog Parse(std::string_view text);

    // Re-installing over an earlier log of the same title: its keys stay,
    // in their places, and this log's keys are added after them.
    static UninstallLog Merge(const UninstallLog& earlier, const UninstallLog& now);

private:
    struct Section {
        LogSection id;
        std::vector<std::string> keys;
        // The keys in upper case: a log of thousands of files is not
        // searched key by key for each new one.
        std::unordered_set<std::string> upperKeys;
    };
    Section* Find(LogSection section);
    const Section* Find(LogSection section) const;

    std::vector<Section> sections_;  // in order of first writing
    std::optional<std::string> title_;
};

}  // namespace pellmark::install
