/*
 * Folds ASCII case, cuts fields off strings and converts bytes to and from hex text, keeping no
 * state between calls. The splitters shorten the caller's string in place, so repeated calls walk
 * a list, as the font-style parser does. Hex decoding rejects its whole input as soon as
 * HexDigitValue returns -1.
 */
#include "engine/core/text.h"

namespace pellmark {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string UpperCaseAscii(std::string text) {
    for (char& c : text) c = UpperAscii(c);
    return text;
}

std::string LowerCaseAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

void SplitAtFirst(std::string& text, char separator, std::string& head) {
    const auto p = text.find(separator);
    if (p == std::string::npos) {
        head = std::move(text);
        // A moved-from string has unspecified contents, so it is emptied explicitly.
        text.clear();
        return;
    }
    head = text.substr(0, p);
    // The separator goes too: "a,b,c" leaves head "a" and text "b,c"; "a," leaves text empty.
    text.erase(0, p + 1);
}

void SplitAtLast(std::string& text, char separator, std::string& tail) {
    const auto k = text.rfind(separator);
    if (k == std::string::npos) {
        tail = std::move(text);
        text.clear();
        return;
    }
    tail = text.substr(k + 1);
    text.erase(k);
}

FontStyles FontStylesFromText(std::string text) {
    FontStyles styles = 0;
    std::string field;
    // Each pass removes at least a comma, so the loop ends; "fsBold,fsItalic" yields 1, the last
    // name staying unread.
    while (text.find(',') != std::string::npos) {
        SplitAtFirst(text, ',', field);
        if (field == "fsBold") styles |= fsBold;
        else if (field == "fsItalic") styles |= fsItalic;
        else if (field == "fsUnderline") styles |= fsUnderline;
        else if (field == "fsStrikeOut") styles |= fsStrikeOut;
    }
    return styles;
}

std::string HexOfBytes(std::string_view bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, byte 0xE9 would be negative and index before the digits; unsigned,
        // it gives 14 and 9, "e9".
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

int HexDigitValue(char c, bool upperCaseOnly) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (!upperCaseOnly && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> BytesOfHex(std::string_view hex, bool upperCaseOnly) {
    // An even count keeps hex[i + 1] in range below; empty input passes and yields an empty
    // string, not nullopt.
    if (hex.size() % 2) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i], upperCaseOnly), low = HexDigitValue(hex[i + 1], upperCaseOnly);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

}  // namespace pellmark
