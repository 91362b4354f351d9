// One [INI\Registry] entry of install.cfg: "Target,Section,Name,Value".
// The installation writes it, the uninstaller removes it again; both take
// the entry apart here, with one parser, so removal can only ever touch
// what writing touched.
#pragma once

#include <optional>
#include <string>

#include "engine/setup/registry_source.h"

namespace pellmark::install {

struct IniRegFields {
    std::string target, section, name, value;
    int fieldCount = 0;  // how many fields the text had (a fifth and later are dropped)
};

// Fields cut off one at a time at the first comma; the value ends at the
// next comma; missing fields are empty.
IniRegFields SplitIniRegEntry(const std::string& text);

enum class IniRegKind { Ini, Registry, Skipped };

// What one entry asks for, with every path already decided.
struct IniRegEntry {
    IniRegKind kind = IniRegKind::Skipped;
    std::string why;  // Skipped: the reason, for the report

    // Ini: the file below the Windows directory (full path), section, key.
    std::string iniFile;
    // Registry: the root and the key below it (Target's path + "\" + Section,
    // no leading or trailing "\"); logKey is the canonical
    // "HKEY_LOCAL_MACHINE\..." / "HKEY_CURRENT_USER\..." form of the same key.
    setup::RegistryRoot root = setup::RegistryRoot::CurrentUser;
    std::string keyPath;
    std::string logKey;

    std::string section;  // Ini: the INI section
    std::string name;     // the INI key or the registry value name
    std::string value;    // written as it stands
};

// An entry is an INI entry when its upper-cased Target holds ".INI"; the
// file is windowsDir + "\" + Target, and a Target that could leave the
// Windows directory (a "..", a drive, a leading "\", wildcards, characters
// names cannot hold) is skipped, and so is one without a section or with a
// key the profile functions would not read back as written. A registry
// entry needs a root of exactly "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER"
// (any case), a "\" and a key path with no empty component; anything else,
// an empty Target and fewer than three fields are skipped. An entry whose
// INI file or key the uninstall log could not hold is skipped too, so that
// nothing is written that the uninstaller could not find again.
IniRegEntry ParseIniRegEntry(const std::string& text, const std::string& windowsDir);

// "HKEY_LOCAL_MACHINE" / "HKEY_CURRENT_USER".
const char* RegistryRootName(setup::RegistryRoot root);

}  // namespace pellmark::install
