// Windows path text, handled as plain strings so it can be tested anywhere:
// "\" separates, drive roots look like "C:\", share roots like "\\srv\share".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellmark {

// "\" and "/" both separate folders in a Windows path.
bool IsPathSeparator(char c);

// A drive is an ASCII letter, whatever the C locale counts as one.
bool IsDriveLetter(char c);

// "X:\..." or "\\server\share...": a path that does not depend on the
// current folder or drive.
bool IsFullPath(const std::string& path);

// The folder part of a path: up to and including its last "\" or "/"
// ("" without one). "C:app.exe" has none: a drive-relative name is no folder.
std::string FolderOf(const std::string& path);

// As FolderOf, but a drive's ":" ends the folder too: "A:setup.exe" lies in
// "A:", and "A:" is a folder of its own. For names typed or stored where a
// bare drive means its current folder (the medium's source, registry values).
std::string FolderOrDriveOf(const std::string& path);

// The file-name part, what follows FolderOrDriveOf(path): the text after the
// last "\", "/" or ":" ("A:\disk.001" -> "disk.001", "C:\App\" -> "").
std::string FileNameOf(const std::string& path);

// The path without its trailing separators; a lone "\" or "/" stays.
std::string StripTrailingSeparators(std::string path);

// True for a name Windows maps to a device in every folder, whatever the
// extension and blanks before it: CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// CLOCK$, COM1..COM9, LPT1..LPT9 ("nul.txt", "Com1 .log"). Writing "to" such
// a name never makes a file.
bool IsDeviceName(std::string_view component);

// True for a component Windows reads as "." or "..": those two, and any
// other made only of dots and blanks with a dot in it (".. ", "...", ". "),
// since Windows drops a component's trailing dots and blanks.
bool IsSelfOrParentName(std::string_view component);

// The path without one trailing "\" (an empty path stays empty).
std::string StripTrailingBackslash(const std::string& path);

// The path with a trailing "\" (an empty path stays empty).
std::string IncludeTrailingBackslash(const std::string& path);

// True for a drive ("C:", "C:\"), a share root ("\\srv\share", "\\srv\share\"),
// a server ("\\srv"), the bare root "\" and the same behind the "\\?\" prefix.
// Such a path names a whole disk and must never be deleted as a tree.
bool IsRootPath(const std::string& path);

// The folders a folder path consists of below its root, outermost first,
// each ending with "\": "C:\A\B" -> "C:\A\", "C:\A\B\". The root (a drive
// "C:\", a share "\\srv\share\", either behind "\\?\") is never among them;
// empty components ("C:\A\\B") are skipped.
std::vector<std::string> FoldersBelowRoot(const std::string& folder);

// Compares two full paths as Windows does for ANSI names in the common case:
// ASCII letters without regard to case, one trailing "\" ignored.
bool SamePath(const std::string& a, const std::string& b);

}  // namespace pellmark
