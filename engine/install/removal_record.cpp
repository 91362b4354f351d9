/*
 * Writes the identity of a removal run as one line of text, reads such a text back strictly, and
 * words the two messages about a recorded removal.
 */
#include "engine/install/removal_record.h"

#include <charconv>
#include <string_view>

namespace pellmark::install {
namespace {

// The parse takes no sign and no leading blank and must reach the end of the text, so "12x", "
// 12", 0 and an overflowing number all give nullopt.
std::optional<uint64_t> Number(std::string_view text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value == 0) return std::nullopt;
    return value;
}

}  // namespace

std::string UninstallRunText(const RunIdentity& run) {
    return std::to_string(run.processId) + " " + std::to_string(run.startTime);
}

std::optional<RunIdentity> ParseUninstallRun(const std::string& text) {
    // The first blank divides the text; a second one stays in the right-hand part, where Number
    // refuses it.
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::optional<uint64_t> process = Number(std::string_view(text).substr(0, blank));
    const std::optional<uint64_t> started = Number(std::string_view(text).substr(blank + 1));
    // The range check comes before the narrowing cast, which would turn 4294967297 into process id
    // 1.
    if (!process || !started || *process > UINT32_MAX) return std::nullopt;
    return RunIdentity{static_cast<uint32_t>(*process), *started};
}

std::string UnfinishedRemovalText(const std::string& title) {
    return "The last removal of " + title + " did not finish; Setup finishes it now.";
}

std::string RemovalRunningText(const std::string& title) {
    return title + " is being removed by another run.";
}

}  // namespace pellmark::install
