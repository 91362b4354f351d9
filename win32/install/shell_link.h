// Shell links (.lnk files) through the shell's link object: saved for the
// install run's shortcuts, read back for checks and the uninstaller.
#pragma once

#include <string>

#include "engine/install/install_plan.h"

namespace pellmark::win32 {

// Saves a link to link.target with its working folder and, when iconFile is
// not empty, its icon (index 0) as linkFile, replacing a file of that name.
// The folder must exist. Throws pellmark::Exception naming linkFile with the
// system's text for the failing step.
void SaveShellLink(const install::ShortcutLink& link, const std::string& linkFile);

// The target, working folder and icon file of an existing link. Throws
// pellmark::Exception naming linkFile when it cannot be loaded.
install::ShortcutLink ReadShellLink(const std::string& linkFile);

}  // namespace pellmark::win32
