#include <gtest/gtest.h>

#include "engine/core/exception.h"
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
    EXPECT_EQ(first.rfind(temp.Path() + "\\p2000_", 0), 0u) << first;
    EXPECT_EQ(second.rfind(temp.Path() + "\\p2000_", 0), 0u) << second;
    EXPECT_THROW(CreateWorkFolder(temp / "missing\\deeper"), Exception);
}

}  // namespace
}  // namespace pellmark::win32
