/*
 * Checks the free space test that comes before an installation, from its text helpers up to the
 * refusal by PrepareInstallation. The fake machine answers with freeBytes and notes in
 * freeSpaceAsked which folder it was asked about, so the tests see both the verdict and the
 * question behind it. The last test calls NotEnoughSpaceMessage directly for the cases where no
 * question should be asked at all.
 */
#include <gtest/gtest.h>

#include "engine/install/free_space.h"
#include "engine/install/install_run.h"
#include "tests/native/install/fake_machine.h"

namespace pellmark::install {
namespace {

using testing::FakeMachine;

TEST(FreeSpace, DrivesAndSizesAreNamedAsTheMessageShowsThem) {
    const struct {
        std::string path, root;
    } roots[] = {
        {"C:\\Program Files\\Acme\\", "C:\\"}, {"d:\\", "d:\\"},       {"\\\\srv\\share\\Apps\\", "\\\\srv\\share\\"},
        {"\\\\srv\\share", "\\\\srv\\share\\"}, {"\\\\srv", ""},         {"Apps\\Acme", ""},
    };
    // A root keeps the letter case of its path and ends with a backslash even when the share was
    // given without one. A server without a share and a relative path have no root, which shows as
    // an empty string.
    for (const auto& c : roots) EXPECT_EQ(DriveRootOf(c.path), c.root) << c.path;

    constexpr uint64_t kMB = 1024 * 1024;
    const struct {
        uint64_t bytes;
        std::string up, down;
    } sizes[] = {
        {0, "0.0", "0.0"},
        {1, "0.1", "0.0"},
        {kMB, "1.0", "1.0"},
        {12 * kMB + kMB / 4, "12.3", "12.2"},
        {UINT64_MAX, "17592186044416.0", "17592186044415.9"},
    };
    // Needed space is rounded up and free space down to a tenth, so 12.25 MB reads 12.3 or 12.2.
    // The UINT64_MAX row would come out wrong if rounding up made the byte count wrap.
    for (const auto& c : sizes) {
        EXPECT_EQ(MegabytesText(c.bytes, true), c.up) << c.bytes;
        EXPECT_EQ(MegabytesText(c.bytes, false), c.down) << c.bytes;
    }
}

// The drive is asked about before anything is made, through the nearest
// folder that exists; too little room refuses the installation whole.
TEST(FreeSpace, TooLittleRoomIsRefusedBeforeAnythingIsWritten) {
    constexpr uint64_t kMB = 1024 * 1024;
    // The two roundings keep the message sensible at the limit: one byte less than 2 MB shows as
    // 1.9 free against 2.0 needed, not 2.0 against 2.0. Equal amounts are enough, and an unknown
    // amount does not stop the installation.
    const struct {
        const char* name;
        uint64_t needed;
        std::optional<uint64_t> free;
        std::string message;  // "" when the installation may go on
    } cases[] = {
        {"too little", 12 * kMB + kMB / 4, 4 * kMB,
         "There is not enough free space on C:\\ to install Acme Suite: 12.3 MB are needed, 4.0 MB are free."},
        {"one byte short", 2 * kMB, 2 * kMB - 1,
         "There is not enough free space on C:\\ to install Acme Suite: 2.0 MB are needed, 1.9 MB are free."},
        {"exactly enough", 2 * kMB, 2 * kMB, ""},
        {"the system cannot tell", 2 * kMB, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        machine.AddFolder("C:\\Program Files");
        machine.freeBytes = c.free;
        const auto before = machine.Snapshot();
        InstallRequest request;
        request.installFolder = "C:\\Program Files\\Acme Suite\\Bin";
        request.title = "Acme Suite";
        request.workDir = "C:\\Temp\\work\\";
        request.payloadBytes = c.needed;
        const InstallStart start = PrepareInstallation(request, machine);
        // Acme Suite does not exist yet, so the question goes to its parent, and exactly once,
        // whatever the answer is.
        EXPECT_EQ(machine.freeSpaceAsked, std::vector<std::string>{"C:\\Program Files\\"});
        if (c.message.empty()) {
            EXPECT_EQ(start.problem, InstallStart::Problem::None) << start.message;
            // Only a refusal must leave the machine as it was, so the snapshot is not compared
            // here.
            continue;
        }
        EXPECT_EQ(start.problem, InstallStart::Problem::NotEnoughSpace);
        EXPECT_EQ(start.message, c.message);
        EXPECT_EQ(machine.Snapshot(), before);
    }
}

TEST(FreeSpace, NothingToCheckWithoutASizeOrAnExistingDrive) {
    FakeMachine machine;
    // With nothing free, a size above zero would be refused wherever the check runs; no message
    // therefore means it was left out.
    machine.freeBytes = 0;
    EXPECT_EQ(NotEnoughSpaceMessage("C:\\Acme\\", "Acme", 0, machine), std::nullopt);
    EXPECT_EQ(NotEnoughSpaceMessage("Q:\\Acme\\", "Acme", 100, machine), std::nullopt);  // no such drive
    EXPECT_TRUE(machine.freeSpaceAsked.empty());
    EXPECT_TRUE(NotEnoughSpaceMessage("C:\\", "Acme", 100, machine));
    EXPECT_EQ(machine.freeSpaceAsked, std::vector<std::string>{"C:\\"});
}

}  // namespace
}  // namespace pellmark::install
