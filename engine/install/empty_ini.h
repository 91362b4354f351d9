// Whether an INI file the uninstaller emptied may go: only when nothing but
// blank lines and section headers is left. Comments and lines without "="
// count as content (someone wrote them), and every section is looked at,
// also a second one of the same name that the profile functions never read.
#pragma once

#include <string_view>

namespace pellmark::install {

bool IniTextIsEmpty(std::string_view text);

}  // namespace pellmark::install
