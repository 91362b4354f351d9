// The install run's record of every change it made, with what was there
// before: the base for the log, the report and undoing a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/install/registry_data.h"
#include "engine/setup/registry_source.h"

namespace pellmark::install {

struct JournalEntry {
    enum class Kind {
        FolderCreated,     // path: the folder, ending with "\"
        FileWritten,       // path: the file; existedBefore: it was overwritten (backup: its old bytes)
        ShortcutWritten,   // path: the .lnk file; existedBefore and backup as for files
        IniValueWritten,   // path: INI file; section, name; before: the earlier value;
                           // existedBefore: the file was there; backup: the whole file before the run's first write
        RegistryKeyCreated,    // root, path: the key
        RegistryValueWritten,  // root, path: the key; name; before: the earlier text value;
                               // registryBefore: the earlier value whole
        FileRemoved,       // path: a work-folder copy no longer needed
        FileReplacedAtRestart,  // path: a file in use, untouched; staged: the new file beside it,
                                // moved over it when Windows restarts (undone: the move called off)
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
    std::string backup;  // a copy of what the change replaced, in the work folder; "" for none
    std::optional<RegistryData> registryBefore;  // nullopt: the value was not there
    std::string staged;
};

using Journal = std::vector<JournalEntry>;

}  // namespace pellmark::install
