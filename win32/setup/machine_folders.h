// The machine's own folders that the destination page refuses, and the
// creation of the run's work folder.
#pragma once

#include <string>

#include "engine/setup/destination_check.h"

namespace pellmark::win32 {

// The Windows directory, the Program Files roots (the Windows drive's
// "Program Files" and what the shell names) and the user's and all users'
// Desktop, Start Menu, Programs and Startup folders.
setup::MachineFolders QueryMachineFolders();

// The folder as the file system names it: the longest part of the path that
// exists, with 8.3 short names expanded to long ones (C:\WINDOW~1 ->
// C:\windows), followed by the part that does not exist yet as typed. The
// typed text when nothing of it exists.
std::string LongFormOfFolder(const std::string& folder);

// The path with each existing part spelled as the file system spells it
// (C:\WINDOWS\Temp -> C:\windows\temp on a file system that keeps case);
// parts that do not exist stay as given. Wine finds a path given in another
// case only by listing the folder that holds it, at every open.
std::string SpelledAsOnDisk(const std::string& path);

// Creates a fresh work folder below tempFolder (spelled as on disk, so every
// file the run puts there is found at once) named after the local time
// (another name with the same prefix when that one exists) and returns it,
// ending with "\", its run marker (kind "work") the first thing in it. Never
// hands out a folder it did not create. Throws
// pellmark::Exception when no folder can be created.
std::string CreateWorkFolder(const std::string& tempFolder);

}  // namespace pellmark::win32
