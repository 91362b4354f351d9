/*
 * Cuts delimited text in place, so that a caller can take one field after another from the same
 * string, as FontStylesFromText does to gather its bits.
 */
#include "engine/core/text.h"

namespace pellmark {

void SplitAtFirst(std::string& text, char separator, std::string& head) {
    const auto p = text.find(separator);
    if (p == std::string::npos) {
        head = std::move(text);
        text.clear();
        return;
    }
    // "a,b,c" leaves "a" in head and "b,c" in text. The two must be different strings, since head
    // is assigned before text is shortened.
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
