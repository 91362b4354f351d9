// Windows' list of moves to make when it next starts, as the registry holds
// it (what MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT adds to).
#pragma once

#include <optional>
#include <string>

namespace pellmark::win32 {

// Takes every move of `file` out of the list; the value goes when nothing
// is left in it. nullopt when done or when none was there, else the
// system's reason.
std::optional<std::string> CancelPendingMovesOf(const std::string& file);

}  // namespace pellmark::win32
