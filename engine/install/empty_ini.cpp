/*
 * Goes through the text line by line and stops at the first one that is neither blank nor a
 * section header; empty text counts as empty.
 */
#include "engine/install/empty_ini.h"

namespace pellmark::install {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return line;
}

// The line must not be empty, because front() needs a character; the caller tests that first.
bool IsSectionHeader(std::string_view line) { return line.front() == '[' && line.find(']') != std::string_view::npos; }

}  // namespace

bool IniTextIsEmpty(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trimmed(text.substr(start, end - start));
        // A stray NUL or other byte on its own is content too: only blanks go.
        if (!line.empty() && !IsSectionHeader(line)) return false;
        // CR LF yields an extra empty line between the two characters, which does no harm.
        start = end + 1;
    }
    return true;
}

}  // namespace pellmark::install
