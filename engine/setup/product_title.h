// One product title everywhere: read from "Text Line 1", turned into the
// uninstall key's name, and found again from the command line that Windows'
// list of installed programs starts the uninstaller with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellmark::setup {

// The texts "Text Line 1" to "Text Line 4" fall back to.
inline constexpr const char* kDefaultTextLines[4] = {
    "Application", "Installed with Pellmark 2000", "Setup program for Windows", "Pellmark 2000 - setup program"};
inline constexpr const char* kDefaultTitle = kDefaultTextLines[0];

// Under HKEY_LOCAL_MACHINE; the key name follows.
inline constexpr const char* kUninstallKeyPath = "Software\\Microsoft\\Windows\\currentversion\\uninstall\\";

// The title: "Text Line 1" trimmed once (absent or blank: the default text).
std::string ProductTitle(const std::optional<std::string>& textLine1);

// The uninstall key's name: the title with each "\" replaced by "-" (a "\"
// would open sub-keys); an empty title gives the default title.
std::string UninstallKeyName(const std::string& title);

// The arguments part of a process's full command line: the program token
// (quoted or up to the first blank) and the blanks after it removed.
std::string CommandLineArguments(const std::string& fullCommandLine);

// The title as typed on the command line: the arguments trimmed, one pair of
// enclosing double quotes removed, inner blanks kept.
std::string TitleFromArguments(const std::string& arguments);

// The key names to look the title up under, in order: the key name with "\"
// replaced, then the raw title when it differs. Empty for an empty title.
std::vector<std::string> UninstallKeyCandidates(const std::string& title);

// The installation folder (ending with "\") named by an "UninstallString"
// for that title: the folder of the program inside the quotes of
// "C:\App\setup.exe" Title; else the text before "setup.exe " + title;
// else everything up to the last "\" or ":". nullopt when none gives one.
std::optional<std::string> FolderFromUninstallString(const std::string& uninstallString, const std::string& title);

// Reads "UninstallString" of the uninstall key with the given name; nullopt
// when the key or a text value is missing.
using UninstallStringReader = std::function<std::optional<std::string>(const std::string& keyName)>;

// The folder to make current for the arguments the program was started with,
// or nullopt (no arguments, no registered product, no folder in its entry).
std::optional<std::string> FindUninstallFolder(const std::string& arguments, const UninstallStringReader& read);

}  // namespace pellmark::setup
