#include "engine/install/action_texts.h"

#include "engine/install/ini_reg_entry.h"
#include "engine/setup/config_values.h"
#include "engine/setup/file_list.h"
#include "engine/setup/product_title.h"

namespace pellmark::install {

namespace {

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// Without a reason the colon is left out too, so no line ends in a dangling ": ".
std::string WithReason(const std::string& text, const std::string& why) { return why.empty() ? text : text + ": " + why; }

std::string RegistryKeyText(setup::RegistryRoot root, const std::string& keyPath) {
    return std::string(RegistryRootName(root)) + "\\" + keyPath;
}

bool IsUninstallEntryKey(const std::string& keyPath) {
    const std::string prefix = setup::kUninstallKeyPath;
    return keyPath.size() > prefix.size() && EqualsIgnoringCase(keyPath.substr(0, prefix.size()), prefix);
}

// What an INI or registry value was before the run changed it.
std::string BeforeText(const JournalEntry& entry) {
    // Tests whether a text was recorded, not whether it holds anything: an earlier empty value
    // reads (before: ""), which differs from (new).
    if (entry.before) return " (before: " + Quoted(*entry.before) + ")";
    // Here no earlier text was recorded although the value existed. Only registry values get this
    // wording.
    if (entry.existedBefore && entry.kind == JournalEntry::Kind::RegistryValueWritten)
        return " (before: a value that is not text)";
    return " (new)";
}

std::string RegistryValueText(const JournalEntry& entry) {
    const std::string what = IsUninstallEntryKey(entry.path) ? "uninstall entry value" : "registry value";
    // Numbers stand without quotes, so 5 (number) can be told from the text "5".
    const std::string data = entry.numberValue ? entry.value + " (number)" : Quoted(entry.value);
    return "Wrote " + what + " " + RegistryKeyText(entry.root, entry.path) + " " + Quoted(entry.name) + " = " + data +
           BeforeText(entry);
}

// A kind of change this version has no words for: everything it holds.
std::string AnyChangeText(const JournalEntry& entry) {
    // The kind is given as its number in the enum, and empty parts are left out so that the line
    // shows only what the entry carries.
    std::string text = "Changed (kind " + std::to_string(static_cast<int>(entry.kind)) + ") " + entry.path;
    if (!entry.section.empty()) text += " [" + entry.section + "]";
    if (!entry.name.empty()) text += " " + Quoted(entry.name);
    if (!entry.value.empty()) text += " = " + Quoted(entry.value);
    if (entry.before) text += " (before: " + Quoted(*entry.before) + ")";
    else if (entry.existedBefore) text += " (replaced what was there)";
    return text;
}

}  // namespace

std::string RunStartText(const RunDescription& run) {
    std::string text = "Started " + run.program;
    // A program without a version gets no "version" word, so the line runs straight on to "in
    // setup mode".
    if (!run.version.empty()) text += " version " + run.version;
    return text + " in " + run.mode + " mode, command line: " + run.commandLine;
}

std::string ExitCodeText(int exitCode) { return "Ended with exit code " + std::to_string(exitCode); }

// Because default takes any kind without a case, the compiler will not point out a newly added
// one; it is logged through AnyChangeText until it gets words here.
std::string JournalEntryText(const JournalEntry& entry) {
    using Kind = JournalEntry::Kind;
    switch (entry.kind) {
        case Kind::FolderCreated: return "Created folder " + entry.path;
        case Kind::FileWritten:
            // existedBefore decides the wording: a file put where none was gets no addition, and a
            // shortcut is "Created" rather than "Replaced".
            return "Installed file " + entry.path + (entry.existedBefore ? " (overwrote the file there)" : "");
        case Kind::ShortcutWritten:
            return std::string(entry.existedBefore ? "Replaced" : "Created") + " shortcut " + entry.path + " -> " +
                   entry.value;
        case Kind::IniValueWritten:
            return "Wrote INI value " + entry.path + " [" + entry.section + "] " + Quoted(entry.name) + " = " +
                   Quoted(entry.value) + BeforeText(entry);
        case Kind::RegistryKeyCreated: return "Created registry key " + RegistryKeyText(entry.root, entry.path);
        case Kind::RegistryValueWritten: return RegistryValueText(entry);
        case Kind::FileRemoved: return "Removed work copy " + entry.path;
        case Kind::FileReplacedAtRestart:
            return "File in use: " + entry.path + " is replaced by " + entry.staged + " when Windows restarts";
        default: return AnyChangeText(entry);
    }
}

std::string FailedFileText(const FailedItem& item) { return WithReason("Could not install " + item.path, item.why); }

std::string SkippedLineText(const FailedItem& item) {
    return WithReason("Skipped configuration entry " + item.path, item.why);
}

std::vector<std::string> InstallResultTexts(const InstallResult& result) {
    std::vector<std::string> texts;
    for (const SkippedRun& run : GroupSkipped(result.skipped))
        texts.push_back(run.count == 1 ? SkippedLineText(run.item)
                                       : SkippedLineText(run.item) + " (" + std::to_string(run.count) +
                                             " times in a row)");
    if (result.fatalError) {
        // Messages of more than one failure are joined by line breaks: one line each.
        for (const std::string& message : setup::SplitTextLines(*result.fatalError))
            if (!message.empty()) texts.push_back("Error: " + message);
    }
    std::string outcome;
    if (result.cancelled) outcome = "Installation cancelled";
    else if (result.fatalError) outcome = "Installation failed";
    else if (!result.failedFiles.empty())
        outcome = "Installation finished; " + std::to_string(result.failedFiles.size()) +
                  (result.failedFiles.size() == 1 ? " file" : " files") + " could not be installed";
    else outcome = "Installation finished";
    if (result.restartNeeded) outcome += "; Windows must restart to complete it";
    texts.push_back(outcome);
    return texts;
}

// The written members are listed even when the expansion was cancelled or failed, so the log shows
// how far it got. Totals are given only when neither flag is set, and Cancelled wins if both are.
std::vector<std::string> ExpansionTexts(const BootstrapResult& result) {
    std::vector<std::string> texts;
    for (const std::string& path : result.Written) texts.push_back("Expanded " + path);
    if (result.Cancelled) texts.push_back(WithReason("Expansion cancelled", result.Error));
    else if (result.ExpandFailed) texts.push_back(WithReason("Expansion failed", result.Error));
    else
        texts.push_back("Expanded " + std::to_string(result.Members) + " files, " + std::to_string(result.Bytes) +
                        " bytes");
    return texts;
}

// The code is unsigned here: a program that ends with -1 is logged as 4294967295, whereas
// ExitCodeText, which takes an int, would show -1.
std::string FollowUpText(const std::string& program, uint32_t exitCode) {
    return "Ran follow-up program " + program + ", exit code " + std::to_string(exitCode);
}
std::string FollowUpFailedText(const std::string& program, const std::string& why) {
    return WithReason("Could not start follow-up program " + program, why);
}
std::string FollowUpSkippedText(const FollowUpProgram& program) {
    return WithReason("Passed over a follow-up program", program.why);
}
std::string LaunchText(const std::string& program) { return "Launched " + program; }
std::string LaunchFailedText(const std::string& program, const std::string& why) {
    return WithReason("Could not launch " + program, why);
}
std::string RestartText() { return "Restarting Windows"; }
std::string RestartFailedText(const std::string& why) { return WithReason("Could not restart Windows", why); }

std::string RemovedText(RemovedKind kind, const std::string& what) {
    switch (kind) {
        case RemovedKind::File: return "Removed file " + what;
        case RemovedKind::FileAlreadyGone: return "Already gone: file " + what;
        case RemovedKind::Folder: return "Removed folder " + what;
        case RemovedKind::IniValue: return "Deleted INI value " + what;
        case RemovedKind::IniFile: return "Removed INI file " + what;
        case RemovedKind::RegistryValue: return "Deleted registry value " + what;
        case RemovedKind::RegistryKey: return "Deleted registry key " + what;
        case RemovedKind::UninstallEntry: return "Removed the uninstall entry " + what;
        case RemovedKind::Log: return "Removed the uninstall log " + what;
        case RemovedKind::FileRestored: return "Put back the earlier file " + what;
        case RemovedKind::IniValueRestored: return "Put back the earlier INI value " + what;
        case RemovedKind::RegistryValueRestored: return "Put back the earlier registry value " + what;
    }
    return "Removed " + what;
}

std::string NotRemovedText(const FailedItem& item) { return WithReason("Could not remove " + item.path, item.why); }

std::string KeptText(const std::string& path) { return "Kept system file " + path + " (the user chose to keep it)"; }

std::string LeftInPlaceText(const FailedItem& item) { return WithReason("Kept " + item.path, item.why); }

std::string SkippedKeyText(const std::string& key, const std::string& why) {
    return WithReason("Passed over log entry " + key, why);
}

std::string SystemFileAnswerText(const std::string& path, SystemFileAnswer answer) {
    // Any answer other than Yes and All is worded as "No".
    const char* said = answer == SystemFileAnswer::Yes ? "Yes" : answer == SystemFileAnswer::All ? "All" : "No";
    return "Asked whether to delete system file " + path + ": " + said;
}

std::vector<std::string> UninstallResultTexts(const UninstallResult& result) {
    if (!result.logFound) return {"Uninstallation found no uninstall log: nothing was removed"};
    // Items left in place for the user are no failure: the run is over.
    const size_t left = result.leftInPlace.size();
    const std::string leftText = left == 0 ? "" : ", " + std::to_string(left) + (left == 1 ? " item" : " items") +
                                                      " kept so that nothing is lost";
    if (result.Complete() && result.kept.empty())
        return {"Uninstallation finished: everything the log names was removed" + leftText};
    if (result.Complete()) {
        const size_t kept = result.kept.size();
        return {"Uninstallation finished: everything the log names was removed but " + std::to_string(kept) +
                (kept == 1 ? " system file" : " system files") + " the user chose to keep" + leftText};
    }
    const size_t notDone = result.notRemoved.size() + result.kept.size() + left;
    return {"Uninstallation incomplete: " + std::to_string(notDone) + (notDone == 1 ? " item" : " items") +
            " left; the uninstaller and its log stay for another run"};
}

}  // namespace pellmark::install
