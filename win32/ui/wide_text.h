// Text of the UI layer on the way to Windows' UTF-16 ("...W") calls. Window
// texts, list items and message boxes take the process code page through
// their "...A" calls, but GDI's "...A" text functions (DrawTextA, TextOutA,
// GetTextExtentPoint32A) convert with the code page of the selected font's
// character set: even a DEFAULT_CHARSET font is realised as a Western one,
// so UTF-8 bytes would be drawn and measured as cp1252 characters. Text that
// is drawn or measured goes through here instead, converted from the process
// code page (CP_ACP) explicitly.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace pellmark::ui {

// The text of the process code page as UTF-16; bytes that are not valid
// there become U+FFFD, never dropped.
std::wstring Wide(std::string_view text);
// UTF-8 text (whatever the process code page) as UTF-16.
std::wstring WideFromUtf8(std::string_view utf8);
// UTF-16 back into the process code page.
std::string Narrow(std::wstring_view wide);
// UTF-16 as UTF-8 (whatever the process code page).
std::string Utf8FromWide(std::wstring_view wide);

// DrawTextW of the text; format as DrawText's (DT_CALCRECT measures).
int DrawProcessText(HDC dc, std::string_view text, RECT& rect, UINT format);
// TextOutW of the text at x, y with the DC's text alignment.
void TextOutProcessText(HDC dc, int x, int y, std::string_view text);
// The size of the text in the DC's font, counting its characters' glyphs.
SIZE ProcessTextExtent(HDC dc, std::string_view text);

}  // namespace pellmark::ui
