#include "engine/setup/desktop_entries.h"

#include "engine/core/paths.h"
#include "engine/core/text.h"

namespace pellmark::setup {

DesktopEntry ParseDesktopEntry(const std::string& text) {
    std::string rest = text, field;
    DesktopEntry entry;
    auto next = [&]() -> std::string& {
        SplitAtFirst(rest, ',', field);
        return field;
    };
    entry.programName = next();
    entry.target = next();
    entry.startMenu = next() == "X";
    entry.desktop = next() == "X";
    entry.quickLaunch = next() == "X";
    entry.iconSource = next();
    entry.folder = next();
    entry.iconFile = FileNameOf(next());
    return entry;
}

std::string ShortcutTargetPath(const DesktopEntry& entry, const FolderContext& folders) {
    return ExpandPathMacro(entry.target, folders);
}

std::string IconSourcePath(const DesktopEntry& entry, const std::string& workDir) {
    // No separator is added, so workDir has to end in one; "C:\app.exe" adds "app.exe" and a bare
    // "C:\" adds nothing.
    return workDir + (entry.iconSource.size() > 3 ? entry.iconSource.substr(3) : std::string());
}

const char* ShortcutPlaceText(ShortcutPlace place) {
    switch (place) {
        case ShortcutPlace::StartMenu: return "StartMenu";
        case ShortcutPlace::Desktop: return "Desktop";
        case ShortcutPlace::QuickLaunch: return "Quick Launch";
    }
    return "";
}

std::vector<ShortcutRow> ShortcutRows(const std::vector<DesktopEntry>& entries) {
    std::vector<ShortcutRow> rows;
    rows.reserve(entries.size() * 3);
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto& e = entries[k];
        // Rows are made for unset places too; leaving one out would shift the positions after it.
        rows.push_back({k, ShortcutPlace::StartMenu, e.programName, e.startMenu});
        rows.push_back({k, ShortcutPlace::Desktop, e.programName, e.desktop});
        rows.push_back({k, ShortcutPlace::QuickLaunch, e.programName, e.quickLaunch});
    }
    return rows;
}

std::vector<std::string> SummaryLines(const std::string& installFolder, const std::vector<DesktopEntry>& entries,
                                      bool folderOnStartMenu, bool folderOnDesktop) {
    std::vector<std::string> lines = {"Install To: " + installFolder, "", "Folders:"};
    for (const auto& e : entries) {
        lines.push_back(e.folder + ": " + e.programName);
        // The two flags apply to the whole list, not to the entry's own places.
        if (folderOnDesktop) lines.push_back(e.folder + " Desktop : " + e.programName);
        if (folderOnStartMenu) lines.push_back(e.folder + " StartMenu : " + e.programName);
    }
    return lines;
}

}  // namespace pellmark::setup
