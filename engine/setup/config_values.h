// What a configuration value means: integers in their three notations,
// Booleans, colours (RGB or a system colour), plus the text helpers the
// configuration readers share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/text.h"
#include "engine/setup/ini_source.h"

namespace pellmark::setup {

// The text without leading and trailing blanks and control characters.
std::string Trim(std::string_view text);

// Section and key names compare as ASCII without regard to case.
using pellmark::EqualsIgnoringCase;
using pellmark::UpperCaseAscii;

// A 32-bit signed integer: decimal ("-12"), or hexadecimal after "0x", "0X"
// or "$" ("$FF", "-0x10"), optionally signed and after leading blanks. Hex
// may use all 32 bits ("$80000005" is negative). nullopt for anything else:
// empty text, stray characters, a decimal outside the 32-bit range, more than
// eight significant hex digits.
std::optional<int32_t> ParseConfigInteger(std::string_view text);

// A colour value: 0x00BBGGRR, or with the top bit set a system colour whose
// index (for the system's colour table) is the low byte.
using TColor = int32_t;
inline constexpr TColor clBlue = 0x00FF0000;
inline constexpr TColor clBlack = 0;
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline bool IsSystemColor(TColor color) { return color < 0; }
inline int SystemColorIndex(TColor color) { return static_cast<int>(static_cast<uint32_t>(color) & 0xFF); }

// Typed reads: an absent key, or a value that is not an integer, gives the
// default. A Boolean is an integer, 0 false and anything else true.
std::string ReadString(const IniSource& ini, const std::string& section, const std::string& key,
                       const std::string& fallback);
int32_t ReadInteger(const IniSource& ini, const std::string& section, const std::string& key, int32_t fallback);
bool ReadBool(const IniSource& ini, const std::string& section, const std::string& key, bool fallback);
std::optional<int32_t> ReadOptionalInteger(const IniSource& ini, const std::string& section, const std::string& key);

}  // namespace pellmark::setup
