/*
 * Keeps the lines in lines_ and mirrors them into the edit control: AddLine and Clear both go
 * through SetLines, which stores and joins them, while Lines splits the control's own text again.
 */
#include "win32/ui/memo.h"

namespace pellmark::ui {

Memo::Memo(Window& parent, int left, int top, int width, int height) {
    CreateControl("Edit", "",
                  WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                      ES_AUTOHSCROLL,
                  WS_EX_CLIENTEDGE, parent, left, top, width, height);
}

void Memo::Clear() { SetLines({}); }

void Memo::AddLine(const std::string& line) {
    lines_.push_back(line);
    SetLines(std::vector<std::string>(lines_));
}

void Memo::SetLines(const std::vector<std::string>& lines) {
    lines_ = lines;
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The break goes between lines, not after the last: "a" and "b" become "a\r\nb".
        if (i) text += "\r\n";
        text += lines[i];
    }
    SetText(text);
}

std::vector<std::string> Memo::Lines() const {
    std::vector<std::string> lines;
    const std::string text = Text();
    // No text means no lines, so a single empty line passed to SetLines does not come back.
    if (text.empty()) return lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        // Steps over CR and LF; after a trailing break the next round adds one last empty line.
        start = end + 2;
    }
    return lines;
}

// Read-only edits ask for the colours of static text; a memo keeps the
// window colour of an edit.
HBRUSH Memo::OnControlColor(HDC dc) {
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return GetSysColorBrush(COLOR_WINDOW);
}

}  // namespace pellmark::ui
