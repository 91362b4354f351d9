// Values changed in the text of an INI file the way the Windows profile
// functions change them, with every other byte of the text kept: section
// and key names compare without regard to case, the first section of a
// name and the first key of a name within it are the ones used, a key's
// line is rewritten in place ("key=value", the key as the file spells it),
// a new key goes after the last line of its section, a new section at the
// end of the text. New lines end as the text's first line does (CR LF in a
// text without one). The text is in one code page throughout; the caller
// decodes and encodes the file (ini_file_encoding.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellmark::install {

// The key's value as the profile functions read it (setup::MemoryIni).
std::optional<std::string> IniValueIn(std::string_view text, const std::string& section, const std::string& key);

// The text with section\key set to value (a value without CR, LF or NUL).
std::string WithIniValue(std::string_view text, const std::string& section, const std::string& key,
                         const std::string& value);

// The text without the key's line; a section left without any line but
// blank ones goes too, header and all. The text unchanged when the key is
// not there.
std::string WithoutIniValue(std::string_view text, const std::string& section, const std::string& key);

}  // namespace pellmark::install
