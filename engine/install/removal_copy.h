// The uninstaller cannot delete its own setup.exe while it runs, so it hands
// the removal to a copy of itself in the Temp folder. The copy is started
// with an internal switch naming the installation folder and the original
// process (which the copy waits for):
//   "C:\...\Temp\pellmark_uninstall_1234_5678\setup.exe" /pellmark-remove "C:\Program Files\App\" 1234
// The run switches (/LOG=...) may stand before it and are taken off first;
// the switch is checked before the arguments are read as a product title, and
// counts only as the exact leading token after them. Since Windows' list of installed
// programs appends the title unquoted, a title could still begin with that
// token: the request is honoured only by a program that runs from its own
// copy folder below the Temp folder, named after the original's process id
// (IsRemovalCopyPath), which no installed setup.exe does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellmark::install {

inline constexpr const char* kRemovalSwitch = "/pellmark-remove";

struct RemovalRequest {
    std::string installFolder;  // absolute, ending with "\"
    uint32_t originalProcessId = 0;
};

// True when the arguments start with the switch token (followed by a blank
// or nothing): such arguments are never a title, even when malformed.
bool StartsWithRemovalSwitch(const std::string& arguments);

// The request in the arguments (the command line without the program token):
// the switch, a blank, the folder in double quotes, a blank, the process id
// in decimal, nothing else. nullopt when anything differs, when the folder is
// not an absolute path below a drive or share root, holds "." or ".."
// components, or the process id is 0 or out of range.
std::optional<RemovalRequest> ParseRemovalSwitch(const std::string& arguments);

// The run switches the copy carries on from the original, as they stand on
// its command line before the removal switch: /LOG= with the file quoted
// (a full path: the copy runs in another folder); "" when there are none.
// nullopt when they would not read back the same (a file name holding a
// double quote, which Windows forbids).
std::optional<std::string> CarriedSwitches(const std::optional<std::string>& logFile);

// The whole command line that starts the copy: its path quoted, the carried
// switches, then the removal switch. nullopt when a path holds a double
// quote (Windows forbids it in names; such a line could not be read back),
// the folder would not parse, or the carried switches do not read back as
// switches.
std::optional<std::string> RemovalSwitchCommandLine(const std::string& copyPath, const std::string& installFolder,
                                                    uint32_t originalProcessId,
                                                    const std::string& carriedSwitches = "");

// The name of the copy's private folder below the Temp folder:
// "pellmark_uninstall_<original process id>_<tick>".
std::string RemovalCopyFolderName(uint32_t originalProcessId, uint32_t tick);

// True when programPath lies directly in a folder named as above for that
// process id (any tick), directly below tempFolder. Paths compare as Windows
// compares them (letters without case, one trailing "\" ignored).
bool IsRemovalCopyPath(const std::string& programPath, const std::string& tempFolder, uint32_t originalProcessId);

}  // namespace pellmark::install
