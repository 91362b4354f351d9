// The code pages a tool reads media in: its process code page (UTF-8 on
// Linux; GetACP() on Windows, UTF-8 through the tool's manifest) and the one
// an unmarked medium is in (the system's ANSI code page on Windows, 1252 on
// Linux), which --code-page may name instead.
#pragma once

#include <optional>
#include <string>

#include "engine/core/code_pages.h"

namespace pellmark {

text::ProcessCodePages ToolCodePages(std::optional<int> unmarkedMedium = std::nullopt);

// The number --code-page names: 65001 or a legacy medium code page; nullopt
// for anything else.
std::optional<int> ParseMediumCodePage(const std::string& text);

}  // namespace pellmark
