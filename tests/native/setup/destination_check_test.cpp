/*
 * Checks which folders are refused as an installation target, and for which reason, against a
 * fixed description of a machine's folders. One table covers accepted paths, the shape of the
 * path, its names and characters, and matches with the machine's own folders. The later tests
 * cover the message of each listed refusal and a machine whose folders are unknown.
 */
#include <gtest/gtest.h>

#include "engine/setup/destination_check.h"

namespace pellmark::setup {
namespace {

using R = DestinationRefusal;

// Some entries end in a backslash and some do not, on purpose. "C:\Program Files (x86)\" must
// still match the same folder typed without one, so the comparison has to ignore a trailing
// backslash as well as case.
const MachineFolders kMachine = {
    "C:\\WINDOWS",
    {"C:\\Program Files", "C:\\Program Files (x86)\\"},
    {"C:\\Users\\me\\Desktop\\", "C:\\Users\\me\\Start Menu", "C:\\Users\\me\\Start Menu\\Programs",
     "C:\\Users\\me\\Start Menu\\Programs\\Startup"},
};

// Machine folders are refused by exact match, not by prefix: "C:\WINDOWS\App" passes while
// "C:\WINDOWS" does not. The system, System32 and Fonts folders below Windows are refused too.
TEST(CheckDestinationFolder, RefusesWhatSetupMustNotInstallInto) {
    const struct {
        const char* folder;
        // A folder gets a single reason, so the order of the checks shows here. "C:/App" is
        // NotAbsolute because no backslash follows the colon, while "C:\Apps/x" gets past that
        // check and fails as InvalidCharacter.
        R refusal;
    } cases[] = {
        {"C:\\Program Files\\App", R::None},
        {"C:\\Program Files\\App\\", R::None},
        {"d:\\games\\x", R::None},
        {"\\\\server\\share\\App", R::None},
        {"C:\\WINDOWS\\App", R::None},  // below the Windows folder is fine
        {"C:\\Program Files\\My App (2)\\v1.0", R::None},
        {"C:\\Apps\\a=b", R::LogCharacter},
        {"C:\\Apps\\x\\;semi", R::LogCharacter},
        {"C:\\Apps\\[x]", R::LogCharacter},
        {"C:\\Apps\\a;b[c]", R::None},  // only at the start of a name
        {"\\\\se=rver\\share\\App", R::LogCharacter},
        {"\\\\server\\;share\\App", R::LogCharacter},
        {"", R::Empty},
        {"App", R::NotAbsolute},
        {"\\App", R::NotAbsolute},
        {"C:App", R::NotAbsolute},
        {"C:", R::NotAbsolute},
        {"1:\\App", R::NotAbsolute},
        {"\\\\?\\C:\\App", R::NotAbsolute},
        {"\\\\.\\C:\\App", R::NotAbsolute},
        {"C:/App", R::NotAbsolute},
        {"C:\\", R::DriveRoot},
        {"\\\\server\\share", R::DriveRoot},
        {"\\\\server\\share\\", R::DriveRoot},
        {"\\\\server", R::DriveRoot},
        {"C:\\Apps\\..\\WINDOWS", R::BadName},
        {"C:\\Apps\\.", R::BadName},
        {"C:\\WINDOWS.", R::BadName},  // the system drops the dot: the Windows folder
        {"C:\\WINDOWS \\", R::BadName},
        {"C:\\\\WINDOWS", R::BadName},
        {"C:\\Apps\\\\", R::BadName},
        {"\\\\server\\share\\..\\x", R::BadName},
        {"C:\\Apps\\a*b", R::InvalidCharacter},
        {"C:\\Apps\\a:b", R::InvalidCharacter},
        {"C:\\Apps/x", R::InvalidCharacter},
        {"C:\\Apps\\a\"b", R::InvalidCharacter},
        {"C:\\Apps\\a\tb", R::InvalidCharacter},
        {"C:\\WINDOWS", R::WindowsFolder},
        {"c:\\windows\\", R::WindowsFolder},
        {"C:\\Windows\\system", R::WindowsFolder},
        {"C:\\WINDOWS\\SYSTEM32\\", R::WindowsFolder},
        {"C:\\WINDOWS\\Fonts", R::WindowsFolder},
        {"C:\\Program Files", R::ProgramFilesRoot},
        {"c:\\program files\\", R::ProgramFilesRoot},
        {"C:\\Program Files (x86)", R::ProgramFilesRoot},
        {"C:\\Users\\me\\Desktop", R::ShellFolder},
        {"C:\\USERS\\ME\\START MENU\\", R::ShellFolder},
        {"C:\\Users\\me\\Start Menu\\Programs", R::ShellFolder},
        {"C:\\Users\\me\\Start Menu\\Programs\\Startup", R::ShellFolder},
        {"C:\\Users\\me\\Desktop\\App", R::None},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckDestinationFolder(c.folder, kMachine), c.refusal) << c.folder;
}

TEST(CheckDestinationFolder, EveryRefusalHasAMessage) {
    EXPECT_STREQ(DestinationRefusalMessage(R::None), "");
    // The list is kept by hand, so a new refusal is covered only once it is added here. The length
    // limit rejects empty or stub texts without fixing the wording.
    for (R r : {R::Empty, R::NotAbsolute, R::DriveRoot, R::BadName, R::InvalidCharacter, R::LogCharacter,
                R::WindowsFolder, R::ProgramFilesRoot, R::ShellFolder})
        EXPECT_GT(std::string(DestinationRefusalMessage(r)).size(), 20u) << static_cast<int>(r);
}

TEST(CheckDestinationFolder, UnknownMachineFoldersRefuseNothingExtra) {
    // The folders stay empty here, and an empty entry must not match a path.
    const MachineFolders none;
    EXPECT_EQ(CheckDestinationFolder("C:\\WINDOWS", none), R::None);
    // A drive root is recognised from the path alone, so it is refused without any knowledge of
    // the machine.
    EXPECT_EQ(CheckDestinationFolder("C:\\", none), R::DriveRoot);
}

}  // namespace
}  // namespace pellmark::setup
