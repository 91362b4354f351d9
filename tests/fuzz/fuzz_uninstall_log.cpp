// uninstaller.cfg from arbitrary bytes: the text is read as a log, written
// out again and read back. Must not crash or hang, a log read back must
// render exactly as before (nothing lost, nothing reordered), merging a log
// with itself changes nothing, and every INI or registry entry the text's
// lines would make can be recorded in the log.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/install/ini_reg_entry.h"
#include "engine/install/uninstall_log.h"
#include "engine/setup/file_list.h"

namespace {

using namespace pellmark::install;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void CheckEntries(const std::string& text) {
    UninstallLog log;
    for (const auto& line : pellmark::setup::SplitTextLines(text)) {
        const IniRegEntry entry = ParseIniRegEntry(line, "C:\\WINDOWS");
        switch (entry.kind) {
            case IniRegKind::Ini:
                Require(entry.iniFile.rfind("C:\\WINDOWS\\", 0) == 0, "INI file below the Windows directory");
                Require(log.Add(LogSection::Files, entry.iniFile), "INI file loggable");
                break;
            case IniRegKind::Registry:
                Require(log.Add(LogSection::Registry, entry.logKey), "registry key loggable");
                break;
            case IniRegKind::Skipped:
                Require(!entry.why.empty(), "a skipped entry says why");
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const UninstallLog log = UninstallLog::Parse(text);
    const std::string rendered = log.Render();
    const UninstallLog back = UninstallLog::Parse(rendered);
    Require(back.Render() == rendered, "a log read back renders the same");
    Require(back.Title() == log.Title(), "the title reads back");
    Require(UninstallLog::Merge(log, back).Render() == rendered, "merging a log with itself changes nothing");
    CheckEntries(text);
    return 0;
}
