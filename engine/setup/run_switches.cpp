/*
 * Splits the switches of an unattended run off the front of the argument line. TakeRunSwitches
 * moves a string_view along the caller's string, cuts one token per round with NextToken and stops
 * at the first token it does not know. What remains is copied into the result, so no view outlives
 * the call.
 */
#include "engine/setup/run_switches.h"

#include <string_view>

namespace pellmark::setup {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    text = SkipBlanks(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Unquoted(std::string_view text) {
    text = TrimBlanks(text);
    // The size check keeps a lone quote from counting as both ends of a pair.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// The next token: up to the next blank, with a quoted part kept whole
// (/LOG="C:\a b\x.log").
std::string_view NextToken(std::string_view text) {
    size_t end = 0;
    bool quoted = false;
    while (end < text.size() && (quoted || !IsBlank(text[end]))) {
        if (text[end] == '"') quoted = !quoted;
        ++end;
    }
    return text.substr(0, end);
}

}  // namespace

RunSwitches TakeRunSwitches(const std::string& arguments) {
    RunSwitches switches;
    std::string_view rest = SkipBlanks(arguments);
    while (!rest.empty()) {
        // Tested before a token is cut, because an unquoted folder may hold blanks: /D=C:\My App
        // gives C:\My App.
        if (rest.substr(0, 3) == "/D=") {
            switches.destination = Unquoted(rest.substr(3));
            rest = {};
            break;
        }
        const std::string_view token = NextToken(rest);
        if (token == "/S") {
            switches.silent = true;
        } else if (token == "/NORESTART") {
            switches.noRestart = true;
        } else if (token == "/LAUNCH") {
            switches.launch = true;
        } else if (token.substr(0, 5) == "/LOG=" && token.size() > 5) {
            switches.logFile = Unquoted(token.substr(5));
        } else {
            // An unknown token, or "/LOG=" with no file after it, stays in rest together with all
            // that follows.
            break;
        }
        rest = SkipBlanks(rest.substr(token.size()));
    }
    switches.rest = std::string(rest);
    return switches;
}

}  // namespace pellmark::setup
