// The medium's own text files in the process code page: install.cfg and
// finstall.cfg (in the code page of the medium's mark) and the licence
// text (which may say its own encoding).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/code_pages.h"

namespace pellmark::setup {

// A configuration file of the medium in the process code page, one leading
// UTF-8 byte order mark dropped (the text is then UTF-8 whatever the mark
// says). A line that is not text of its code page, or that the process code
// page cannot hold, raises EMediumText naming the line and the file.
std::string ConfigTextIn(const text::CodePageConverter& converter, std::string_view bytes, int mediumCodePage,
                         int processCodePage, const std::string& fileName);

// The code page a licence text is in: a UTF-16 LE byte order mark (kUtf16Le),
// a UTF-8 one or valid UTF-8 that is not plain ASCII (65001); anything else
// is in the medium's code page.
inline constexpr int kUtf16Le = 1200;
int LicenceCodePage(std::string_view bytes, int mediumCodePage);

// The licence text in the process code page, its byte order mark dropped;
// refused like a configuration file.
std::string LicenceTextIn(const text::CodePageConverter& converter, std::string_view bytes, int mediumCodePage,
                          int processCodePage, const std::string& fileName);

}  // namespace pellmark::setup
