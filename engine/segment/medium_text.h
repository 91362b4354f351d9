// The medium's text in the process code page. A set's mark (the scan
// header's code page) says which code page its template paths, name lists,
// member names and configuration files are in; 0, in sets written before
// the mark, is the system's ANSI code page. Readers turn that text into the
// process code page as it is read, before any path is made of it, and refuse
// a text the process code page cannot hold (or that is not valid text of
// the medium's code page) with a message naming it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/code_pages.h"
#include "engine/core/exception.h"

namespace pellmark {

// A text of the medium that cannot be brought into the process code page,
// or a mark this program does not read.
class EMediumText : public Exception {
public:
    explicit EMediumText(const std::string& message) : Exception(message) {}
};

// How a reader converts the medium's text. Without a converter text is
// taken as it comes (readers that only ever see ASCII test sets).
struct MediumTextPages {
    const text::CodePageConverter* converter = nullptr;
    text::ProcessCodePages pages;
};

// The code page a mark stands for: 0 the system's legacy code page, 65001
// and the legacy medium code pages as they are. Any other number raises
// EMediumText.
int MediumCodePage(int mark, const text::ProcessCodePages& pages);

// Why text in code page `from` cannot be had in code page `to`, naming it
// as `what` ("The name", "Line 3 of install.cfg"); nullopt when it can.
std::optional<std::string> MediumTextRefusal(const text::CodePageConverter& converter, std::string_view text,
                                             int from, int to, const std::string& what);

// The text in code page `to`; raises EMediumText with the refusal.
std::string MediumTextIn(const text::CodePageConverter& converter, std::string_view text, int from, int to,
                         const std::string& what);

// A name of the medium (a template path, a list name, a member name) in the
// process code page; as it comes without a converter.
std::string MediumName(const MediumTextPages& text, std::string_view name, int mediumCodePage);

// The text as UTF-8 for a message: bytes that are not text of the code page
// shown as \xNN.
std::string ShownAsUtf8(const text::CodePageConverter& converter, std::string_view text, int codePage);

}  // namespace pellmark
