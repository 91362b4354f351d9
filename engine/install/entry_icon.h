// The icon of a product's entry in Windows' list of installed programs: a
// file of the installation, named relative to its folder in install.cfg.
#pragma once

#include <string>

namespace pellmark::install {

struct EntryIcon {
    std::string path;  // "DisplayIcon": the full path, ",index" kept; empty when refused
    std::string why;   // the refusal ("holds a \"..\" component"), for the report of skipped lines
};

// The [Product] "Icon" text ("app.exe", "bin\app.exe", "app.exe,-2") joined
// to the installation folder (ending with "\"). The name must stay inside
// that folder (the relative-name rules of every configured name); the text
// after the last "," is the icon index and must be a whole number.
EntryIcon ResolveEntryIcon(const std::string& installFolder, const std::string& icon);

}  // namespace pellmark::install
