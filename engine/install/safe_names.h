// Names and paths that come from a product's configuration and are joined
// to a folder of the machine: they must stay below that folder. And keys of
// the uninstall log, which must read back exactly as written.
#pragma once

#include <string>

namespace pellmark::install {

enum class NameProblem {
    None,
    Empty,             // nothing, or an empty component ("a\\b", a trailing "\")
    ParentOrSelf,      // a "." or ".." component
    Drive,             // "C:..." or any ":"
    Rooted,            // a leading "\" (also "\\server")
    Wildcard,          // "*" or "?"
    InvalidCharacter,  // < > " | / or a control character
    TrailingDotOrBlank,  // a component ending in "." or " " (Windows drops them)
    Subfolder,         // a "\" where only one name belongs
    DeviceName,        // CON, NUL, COM1 ... (IsDeviceName)
};

// A relative name: one component, or several separated by "\" when
// subfolders are allowed (a group folder "A\B", an INI file "sub\app.ini").
NameProblem CheckRelativeName(const std::string& name, bool allowSubfolders);

// A short English text for the report, e.g. "holds a \"..\" component".
const char* NameProblemText(NameProblem problem);

// True when the key, written as "Key=" into a profile file, reads back as
// the same key: not empty, no "=", no CR or LF, no leading ";" or "[", no
// leading or trailing blank or tab (the profile reader trims them).
bool LogKeyReadsBack(const std::string& key);

// A full path ("C:\..." or "\\srv\...") with no component, between "\"
// or "/", that Windows reads as "." or ".." (".. " too), so it cannot point
// somewhere else than it reads: what the uninstaller and the undo of an
// earlier run act on.
bool IsPlainFullPath(const std::string& path);

}  // namespace pellmark::install
