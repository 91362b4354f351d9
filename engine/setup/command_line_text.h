// The paths of the command line against the process code page. Where the
// process code page is not UTF-8 (older Windows), the ANSI command line
// holds "?" for every character of /D= or /LOG= the code page lacks; the
// wide command line still holds them, and is what this looks at.
#pragma once

#include <optional>
#include <string>

#include "engine/core/code_pages.h"

namespace pellmark::setup {

// commandLineUtf8: the whole command line (program token first) as UTF-8,
// from the wide one. The refusal naming the first of /D= and /LOG= whose
// path the process code page cannot hold; nullopt when it holds both.
std::optional<std::string> CommandLinePathRefusal(const text::CodePageConverter& converter,
                                                  const std::string& commandLineUtf8, int processCodePage);

}  // namespace pellmark::setup
