// Folders only this user, the administrators and the system may touch: the
// run's work folders below shared Temp folders, where anyone else could
// otherwise add or swap the programs the run starts.
#pragma once

#include <string>

namespace pellmark::win32 {

enum class PrivateTo {
    UserAndAdministrators,  // SYSTEM, Administrators and the current user
    // SYSTEM and Administrators only: for what a later elevated run acts on,
    // which the user's programs without elevation must not be able to change.
    AdministratorsOnly,
};

// Creates the folder with a protected DACL granting full control to the
// trustees named, inherited by every file and folder made inside, nothing
// inherited from the parent. False when it was not created, GetLastError()
// saying why: ERROR_ALREADY_EXISTS when the name is taken (what is there is
// never opened or changed).
bool CreatePrivateFolder(const std::string& path, PrivateTo trustees = PrivateTo::UserAndAdministrators);

}  // namespace pellmark::win32
