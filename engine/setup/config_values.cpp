#include "engine/setup/config_values.h"

#include <cctype>

namespace pellmark::setup {

std::string Trim(std::string_view text) {
    // The cast keeps bytes from 0x80 up from comparing as negative and being trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits only, no sign or prefix; the limit is the largest magnitude allowed.
std::optional<uint64_t> ParseMagnitude(std::string_view digits, unsigned base, uint64_t limit) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
        value = value * base + static_cast<unsigned>(d);
        // Checked after each digit: value is at most 0xFFFFFFFF before the next multiplication, so
        // 64 bits cannot overflow however long the text is.
        if (value > limit) return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<int32_t> ParseConfigInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    if (!text.empty() && text.front() == '$') {
        hex = true;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        text.remove_prefix(2);
    }
    // A negative decimal may be one larger in magnitude, which admits -2147483648.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    const auto magnitude = ParseMagnitude(text, hex ? 16 : 10, limit);
    if (!magnitude) return std::nullopt;
    // Negation is done unsigned, where it cannot overflow: 0x80000000 stays itself and becomes
    // -2147483648, and "-$FFFFFFFF" gives 1.
    const uint32_t bits = static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(*magnitude)
                                                         : static_cast<uint32_t>(*magnitude));
    return static_cast<int32_t>(bits);
}

std::string ReadString(const IniSource& ini, const std::string& section, const std::string& key,
                       const std::string& fallback) {
    return ini.Value(section, key).value_or(fallback);
}

std::optional<int32_t> ReadOptionalInteger(const IniSource& ini, const std::string& section, const std::string& key) {
    const auto text = ini.Value(section, key);
    return text ? ParseConfigInteger(*text) : std::nullopt;
}

int32_t ReadInteger(const IniSource& ini, const std::string& section, const std::string& key, int32_t fallback) {
    return ReadOptionalInteger(ini, section, key).value_or(fallback);
}

bool ReadBool(const IniSource& ini, const std::string& section, const std::string& key, bool fallback) {
    // "0x0" is false and "-1" true, while "yes" is no integer and so gives the fallback.
    const auto value = ReadOptionalInteger(ini, section, key);
    return value ? *value != 0 : fallback;
}

}  // namespace pellmark::setup
