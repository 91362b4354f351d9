// Reads back the DACL of a file or folder and says whether it is the
// private one: full control for SYSTEM, Administrators and the current user
// only.
#pragma once

#include <string>

namespace pellmark::test {

enum class PrivateAcl {
    Own,        // set on the folder itself: protected, inheritable to files and folders
    Inherited,  // taken over from a private folder above it
};

// Whether the file system keeps the descriptors it is given. Windows does;
// Wine without extended attributes keeps only the Unix mode bits and reads
// back SYSTEM and the owner with full control plus Everyone's share, never
// Administrators, the protection flag or inheritance. Then the checks below
// can only see that no one else has any access.
bool DescriptorsKept();

// Empty when the path carries the private DACL in the given way, else what
// differs (with the DACL as SDDL text). userToo false: SYSTEM and
// Administrators only, the current user not among them (where only the mode
// bits are kept, that cannot be told apart).
std::string NotPrivateBecause(const std::string& path, PrivateAcl how, bool userToo = true);

// True when the DACL grants exactly the private trustees, however it came.
bool HasPrivateTrustees(const std::string& path);

// The DACL as SDDL text, "<unreadable: ...>" when it cannot be read.
std::string DaclText(const std::string& path);

}  // namespace pellmark::test
