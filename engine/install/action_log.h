// A log of a setup run: one line for each action, each with the time it
// happened. The engine words the actions (action_texts.h); a sink keeps the
// lines (a file on Windows, a list in tests) and adds the time stamp.
#pragma once

#include <string>

namespace pellmark::install {

class ActionLog {
public:
    virtual ~ActionLog() = default;
    // One action. The sink stamps it with the time and keeps it on one line
    // (LogLine), so a value holding a line break cannot start a false line.
    virtual void Write(const std::string& text) = 0;
};

// A run without a log.
class NullActionLog : public ActionLog {
public:
    void Write(const std::string&) override {}
};

// A reading of the local clock, as the system gives it.
struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

// "YYYY-MM-DD HH:MM:SS", each field padded with zeros.
std::string TimeStampText(const LocalTime& time);

// The text on one line: CR and LF shown as "<CR>" and "<LF>", any other
// control character (a tab aside) as "<0xNN>". "<" and ">" never occur in
// Windows paths, so an escape cannot be mistaken for part of a path.
std::string OneLine(const std::string& text);

// The line as the log keeps it, without its line end: the time stamp, a
// blank and the text on one line.
std::string LogLine(const LocalTime& time, const std::string& text);

}  // namespace pellmark::install
