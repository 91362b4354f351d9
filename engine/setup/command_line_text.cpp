#include "engine/setup/command_line_text.h"

#include "engine/setup/product_title.h"
#include "engine/setup/run_switches.h"

namespace pellmark::setup {

std::optional<std::string> CommandLinePathRefusal(const text::CodePageConverter& converter,
                                                  const std::string& commandLineUtf8, int processCodePage) {
    if (processCodePage == text::kUtf8CodePage || text::IsAscii(commandLineUtf8)) return std::nullopt;
    const RunSwitches switches = TakeRunSwitches(CommandLineArguments(commandLineUtf8));
    const std::pair<const char*, const std::optional<std::string>*> paths[] = {
        {"The folder", &switches.destination}, {"The log file", &switches.logFile}};
    for (const auto& [what, path] : paths) {
        if (!*path) continue;
        if (const auto lacking = text::FirstCharacterNotIn(converter, **path, processCodePage)) {
            return text::NotHeldMessage(what, **path, *lacking, processCodePage);
        }
    }
    return std::nullopt;
}

}  // namespace pellmark::setup
