/*
 * Builds log lines from its arguments alone: the caller passes the clock reading, so equal input
 * gives equal lines.
 */
#include "engine/install/action_log.h"

#include <cstdio>

namespace pellmark::install {

std::string TimeStampText(const LocalTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

std::string OneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        // Unsigned, since plain char may be signed: a UTF-8 byte such as 0xC3 would then be
        // negative, fall below 0x20 and be escaped.
        const auto code = static_cast<unsigned char>(c);
        if (c == '\r') {
            line += "<CR>";
        } else if (c == '\n') {
            line += "<LF>";
        } else if ((code < 0x20 && c != '\t') || code == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "<0x%02X>", static_cast<unsigned>(code));
            line += escaped;
        } else {
            line += c;
        }
    }
    return line;
}

std::string LogLine(const LocalTime& time, const std::string& text) { return TimeStampText(time) + " " + OneLine(text); }

}  // namespace pellmark::install
