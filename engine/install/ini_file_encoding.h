// The encoding of an INI file a product entry writes into, as Windows'
// profile functions tell it: a UTF-16 LE byte order mark makes a Unicode
// file, a UTF-8 one a UTF-8 file, and a file without either is in the
// system's ANSI code page, whatever the writing process speaks. The file is
// decoded into the process code page, edited there (ini_editor.h) and
// written back in its own encoding; a legacy (or new) file that must hold a
// character its code page lacks becomes UTF-16 LE with a mark, all its text
// kept, since that is what every reader of the file can read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/code_pages.h"

namespace pellmark::install {

enum class IniEncoding { Legacy, Utf8, Utf16 };

struct IniFileText {
    IniEncoding encoding = IniEncoding::Legacy;  // a missing file: Legacy, no text
    std::string text;                           // in the process code page, without a mark
};

// The file's bytes decoded. nullopt when they are not valid text of their
// encoding, or hold a character the process code page cannot.
std::optional<IniFileText> DecodeIniFile(const text::CodePageConverter& converter, std::string_view bytes,
                                         const text::ProcessCodePages& pages);

// The bytes to write for the text (in the process code page): UTF-16 LE and
// UTF-8 with their marks; Legacy in the system's code page when it holds the
// whole text, else UTF-16 LE with its mark. nullopt when the text is not
// valid in the process code page.
std::optional<std::string> EncodeIniFile(const text::CodePageConverter& converter, const IniFileText& file,
                                         const text::ProcessCodePages& pages);

}  // namespace pellmark::install
