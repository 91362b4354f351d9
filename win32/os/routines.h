// Shell routines the wizard and the installation lean on: the Windows
// directory, the per-user shell folders, the small system icon of a file,
// running a program and waiting for it, deleting files by mask.
#pragma once

#include <windows.h>

#include <string>

namespace pellmark::win32 {

enum class ShellFolderKind { Desktop = 0, Programs = 1, StartMenu = 2, Startup = 3 };

// The full path of the running program's exe, however long (never cut at
// MAX_PATH); "" only when the system cannot say.
std::string RunningProgramPath();

// The Windows directory as the system gives it (no trailing "\" unless it is a
// drive root).
std::string GetWindowsDir();

// The per-user folder of the kind, ending with "\": the value under HKCU's
// Explorer "Shell Folders" key, or, when the key or the value is missing, the
// folder of that name below the Windows directory.
std::string ShellFolderPath(ShellFolderKind kind);

// Index of the file's small icon in the system image list; 0 when the shell
// knows nothing about the path.
int SmallIconIndex(const std::string& path);

// Starts the command line in a new console with the given show command and
// waits for it. Returns its exit code, or -1 when it cannot be started
// (including a command line longer than 511 characters, which is never
// started cut short).
int RunAndWait(const std::string& commandLine, WORD showCommand);
inline constexpr size_t kMaxCommandLine = 511;

// Deletes every file of folder (ending with "\") that matches mask; what
// cannot be deleted (folders, locked files) is left and skipped.
void DeleteMatchingFiles(const std::string& folder, const std::string& mask);

}  // namespace pellmark::win32
