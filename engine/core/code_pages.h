// Text in Windows code pages. Inside the program, text is in the process
// code page: UTF-8 (65001) where the system honours the program's manifest,
// the system's ANSI code page on older Windows. Text from outside (a medium's
// names and files, logs of earlier versions) is converted into it where it is
// read, and a text the target code page cannot hold is refused, never
// written with "?" in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellmark::text {

inline constexpr int kUtf8CodePage = 65001;

// The Windows code pages a legacy medium may be written in: 874, 932, 936,
// 949, 950 and 1250 to 1258.
const std::vector<int>& LegacyMediumCodePages();
bool IsLegacyMediumCodePage(int codePage);

bool IsAscii(std::string_view text);
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// The text without one leading UTF-8 byte order mark.
std::string_view WithoutUtf8Bom(std::string_view text);

// One character (a code point below U+110000) appended as UTF-8.
void AppendUtf8(std::string& out, uint32_t c);
// UTF-16 LE text (without its byte order mark) as UTF-8, and back; nullopt
// for half a unit, a lone surrogate or text that is not valid UTF-8.
std::optional<std::string> Utf16LeToUtf8(std::string_view utf16);
std::optional<std::string> Utf8ToUtf16Le(std::string_view utf8);

// The platform's conversions between a Windows code page (never 65001: the
// functions below handle UTF-8 themselves) and UTF-8. Exact only: no best
// fit, no "?" for what a code page lacks.
class CodePageConverter {
public:
    virtual ~CodePageConverter() = default;
    // nullopt: the bytes are not valid text of the code page, or the code
    // page is unknown.
    virtual std::optional<std::string> ToUtf8(std::string_view text, int codePage) const = 0;
    // nullopt: the UTF-8 holds a character the code page has no exact form
    // for (or is not valid UTF-8).
    virtual std::optional<std::string> FromUtf8(std::string_view utf8, int codePage) const = 0;
};

// iconv on POSIX systems; MultiByteToWideChar / WideCharToMultiByte on
// Windows (win32/os/code_pages_win32.cpp).
const CodePageConverter& PlatformCodePages();

// The text, in code page `from`, in code page `to`; either may be 65001.
// nullopt when the text is not valid in `from` or `to` cannot hold it. The
// same code page gives the text unchanged (UTF-8 is checked to be valid).
std::optional<std::string> ConvertText(const CodePageConverter& converter, std::string_view text, int from,
                                       int to);

// The first character of the UTF-8 text that the code page cannot hold, as
// UTF-8; nullopt when it holds every one (65001 holds all of valid UTF-8).
std::optional<std::string> FirstCharacterNotIn(const CodePageConverter& converter, std::string_view utf8,
                                               int codePage);

// What a refusal says of a text (UTF-8) that the code page cannot hold:
// <what> "<text>" holds the character "<lacking>", which code page <N> of
// this system cannot hold.
std::string NotHeldMessage(const std::string& what, const std::string& utf8, const std::string& lacking,
                           int codePage);

// The code pages of a process: the one its "...A" calls speak (GetACP()),
// and the system's own ANSI code page, which text without a mark of its own
// (media and logs of earlier versions) is in. On systems that honour the
// program's manifest the first is 65001 and the second is still the legacy
// one (1252 on a Western system).
struct ProcessCodePages {
    int process = kUtf8CodePage;
    int systemLegacy = 1252;
};

}  // namespace pellmark::text
