#include "engine/core/run_marker.h"

#include <charconv>
#include <string_view>

namespace pellmark {
namespace {

std::optional<uint64_t> Number(std::string_view text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::string RunMarkerText(const RunMarker& marker) {
    const std::string kind = marker.kind.substr(0, marker.kind.find_first_of("\r\n"));
    return "[Run]\r\nProcess=" + std::to_string(marker.run.processId) +
           "\r\nStarted=" + std::to_string(marker.run.startTime) + "\r\nKind=" + kind + "\r\n";
}

std::optional<RunMarker> ParseRunMarker(const std::string& text) {
    std::optional<uint64_t> process, started;
    std::optional<std::string> kind;
    bool inRun = false;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '[') {
            inRun = line == "[Run]";
            continue;
        }
        if (!inRun) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view name = line.substr(0, equals), value = line.substr(equals + 1);
        if (name == "Process") process = Number(value);
        else if (name == "Started") started = Number(value);
        else if (name == "Kind") kind = std::string(value);
        if ((name == "Process" && !process) || (name == "Started" && !started)) return std::nullopt;
    }
    if (!process || !started || !kind || *process == 0 || *process > UINT32_MAX || *started == 0)
        return std::nullopt;
    return RunMarker{{static_cast<uint32_t>(*process), *started}, *kind};
}

}  // namespace pellmark
