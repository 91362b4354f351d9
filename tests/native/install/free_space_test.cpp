#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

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
// folder that exists; too little room refuses the installation whole. Free
// space is given in bytes or, where the case is about the edge, relative to
// the whole room the installation needs.
TEST(FreeSpace, TooLittleRoomIsRefusedBeforeAnythingIsWritten) {
    constexpr uint64_t kMB = 1024 * 1024;
    const struct {
        const char* name;
        uint64_t payload;
        std::optional<uint64_t> free;
        int64_t freeBesideRoom;  // used when free is unset and the system can tell
        bool systemCanTell;
        std::string message;  // "" when the installation may go on
    } cases[] = {
        {"too little", 12 * kMB + kMB / 4, 4 * kMB, 0, true,
         "There is not enough free space on C:\\ to install Acme Suite: 12.3 MB are needed, 4.0 MB are free."},
        {"one byte short", 2 * kMB, std::nullopt, -1, true,
         "There is not enough free space on C:\\ to install Acme Suite: 2.1 MB are needed, 2.0 MB are free."},
        {"exactly enough", 2 * kMB, std::nullopt, 0, true, ""},
        {"the system cannot tell", 2 * kMB, std::nullopt, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        machine.AddFolder("C:\\Program Files");
        InstallRequest request;
        request.installFolder = "C:\\Program Files\\Acme Suite\\Bin";
        request.title = "Acme Suite";
        request.workDir = "C:\\Temp\\work\\";
        request.payloadBytes = c.payload;
        const uint64_t room = RoomNeeded(request, "C:\\Program Files\\Acme Suite\\Bin\\", machine);
        if (c.free)
            machine.freeBytes = c.free;
        else if (c.systemCanTell)
            machine.freeBytes = static_cast<uint64_t>(static_cast<int64_t>(room) + c.freeBesideRoom);
        const auto before = machine.Snapshot();
        const InstallStart start = PrepareInstallation(request, machine);
        EXPECT_EQ(machine.freeSpaceAsked, std::vector<std::string>{"C:\\Program Files\\"});
        if (c.message.empty()) {
            EXPECT_EQ(start.problem, InstallStart::Problem::None) << start.message;
            continue;
        }
        EXPECT_EQ(start.problem, InstallStart::Problem::NotEnoughSpace);
        EXPECT_EQ(start.message, c.message);
        EXPECT_EQ(machine.Snapshot(), before);
    }
}

// Setup's own files go into the installation folder beside the payload, and
// its log grows with what the run makes: a drive that holds the payload
// alone, but not them too, is refused.
TEST(FreeSpace, RoomCountsSetupsOwnFilesAndTheLog) {
    constexpr uint64_t kMB = 1024 * 1024;
    const std::string work = "C:\\Temp\\work\\";
    const std::string folder = "C:\\Acme\\";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, uint64_t>> files;  // on the machine before the run
        uint64_t atLeast;  // the room must count these bytes beyond the payload
    } cases[] = {
        {"setup.exe", {{work + "setup.exe", 300000}}, 300000},
        {"the configuration", {{work + "install.cfg", 40000}, {work + "finstall.cfg", 60000}}, 100000},
        {"an earlier log, merged in", {{folder + "uninstaller.cfg", 50000}}, 50000},
        {"all of them", {{work + "setup.exe", 300000}, {work + "install.cfg", 40000},
                         {work + "finstall.cfg", 60000}, {folder + "uninstaller.cfg", 50000}}, 450000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        machine.AddFolder(folder);
        machine.AddFolder(work);
        for (const auto& [path, size] : c.files) machine.AddFile(path, std::string(size, 'x'));
        InstallRequest request;
        request.installFolder = folder;
        request.title = "Acme";
        request.workDir = work;
        request.payloadBytes = 2 * kMB;
        request.fileListLines = {"C:\\App\\a.exe,Installation Directory"};
        // Room for the payload and for less than these files.
        machine.freeBytes = request.payloadBytes + c.atLeast - 1;
        const InstallStart start = PrepareInstallation(request, machine);
        EXPECT_EQ(start.problem, InstallStart::Problem::NotEnoughSpace) << start.message;
        EXPECT_EQ(start.message.rfind("There is not enough free space on C:\\ to install Acme: ", 0), 0u)
            << start.message;
        EXPECT_GE(RoomNeeded(request, folder, machine), request.payloadBytes + c.atLeast);
    }
    // Every line the run can log adds to the room.
    FakeMachine machine;
    InstallRequest small, large;
    small.payloadBytes = large.payloadBytes = kMB;
    large.fileListLines.assign(1000, "C:\\App\\some rather long file name.dll,Installation Directory");
    large.iniRegEntries.assign(100, "HKEY_LOCAL_MACHINE\\Software\\Acme,Path,<InstallDir>");
    EXPECT_GE(RoomNeeded(large, folder, machine), RoomNeeded(small, folder, machine) + 1000 * 60 + 100 * 50);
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
