// The code pages this process runs with (see engine/core/code_pages.h).
#pragma once

#include "engine/core/code_pages.h"

namespace pellmark::win32 {

// process: GetACP(), 65001 when the manifest's UTF-8 code page is honoured.
// systemLegacy: the system locale's ANSI code page, which the manifest does
// not change (1252 on a Western system); 65001 only where the system itself
// was set to UTF-8.
text::ProcessCodePages CurrentCodePages();

}  // namespace pellmark::win32
