// A read-only multi-line "Edit" with scroll bars and without word wrap; the
// keys a reader uses (Page Up/Down, arrows) scroll it.
#pragma once

#include <string>
#include <vector>

#include "win32/ui/window.h"

namespace pellmark::ui {

class Memo : public Window {
public:
    Memo(Window& parent, int left, int top, int width, int height);

    void Clear();
    void AddLine(const std::string& line);
    void SetLines(const std::vector<std::string>& lines);
    // The lines as shown (split at CR LF).
    std::vector<std::string> Lines() const;

    HBRUSH OnControlColor(HDC dc) override;

private:
    std::vector<std::string> lines_;  // kept so that empty lines at the start survive AddLine
};

}  // namespace pellmark::ui
