// Field splitting, ASCII case folding and font-style parsing: how every comma-
// or TAB-separated field of the configuration and log files is taken apart
// and compared.
#pragma once

#include <optional>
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

// Two hex digits a byte, in lower case ("0a") or, asked for, upper case.
std::string HexOfBytes(std::string_view bytes, bool upperCase = false);
// A hex digit's value, -1 for any other character; upperCaseOnly refuses
// "a".."f".
int HexDigitValue(char c, bool upperCaseOnly = false);
// The bytes two hex digits each stand for; nullopt for an odd count or a
// character that is no hex digit (as HexDigitValue takes them).
std::optional<std::string> BytesOfHex(std::string_view hex, bool upperCaseOnly = false);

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
