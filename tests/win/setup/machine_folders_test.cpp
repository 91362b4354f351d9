/*
 * Checks the setup's view of the machine's folders against the real system: which destinations are
 * refused, how work folders are made, and how typed paths are brought to the spelling on disk or
 * to their long form. The parts build on each other: work folders are made below the
 * SpelledAsOnDisk form of their parent, and a short name is expanded by LongFormOfFolder before
 * the destination check judges it.
 */
#include <gtest/gtest.h>

#include "engine/core/exception.h"
#include "tests/win/support/folder_dacl.h"
#include "tests/win/support/scratch.h"
#include "win32/os/routines.h"
#include "win32/setup/machine_folders.h"

namespace pellmark::win32 {
namespace {

TEST(MachineFolders, RefuseTheSystemsOwnFolders) {
    const setup::MachineFolders machine = QueryMachineFolders();
    EXPECT_EQ(setup::CheckDestinationFolder(GetWindowsDir(), machine), setup::DestinationRefusal::WindowsFolder);
    EXPECT_EQ(setup::CheckDestinationFolder(ShellFolderPath(ShellFolderKind::Desktop), machine),
              setup::DestinationRefusal::ShellFolder);
    // The first three characters of the Windows folder are its drive root, such as "C:\", so the
    // test does not depend on the drive letter. Program Files itself is refused, while a folder
    // inside it is accepted below.
    EXPECT_EQ(setup::CheckDestinationFolder(GetWindowsDir().substr(0, 3) + "Program Files", machine),
              setup::DestinationRefusal::ProgramFilesRoot);
    EXPECT_EQ(setup::CheckDestinationFolder(GetWindowsDir().substr(0, 3) + "Program Files\\App", machine),
              setup::DestinationRefusal::None);
}

TEST(CreateWorkFolder, NeverHandsOutAFolderTwice) {
    test::ScratchDir temp;
    const std::string first = CreateWorkFolder(temp.Path());
    const std::string second = CreateWorkFolder(temp.Path());
    EXPECT_NE(first, second);
    EXPECT_TRUE(test::Exists(first));
    EXPECT_TRUE(test::Exists(second));
    // The Temp path may be spelled in another case than on disk, so the prefix is built from the
    // same spelling CreateWorkFolder uses.
    const std::string spelled = SpelledAsOnDisk(temp.Path());
    // rfind with position 0 looks only at the start of the text, so a result of 0 means that the
    // path begins with this prefix.
    EXPECT_EQ(first.rfind(spelled + "\\p2000_", 0), 0u) << first;
    EXPECT_EQ(second.rfind(spelled + "\\p2000_", 0), 0u) << second;
    // Programs the run starts from it later are the ones it put there.
    for (const std::string& work : {first, second})
        EXPECT_EQ(test::NotPrivateBecause(work, test::PrivateAcl::Own), "");
    // Missing parents are not created; the call throws instead.
    EXPECT_THROW(CreateWorkFolder(temp / "missing\\deeper"), Exception);
}

TEST(SpelledAsOnDisk, TakesTheCaseOfWhatExistsAndKeepsTheRest) {
    test::ScratchDir temp;
    ASSERT_TRUE(CreateDirectoryA((temp / "MixedCase").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((temp / "MixedCase\\Inner").c_str(), nullptr));
    const std::string base = SpelledAsOnDisk(temp.Path());
    // Only the case may differ from the path given.
    EXPECT_EQ(lstrcmpiA(base.c_str(), temp.Path().c_str()), 0) << base;

    // Existing parts take their case from the disk, while "Not There" and the closing backslash
    // stay as typed.
    EXPECT_EQ(SpelledAsOnDisk(temp.Path() + "\\MIXEDCASE\\inner\\Not There\\"), base + "\\MixedCase\\Inner\\Not There\\");
    EXPECT_EQ(SpelledAsOnDisk(temp.Path() + "\\mixedcase"), base + "\\MixedCase");
    // The work folder is made below the spelling on disk.
    const std::string work = CreateWorkFolder(temp / "MIXEDCASE");
    EXPECT_EQ(work.rfind(base + "\\MixedCase\\p2000_", 0), 0u) << work;
    // Not a drive path: as given.
    EXPECT_EQ(SpelledAsOnDisk("relative\\Path"), "relative\\Path");
    EXPECT_EQ(SpelledAsOnDisk(""), "");
}

TEST(LongFormOfFolder, ShortNamesAreExpandedAndTheMissingRestKeptAsTyped) {
    const std::string programFiles = GetWindowsDir().substr(0, 3) + "Program Files";
    char shortName[MAX_PATH] = {};
    // Returns 0 on failure. A volume without short names can hand back the long name instead,
    // which the second ASSERT catches, since the checks after it would then prove nothing.
    const DWORD length = GetShortPathNameA(programFiles.c_str(), shortName, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_NE(std::string(shortName), programFiles) << "the file system gives no short name here";
    EXPECT_EQ(LongFormOfFolder(shortName), programFiles);
    EXPECT_EQ(LongFormOfFolder(std::string(shortName) + "\\"), programFiles + "\\");
    // With a short name such as "C:\PROGRA~1", the existing part is expanded and "\New App\Bin",
    // which need not exist, is added back unchanged.
    EXPECT_EQ(LongFormOfFolder(std::string(shortName) + "\\New App\\Bin"), programFiles + "\\New App\\Bin");
    // Nothing of it exists: the text as typed.
    EXPECT_EQ(LongFormOfFolder("Q:\\NOWHE~1\\App"), "Q:\\NOWHE~1\\App");
    // The check sees through the short name of the Program Files root.
    EXPECT_EQ(setup::CheckDestinationFolder(LongFormOfFolder(shortName), QueryMachineFolders()),
              setup::DestinationRefusal::ProgramFilesRoot);
}

}  // namespace
}  // namespace pellmark::win32
