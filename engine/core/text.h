// Field splitting, ASCII case folding and font-style parsing: how every comma-
// or TAB-separated field of the configuration and log files is taken apart
// and compared.
#pragma once

#include <string>
#include <string_view>

namespace pellmark {

// Case folding of ASCII letters only, whatever the C locale says: file,
// section, key and device names compare this way, and a locale set by a host
// program must not change which names match.
std::string UpperCaseAscii(std::string text);
std::string LowerCaseAscii(std::string text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// head := text before the first separator; text := what follows it. Without a
// separator head takes the whole text and text becomes empty.
void SplitAtFirst(std::string& text, char separator, std::string& head);

// tail := text after the last separator; text := what precedes it. Without a
// separator tail takes the whole text and text becomes empty.
void SplitAtLast(std::string& text, char separator, std::string& tail);

// The platform's font style bits.
enum FontStyle : unsigned {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};
using FontStyles = unsigned;

// "fsBold,fsItalic," -> bold | italic. Only fields followed by a comma count;
// names are case-sensitive; unknown names are skipped.
FontStyles FontStylesFromText(std::string text);

}  // namespace pellmark
