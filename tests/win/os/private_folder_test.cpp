// Private folders: what the run makes below a shared Temp folder is closed
// to everyone but the user, the administrators and the system, everything
// made inside takes that over, and a file copied out of it takes the
// permissions of where it lands.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/win/support/folder_dacl.h"
#include "tests/win/support/scratch.h"
#include "win32/os/private_folder.h"

namespace pellmark::win32 {
namespace {

using test::NotPrivateBecause;
using test::PrivateAcl;

TEST(PrivateFolder, APlainFolderReadsBackTheParentsPermissions) {
    // The file system keeps real descriptors: a folder made without one is
    // readable and is not private, so the checks below can fail.
    test::ScratchDir dir;
    test::MakeDir(dir / "plain");
    EXPECT_NE(test::DaclText(dir / "plain").find("D:"), std::string::npos) << test::DaclText(dir / "plain");
    EXPECT_NE(NotPrivateBecause(dir / "plain", PrivateAcl::Own), "");
    EXPECT_FALSE(test::HasPrivateTrustees(dir / "plain"));
}

TEST(PrivateFolder, IsProtectedAndHandsItsPermissionsToEverythingInside) {
    test::ScratchDir dir;
    const std::string folder = dir / "private";
    ASSERT_TRUE(CreatePrivateFolder(folder)) << GetLastError();
    EXPECT_EQ(NotPrivateBecause(folder, PrivateAcl::Own), "");
    test::MakeDir(folder + "\\tools");
    test::WriteFile(folder + "\\tools\\marker.exe", "x");
    test::WriteFile(folder + "\\setup.ini", "x");
    // Only a file system that keeps descriptors hands them on.
    if (!test::DescriptorsKept()) return;
    for (const char* inside : {"\\tools", "\\tools\\marker.exe", "\\setup.ini"})
        EXPECT_EQ(NotPrivateBecause(folder + inside, PrivateAcl::Inherited), "") << inside;
}

TEST(PrivateFolder, OneForTheAdministratorsOnlyLeavesTheUserOut) {
    test::ScratchDir dir;
    const std::string folder = dir / "admins";
    ASSERT_TRUE(CreatePrivateFolder(folder, PrivateTo::AdministratorsOnly)) << GetLastError();
    EXPECT_EQ(NotPrivateBecause(folder, PrivateAcl::Own, false), "");
}

TEST(PrivateFolder, ATakenNameIsRefusedAndLeftAsItWas) {
    test::ScratchDir dir;
    const std::string folder = dir / "taken";
    test::MakeDir(folder);
    test::WriteFile(folder + "\\planted.exe", "x");
    const std::string before = test::DaclText(folder);
    SetLastError(0);
    EXPECT_FALSE(CreatePrivateFolder(folder));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(test::DaclText(folder), before);
    EXPECT_TRUE(test::Exists(folder + "\\planted.exe"));
    // A missing parent: no folder, a plain failure.
    EXPECT_FALSE(CreatePrivateFolder(dir / "missing\\deeper"));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(test::Exists(dir / "missing"));
}

TEST(PrivateFolder, AFileCopiedOutTakesThePermissionsOfItsDestination) {
    // Installing copies files out of the work folder: the installed file
    // must not carry the work folder's private permissions.
    test::ScratchDir dir;
    const std::string work = dir / "work";
    ASSERT_TRUE(CreatePrivateFolder(work));
    test::WriteFile(work + "\\app.exe", "program");
    test::MakeDir(dir / "dest");
    test::WriteFile(dir / "dest\\beside.txt", "made there");
    ASSERT_TRUE(CopyFileA((work + "\\app.exe").c_str(), (dir / "dest\\app.exe").c_str(), TRUE));
    EXPECT_FALSE(test::HasPrivateTrustees(dir / "dest\\app.exe")) << test::DaclText(dir / "dest\\app.exe");
    EXPECT_EQ(test::DaclText(dir / "dest\\app.exe"), test::DaclText(dir / "dest\\beside.txt"));
}

}  // namespace
}  // namespace pellmark::win32
