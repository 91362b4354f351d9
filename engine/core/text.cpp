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
        text.clear();
        return;
    }
    head = text.substr(0, p);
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
    while (text.find(',') != std::string::npos) {
        SplitAtFirst(text, ',', field);
        if (field == "fsBold") styles |= fsBold;
        else if (field == "fsItalic") styles |= fsItalic;
        else if (field == "fsUnderline") styles |= fsUnderline;
        else if (field == "fsStrikeOut") styles |= fsStrikeOut;
    }
    return styles;
}

}  // namespace pellmark
