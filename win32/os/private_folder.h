// Folders only this user, the administrators and the system may touch: the
// run's work folders below shared Temp folders, where anyone else could
// otherwise add or swap the programs the run starts.
#pragma once

#include <string>

namespace pellmark::win32 {

// Creates the folder with a protected DACL granting full control to SYSTEM,
// Administrators and the current user, inherited by every file and folder
// made inside, nothing inherited from the parent. False when it was not
// created, GetLastError() saying why: ERROR_ALREADY_EXISTS when the name is
// taken (what is there is never opened or changed).
bool CreatePrivateFolder(const std::string& path);

}  // namespace pellmark::win32
