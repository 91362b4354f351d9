// The uninstaller cannot delete its own setup.exe while it runs, so it hands
// the removal to a copy of itself in the Temp folder. The copy is started
// with an internal switch naming the installation folder and the original
// process (which the copy waits for):
//   "C:\...\Temp\pellmark_uninstall_1234_5678\setup.exe" /pellmark-remove "C:\Program Files\App\" 1234
// The switch is checked before the arguments are read as a product title; it
// counts only as the exact leading token, so no title is ever taken for it.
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

// The whole command line that starts the copy: its path quoted, then the
// switch. nullopt when a path holds a double quote (Windows forbids it in
// names; such a line could not be read back) or the folder would not parse.
std::optional<std::string> RemovalSwitchCommandLine(const std::string& copyPath, const std::string& installFolder,
                                                    uint32_t originalProcessId);

}  // namespace pellmark::install
