// The install run's record of every change it made, with what was there
// before: the base for the log, the report and undoing a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/setup/registry_source.h"

namespace pellmark::install {

struct JournalEntry {
    enum class Kind {
        FolderCreated,     // path: the folder, ending with "\"
        FileWritten,       // path: the file; existedBefore: it was overwritten
        ShortcutWritten,   // path: the .lnk file; existedBefore as for files
        IniValueWritten,   // path: INI file; section, name; before: the earlier value
        RegistryKeyCreated,    // root, path: the key
        RegistryValueWritten,  // root, path: the key; name; before: the earlier text value
        FileRemoved,       // path: a work-folder copy no longer needed
    };
    Kind kind;
    std::string path;
    std::string section;
    std::string name;
    bool existedBefore = false;
    std::optional<std::string> before;
    // What the change put there: the INI or registry value's text (a number
    // in decimal), the shortcut's target.
    std::string value;
    bool numberValue = false;  // RegistryValueWritten: a number (REG_DWORD)
    setup::RegistryRoot root = setup::RegistryRoot::CurrentUser;
};

using Journal = std::vector<JournalEntry>;

}  // namespace pellmark::install
