// install.cfg and finstall.cfg from arbitrary bytes: the text is read as an
// INI file into the whole configuration and, line by line, as a file list, a
// destination folder and an uninstall command line. Must not crash, hang or
// allocate without bound, and the decisions must keep their shape: three
// shortcut rows per [Desktop] entry, one file entry per non-empty line, no
// line end inside a value, paths without a macro unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/setup/destination_check.h"
#include "engine/setup/file_list.h"
#include "engine/setup/install_folder.h"
#include "engine/setup/memory_ini.h"
#include "engine/setup/product_title.h"
#include "engine/setup/section_entries.h"
#include "engine/setup/setup_config.h"
#include "engine/setup/setup_error.h"

namespace {

using namespace pellmark::setup;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// Answers every registry read with the line it was asked for, as a string.
class EchoRegistry : public RegistrySource {
public:
    RegistryValue Read(RegistryRoot, const std::string& subkey, const std::string&) const override {
        return {subkey.size() % 2 ? RegistryValue::Kind::String : RegistryValue::Kind::NotString, subkey};
    }
};

void CheckConfig(const MemoryIni& ini) {
    try {
        const SetupConfig config = ReadSetupConfig(ini, false);
        Require(config.desktop.size() == config.desktopEntries.size(), "one parsed entry per [Desktop] line");
        Require(ShortcutRows(config.desktop).size() == 3 * config.desktop.size(), "three rows per entry");
        for (const auto& line : config.textLines)
            if (line.text) Require(line.text->find('\n') == std::string::npos, "no line end in a value");
        const std::string folder =
            ProposedInstallFolder(config.settings.mainDirectory, config.settings.underProgramFiles, "C:\\WINDOWS",
                                  EchoRegistry());
        Require(!folder.empty() && folder.back() == '\\', "proposed folder ends with \\");
        const FolderContext folders(folder, "C:\\WINDOWS");
        for (const auto& entry : config.desktop) {
            const std::string target = ShortcutTargetPath(entry, folders);
            if (entry.target.empty() || entry.target[0] != '<') Require(target == entry.target, "no macro: unchanged");
        }
        (void)SummaryLines(folder, config.desktop, true, true);
    } catch (const ESetupConfigError&) {
    }
}

void CheckLines(const std::string& text) {
    const auto lines = SplitTextLines(text);
    const FolderContext folders("C:\\Program Files\\App", "C:\\WINDOWS");
    const std::string work = "C:\\WINDOWS\\Temp\\p2000_000000\\";
    size_t nonEmpty = 0;
    for (const auto& line : lines) {
        nonEmpty += !line.empty();
        Require(line.find_first_of("\r\n") == std::string::npos, "no line end inside a line");
        const MachineFolders machine = {"C:\\WINDOWS", {"C:\\Program Files"}, {"C:\\Users\\me\\Desktop"}};
        const auto refusal = CheckDestinationFolder(line, machine);
        Require(refusal == DestinationRefusal::None || *DestinationRefusalMessage(refusal), "a refusal has a message");
        if (refusal == DestinationRefusal::None) Require(line.find('=') == std::string::npos, "accepted folder has no =");
        (void)FindUninstallFolder(CommandLineArguments(line), [&](const std::string& key) {
            return std::optional<std::string>(key + "\\setup.exe " + key);
        });
        (void)ParseIniRegEntry(line);
    }
    Require(BuildFileLists(lines, folders, work).size() == nonEmpty, "one file entry per non-empty line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const MemoryIni ini(text);
    for (const auto& name : {"Setup Screen", "Desktop", "INI\\Registry"})
        for (const auto& line : ini.SectionLines(name))
            Require(line.find('\n') == std::string::npos, "no line end in a section line");
    CheckConfig(ini);
    CheckLines(text);
    return 0;
}
