/*
 * Works out what an install run may copy, which shortcut files it saves and which keys the
 * uninstall log gets for them, writing nothing itself. CheckPayloadLines turns file-list lines
 * into entries with a verdict, and the run hands the usable ones to FindLaterUses to learn when a
 * source is still needed. PlanShortcuts fills one plan per desktop entry through ShortcutPlanner,
 * whose call order fixes the order of links and log keys. An empty reason string means accepted.
 * The work folder and the shell folders are joined to names as they stand, so they must end with a
 * backslash.
 */
#include "engine/install/install_plan.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/paths.h"
#include "engine/core/text.h"
#include "engine/install/finish_actions.h"
#include "engine/install/safe_names.h"

namespace pellmark::install {

WindowsFolders::WindowsFolders(const std::string& windowsDir) {
    // Stripped first so that "C:\Windows" and "C:\Windows\" give the same four folders, without a
    // doubled backslash.
    const std::string windows = StripTrailingBackslash(windowsDir);
    folders_ = {windows + "\\", windows + "\\System\\", windows + "\\System32\\", windows + "\\Fonts\\"};
}

// Matches one of the four folders itself, not what lies below it: "C:\Windows\System32\drivers\"
// is not contained.
bool WindowsFolders::Contains(const std::string& folder) const {
    return std::any_of(folders_.begin(), folders_.end(), [&](const std::string& f) { return SamePath(f, folder); });
}

std::vector<std::string> FolderChain(const std::string& folder) {
    std::vector<std::string> chain;
    if (folder.empty()) return chain;
    chain.push_back(folder);
    // Each search starts left of the last cut: "A\B\C" is cut at 3, then at 1. The test cut > 0
    // adds no empty name for a leading backslash, and keeps cut - 1 from wrapping round to a
    // search from the end again.
    for (auto cut = folder.rfind('\\'); cut != std::string::npos && cut > 0; cut = folder.rfind('\\', cut - 1))
        chain.push_back(folder.substr(0, cut));
    return chain;
}

LaterUses FindLaterUses(const std::vector<setup::FileEntry>& entries) {
    // The key SamePath compares by: no trailing "\", "/" as "\", no case.
    auto pathKey = [](const std::string& path) {
        std::string key = StripTrailingBackslash(path);
        for (char& c : key)
            if (c == '/') c = '\\';
        key = LowerCaseAscii(key);
        return key;
    };
    LaterUses uses;
    uses.targetRepeats.assign(entries.size(), false);
    uses.sourceUsed.assign(entries.size(), false);
    std::unordered_set<std::string> targets, sources;
    // Walks from the last entry to the first, so a failed insert means that a later entry already
    // has the key. With targets T, U, T the flags are true, false, false: the last writer of a
    // target is never marked. The test comes before the decrement, so an empty list runs no pass
    // and the unsigned index stays in range.
    for (size_t i = entries.size(); i-- > 0;) {
        // Targets go in exactly as spelled, unlike sources: two that differ only in case do not
        // count as a repeat.
        uses.targetRepeats[i] = !targets.insert(entries[i].target).second;
        uses.sourceUsed[i] = !sources.insert(pathKey(entries[i].source)).second;
    }
    return uses;
}

namespace {

bool IsKeyword(const std::string& field) {
    return std::find(setup::kPathKeywords.begin(), setup::kPathKeywords.end(), field) != setup::kPathKeywords.end();
}

// Why a file-list line must not be installed, "" when it may. The line is
// taken apart as the file list does: TAB-ended fields, comma-ended fields,
// then the file's recorded source path.
std::string PayloadLineProblem(const std::string& line, const setup::FileEntry& entry) {
    // The loops below consume this copy field by field; what is left is the source path.
    // "Installation Directory,C:\docs\a.txt" leaves "C:\docs\a.txt".
    std::string rest = line, field;
    for (const char separator : {'\t', ','}) {
        while (rest.find(separator) != std::string::npos) {
            SplitAtFirst(rest, separator, field);
            if (IsKeyword(field)) continue;
            if (const NameProblem problem = CheckRelativeName(field, true); problem != NameProblem::None)
                return "the folder name \"" + field + "\" " + NameProblemText(problem);
        }
    }
    if (FolderOf(entry.target).empty()) return "the line names no destination folder";
    // A first field that is no keyword leaves the destination relative: it
    // would land wherever the run's current folder is, and never be logged.
    if (!IsFullPath(entry.target)) return "the line names no destination folder (its first field is no keyword)";

    const std::string fileName = FileNameOf(rest);
    // Returns before the source path is checked, since a folder entry copies nothing.
    if (fileName.empty()) return "";  // a folder to create
    if (const NameProblem problem = CheckRelativeName(fileName, false); problem != NameProblem::None)
        return "the file name \"" + fileName + "\" " + NameProblemText(problem);
    // The copy is read from, and later deleted in, the work folder: its
    // place there must not lead out of it.
    const std::string inWorkFolder = rest.size() > 3 ? rest.substr(3) : std::string();
    // The first three characters, the drive's "C:\", are dropped: "C:\docs\a.txt" is checked as
    // "docs\a.txt".
    if (const NameProblem problem = CheckRelativeName(inWorkFolder, true); problem != NameProblem::None)
        return "the source path \"" + rest + "\" " + NameProblemText(problem);
    return "";
}

}  // namespace

// Unusable lines stay in the result, in list order, so that the caller can report and count them.
// Lines that parse to no entry are left out, so an index here need not match one in lines.
std::vector<PayloadLine> CheckPayloadLines(const std::vector<std::string>& lines, const setup::FolderContext& folders,
                                           const std::string& workDir) {
    std::vector<PayloadLine> checked;
    for (const auto& line : lines) {
        auto entry = setup::ParseFileListLine(line, folders, workDir);
        if (!entry) continue;
        PayloadLine payload{std::move(*entry), true, ""};
        // The entry was moved into payload above, so the check must read it from there.
        payload.why = PayloadLineProblem(line, payload.entry);
        payload.usable = payload.why.empty();
        checked.push_back(std::move(payload));
    }
    return checked;
}

std::vector<std::string> PayloadFilesUsedBesidesTheList(const setup::SetupConfig& config, const std::string& workDir) {
    std::vector<std::string> used = {workDir + "license.txt"};
    // An unset picture is passed over; joined to workDir it would name the work folder itself.
    for (const std::string* picture : {&config.settings.logoFile, &config.settings.backgroundBitmap})
        if (!picture->empty()) used.push_back(workDir + *picture);
    for (const FollowUpProgram& program : FollowUpPrograms(config.launchEntries, workDir))
        if (!program.path.empty()) used.push_back(program.path);
    return used;
}

// Judges only the lines it is given. The run later appends setup's own files to its list; lines
// for those passed in here could count as something to install and hide an otherwise unusable
// list.
std::string NothingToInstallReason(const setup::SetupConfig& config, const std::vector<std::string>& fileListLines,
                                   const setup::FolderContext& folders, const std::string& workDir,
                                   const std::vector<std::string>& payloadMembers) {
    const std::vector<PayloadLine> lines = CheckPayloadLines(fileListLines, folders, workDir);
    if (std::any_of(lines.begin(), lines.end(), [](const PayloadLine& line) { return line.usable; })) return "";
    // No line is usable here, so the first one's reason is set. The count leaves out lines that
    // are no entry: three bad lines among blank ones read "none of its 3 lines can be used". Both
    // wordings open the parenthesis that the return closes.
    if (!lines.empty()) {
        const std::string which = lines.size() == 1 ? "its one line cannot be used ("
                                                    : "none of its " + std::to_string(lines.size()) +
                                                          " lines can be used (the first: ";
        return "finstall.cfg names nothing that can be installed: " + which + lines.front().why + ")";
    }
    const std::vector<std::string> used = PayloadFilesUsedBesidesTheList(config, workDir);
    // One member in use is enough: a payload of five files with license.txt among them is let
    // through.
    const bool anyUsed = std::any_of(payloadMembers.begin(), payloadMembers.end(), [&](const std::string& member) {
        return std::any_of(used.begin(), used.end(), [&](const std::string& path) { return SamePath(path, member); });
    });
    if (payloadMembers.empty() || anyUsed) return "";
    const size_t count = payloadMembers.size();
    return "finstall.cfg names no file to install, and nothing else uses the payload's " +
           (count == 1 ? std::string("one file") : std::to_string(count) + " files");
}

// Ends with a backslash because link names are appended to it directly.
std::string QuickLaunchFolder(const std::string& windowsDir) {
    return StripTrailingBackslash(windowsDir) + "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\";
}

namespace {

// Why an entry gets no shortcuts, "" when it may have them.
std::string ShortcutEntryProblem(const setup::DesktopEntry& entry, const std::string& target) {
    if (const NameProblem problem = CheckRelativeName(entry.programName, false); problem != NameProblem::None)
        return "the shortcut name \"" + entry.programName + "\" " + NameProblemText(problem);
    // An empty folder is valid and means the entry has no group.
    if (!entry.folder.empty())
        if (const NameProblem problem = CheckRelativeName(entry.folder, true); problem != NameProblem::None)
            return "the shortcut folder \"" + entry.folder + "\" " + NameProblemText(problem);
    if (target.empty()) return "the shortcut \"" + entry.programName + "\" names no program";
    return "";
}

// Keeps the first spelling and position of a path, so a later call for the same path cannot
// reorder the list.
void AddOnce(std::vector<std::string>& list, const std::string& path) {
    if (std::none_of(list.begin(), list.end(), [&](const std::string& p) { return SamePath(p, path); }))
        list.push_back(path);
}

// Builds the plan; F empty means the group folder is the shell folder itself.
class ShortcutPlanner {
public:
    // The planner holds references to the plan and to the entry's folder text, so both must
    // outlive it.
    ShortcutPlanner(const setup::DesktopEntry& entry, ShortcutPlan& plan)
        : plan_(plan), folder_(entry.folder), link_(entry.programName + ".lnk"), chain_(FolderChain(entry.folder)) {}

    // Without a group folder this names the same file as SaveDirect for the same base, and AddOnce
    // keeps just one.
    void SaveInGroup(const std::string& base) { AddOnce(plan_.linkFiles, Group(base) + link_); }
    void SaveDirect(const std::string& base) { AddOnce(plan_.linkFiles, base + link_); }

    // For base "C:\Programs\", folder "A\B" and program "X" this logs the folders
    // "C:\Programs\A\B" and "C:\Programs\A", then the file "C:\Programs\A\B\X.lnk".
    void LogGroup(const std::string& base) {
        for (const auto& name : chain_) AddOnce(plan_.logFolders, base + name);
        AddOnce(plan_.logFiles, Group(base) + link_);
    }
    void LogGroupFolders(const std::string& base) {
        for (const auto& name : chain_) AddOnce(plan_.logFolders, base + name);
    }
    void LogDirect(const std::string& base) { AddOnce(plan_.logFiles, base + link_); }

private:
    std::string Group(const std::string& base) const { return folder_.empty() ? base : base + folder_ + "\\"; }

    ShortcutPlan& plan_;
    const std::string& folder_;
    std::string link_;
    std::vector<std::string> chain_;
};

// Tests the log keys, not linkFiles; one key that fails rejects the whole plan.
bool EveryKeyReadsBack(const ShortcutPlan& plan) {
    const auto readsBack = [](const std::string& key) { return LogKeyReadsBack(key); };
    return std::all_of(plan.logFolders.begin(), plan.logFolders.end(), readsBack) &&
           std::all_of(plan.logFiles.begin(), plan.logFiles.end(), readsBack);
}

}  // namespace

ShortcutPlan PlanShortcuts(const setup::DesktopEntry& entry, const ShortcutChoice& choice,
                           const ShortcutFolders& shell, const setup::FolderContext& folders) {
    ShortcutPlan plan;
    plan.link.target = setup::ExpandPathMacro(entry.target, folders);
    plan.why = ShortcutEntryProblem(entry, plan.link.target);
    // Returns a fresh plan, because this one already holds a target and a skipped entry must carry
    // only its reason.
    if (!plan.why.empty()) return {{}, {}, {}, {}, plan.why};
    plan.link.workingFolder = FolderOf(plan.link.target);
    // Only the file name of the configured icon counts; its folder is replaced by the installation
    // folder.
    const std::string iconName = FileNameOf(entry.iconFile);
    if (!iconName.empty()) plan.link.iconFile = folders.InstallFolder() + iconName;

    ShortcutPlanner planner(entry, plan);
    // The desktop check box also saves the group in the programs folder. The start menu box alone
    // does not, and with neither box set the programs folder is the default.
    if (choice.folderOnDesktop) {
        planner.SaveInGroup(shell.desktop);
        planner.SaveInGroup(shell.programs);
    }
    if (choice.folderOnStartMenu) planner.SaveInGroup(shell.startMenu);
    if (!choice.folderOnDesktop && !choice.folderOnStartMenu) planner.SaveInGroup(shell.programs);
    if (choice.desktop) planner.SaveDirect(shell.desktop);
    if (choice.startMenu) planner.SaveDirect(shell.startMenu);
    if (choice.quickLaunch) planner.SaveDirect(shell.quickLaunch);

    // The log has its own order, apart from that of the saves. The start menu's group folders come
    // first whatever was chosen, so LogGroup for the start menu further down adds only its file
    // key.
    planner.LogGroupFolders(shell.startMenu);
    if (choice.startMenu) planner.LogDirect(shell.startMenu);
    if (choice.desktop) planner.LogDirect(shell.desktop);
    if (choice.quickLaunch) planner.LogDirect(shell.quickLaunch);
    if (choice.folderOnDesktop) planner.LogGroup(shell.desktop);
    if (choice.folderOnStartMenu) planner.LogGroup(shell.startMenu);
    // Logged for every choice, so the log keys are not a mirror of linkFiles.
    planner.LogGroup(shell.programs);

    // Checked once all keys are known, so an entry is planned whole or not at all.
    if (!EveryKeyReadsBack(plan)) {
        const std::string why = "the shortcut \"" + entry.programName + "\" in \"" + entry.folder +
                                "\" cannot be recorded in the uninstall log";
        return {{}, {}, {}, {}, why};
    }
    return plan;
}

}  // namespace pellmark::install
