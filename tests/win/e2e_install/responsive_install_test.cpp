// The wizard keeps answering while setup copies a payload of about 200 MB,
// one file of it alone 120 MB: in the middle of that file's copy the window
// answers (and refuses the end of the Windows session), its "&Cancel" is
// pressed and answered "Yes", and the run is taken back whole. Checked from
// outside against a snapshot of the machine.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "tests/win/e2e_install/install_medium.h"
#include "tests/win/e2e_install/machine_probe.h"
#include "tests/win/e2e_install/machine_snapshot.h"

namespace pellmark::e2e {
namespace {

constexpr const char* kFolder = "C:\\Program Files\\Big Suite\\";
constexpr DWORD kExitCancelled = 2;
constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kBigFile = 120 * kMiB;
// Long enough for a machine under load; a window that takes longer than this
// to answer one message is hung, whatever the payload.
constexpr Milliseconds kHangLimit{5000};

std::optional<uint64_t> SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The big file first, then four of 20 MB: the run has work left after it.
Product BigProduct() {
    Product product = SmallProduct("Big Suite");
    product.segmentSize = 16 * kMiB;
    const std::pair<const char*, size_t> files[] = {
        {"big.dat", kBigFile}, {"part1.dat", 20 * kMiB}, {"part2.dat", 20 * kMiB},
        {"part3.dat", 20 * kMiB}, {"part4.dat", 20 * kMiB}};
    unsigned seed = 11;
    for (const auto& [name, size] : files) {
        product.payload.push_back({name, Filler(size, seed++)});
        product.fileList.push_back(std::string("Installation Directory,C:\\") + name);
    }
    return product;
}

TEST(ResponsiveInstall, TheWindowAnswersDuringALongCopyAndItsCancelUndoesEverything) {
    MachineRestorer restorer;
    restorer.Path(kFolder);
    restorer.Path(CurrentShellFolders().startMenu + "Kit");
    restorer.Key(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "Big Suite");
    InstallMedium medium(BigProduct());
    const MachineSnapshot before = SnapshotMachine();

    InstallRun run(medium);
    run.WalkToInstall({});
    run.WaitForPage("install");
    const std::string big = std::string(kFolder) + "big.dat";
    const auto copying = [&] {
        const std::optional<uint64_t> size = SizeOf(big);
        return size && *size < kBigFile;
    };
    WaitUntil("the copy of big.dat to begin", InstallRun::kPageTimeout, [&] {
        if (HasMessageBox(run.Target())) throw DriverError("message box: " + WaitForMessageBox(run.Target()).text);
        const std::optional<uint64_t> size = SizeOf(big);
        if (size && *size == kBigFile) throw DriverError("big.dat was copied whole before anyone looked");
        return copying();
    });

    // Each message is answered at once, not when the copy has ended: at
    // least one answer comes while the file is still being written.
    bool answeredMidCopy = false;
    while (!answeredMidCopy && copying()) {
        SendToWindow(run.Form(), WM_NULL, 0, 0, kHangLimit);
        answeredMidCopy = copying();
    }
    ASSERT_TRUE(answeredMidCopy) << "the window answered only once the copy of big.dat had ended";
    // It answers, but Windows may not end the session in the middle of the copy.
    EXPECT_EQ(SendToWindow(run.Form(), WM_QUERYENDSESSION, 0, 0, kHangLimit), FALSE);

    PressButton(run.Target(), run.Form(), "&Cancel", kHangLimit);
    const MessageBoxInfo question = WaitForMessageBox(run.Target(), kHangLimit);
    EXPECT_NE(question.text.find("cancel the installation"), std::string::npos) << question.text;
    AnswerMessageBox(question, IDYES);
    const MessageBoxInfo said = WaitForMessageBox(run.Target(), InstallRun::kPageTimeout);
    EXPECT_EQ(said.text, "The installation was cancelled.\r\n\r\nSetup has undone everything it changed.");
    AnswerMessageBox(said, IDOK);
    EXPECT_EQ(run.Target().WaitForExit(InstallRun::kPageTimeout), kExitCancelled);

    EXPECT_FALSE(test::Exists(kFolder));
    ExpectSameMachine(before, SnapshotMachine());
}

}  // namespace
}  // namespace pellmark::e2e
