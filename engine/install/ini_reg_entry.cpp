/*
 * Takes a comma-separated entry apart and decides which INI file or registry key it means, without
 * touching the machine. SplitIniRegEntry cuts the fields, ParseIniRegEntry picks the kind from the
 * target, and the parser of that kind checks and builds the paths. Each refusal comes back as a
 * Skipped entry with its reason, so callers must look at kind before using the paths.
 */
#include "engine/install/ini_reg_entry.h"

#include "engine/core/paths.h"
#include "engine/core/text.h"
#include "engine/install/safe_names.h"
#include "engine/setup/config_values.h"

namespace pellmark::install {

namespace {

// The kind is left at its default, which is Skipped.
IniRegEntry Skipped(std::string why) {
    IniRegEntry entry;
    entry.why = std::move(why);
    return entry;
}

IniRegEntry ParseIniEntry(const IniRegFields& fields, const std::string& windowsDir) {
    // The target is checked before it is joined to the Windows directory, while a drive or ".." in
    // it can still be told.
    if (const NameProblem problem = CheckRelativeName(fields.target, true); problem != NameProblem::None)
        return Skipped("the INI file \"" + fields.target + "\" " + NameProblemText(problem));
    if (fields.section.empty()) return Skipped("the INI entry names no section");
    if (!LogKeyReadsBack(fields.name)) return Skipped("the INI key \"" + fields.name + "\" would not read back");

    IniRegEntry entry;
    entry.kind = IniRegKind::Ini;
    // The backslash is stripped first, so "C:\Windows" and "C:\Windows\" both give
    // "C:\Windows\app.ini".
    entry.iniFile = StripTrailingBackslash(windowsDir) + "\\" + fields.target;
    if (!LogKeyReadsBack(entry.iniFile))
        return Skipped("the INI file \"" + entry.iniFile + "\" cannot be recorded in the uninstall log");
    entry.section = fields.section;
    entry.name = fields.name;
    entry.value = fields.value;
    return entry;
}

// "HKEY_CURRENT_USER\Software\Acme" -> the root and "Software\Acme".
std::optional<setup::RegistryRoot> TakeRoot(std::string& path) {
    // Cuts the root off path even when it is not a known one, so the caller words its refusals
    // from fields.target.
    std::string first;
    SplitAtFirst(path, '\\', first);
    for (const auto root : {setup::RegistryRoot::LocalMachine, setup::RegistryRoot::CurrentUser})
        if (EqualsIgnoringCase(first, RegistryRootName(root))) return root;
    return std::nullopt;
}

bool HasEmptyComponent(const std::string& keyPath) {
    // The test for an empty path must come first, since front() and back() need a character.
    return keyPath.empty() || keyPath.front() == '\\' || keyPath.back() == '\\' ||
           keyPath.find("\\\\") != std::string::npos;
}

IniRegEntry ParseRegistryEntry(const IniRegFields& fields) {
    std::string path = fields.target;
    // Asked before TakeRoot removes the root and its separator; afterwards "HKEY_CURRENT_USER" and
    // "HKEY_CURRENT_USER\" would look alike.
    const bool hasSeparator = path.find('\\') != std::string::npos;
    const auto root = TakeRoot(path);
    if (!root)
        return Skipped("the registry key \"" + fields.target +
                       "\" does not start with HKEY_LOCAL_MACHINE\\ or HKEY_CURRENT_USER\\");
    // A target of the root alone takes its whole key from the section
    // ("HKEY_CURRENT_USER,Software\Acme,Dir,x").
    if (!hasSeparator && fields.section.empty())
        return Skipped("the registry key \"" + fields.target + "\" names only a root");

    IniRegEntry entry;
    entry.kind = IniRegKind::Registry;
    entry.root = *root;
    if (!hasSeparator) {
        entry.keyPath = fields.section;
    } else {
        entry.keyPath = fields.section.empty() ? path : path + "\\" + fields.section;
    }
    // Catches a root with nothing behind its separator: "HKEY_CURRENT_USER\" with section
    // "Software" yields "\Software" and is refused.
    if (HasEmptyComponent(entry.keyPath))
        return Skipped("the registry key \"" + fields.target + "\" with \"" + fields.section +
                       "\" holds an empty key name");
    // The root is spelled the canonical way whatever the entry's case:
    // "hkey_current_user\Software\Acme" with section "Dir" gives
    // "HKEY_CURRENT_USER\Software\Acme\Dir".
    entry.logKey = std::string(RegistryRootName(*root)) + "\\" + entry.keyPath;
    if (!LogKeyReadsBack(entry.logKey))
        return Skipped("the registry key \"" + entry.logKey + "\" cannot be recorded in the uninstall log");
    // Already part of keyPath; appending it again would name a different key.
    entry.section = fields.section;
    entry.name = fields.name;
    entry.value = fields.value;
    return entry;
}

}  // namespace

IniRegFields SplitIniRegEntry(const std::string& text) {
    IniRegFields fields;
    if (text.empty()) return fields;
    fields.fieldCount = 1;
    // One more than the number of commas, so "a,b," has three fields, the last one empty. A value
    // cannot hold a comma: in "t,s,n,x,y" it is "x".
    for (const char c : text) fields.fieldCount += c == ',';
    std::string rest = text;
    SplitAtFirst(rest, ',', fields.target);
    SplitAtFirst(rest, ',', fields.section);
    SplitAtFirst(rest, ',', fields.name);
    SplitAtFirst(rest, ',', fields.value);
    return fields;
}

IniRegEntry ParseIniRegEntry(const std::string& text, const std::string& windowsDir) {
    const IniRegFields fields = SplitIniRegEntry(text);
    if (fields.fieldCount < 3) return Skipped("the entry \"" + text + "\" has fewer than three fields");
    if (fields.target.empty()) return Skipped("the entry \"" + text + "\" names no INI file or registry key");
    // Tested before the registry form and anywhere in the target, so this decides the kind even
    // for a target that starts with a root name.
    if (UpperCaseAscii(fields.target).find(".INI") != std::string::npos)
        return ParseIniEntry(fields, windowsDir);
    return ParseRegistryEntry(fields);
}

// TakeRoot compares against these names and logKey is built from them, so a changed spelling
// alters both what is accepted and what is recorded.
const char* RegistryRootName(setup::RegistryRoot root) {
    return root == setup::RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

}  // namespace pellmark::install
