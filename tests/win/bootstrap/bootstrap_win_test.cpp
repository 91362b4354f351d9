// The bootstrap expansion on Windows: drive-letter paths, the running
// program copied to setup.exe while it runs, the payload below the work
// folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "engine/archive/archive_writer.h"
#include "engine/bootstrap/bootstrap.h"
#include "engine/bootstrap/file_copy.h"
#include "engine/bootstrap/run_folders.h"
#include "engine/segment/set_writer.h"
#include "tests/win/support/scratch.h"

namespace pellmark {
namespace {

using test::ScratchDir;

// A null module means the test's own executable. The zeroed buffer makes the result an empty
// string if the call fails.
std::string RunningProgram() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Keeps each text in call order, so a test can compare the whole dialogue afterwards. ConfirmMount
// answers Cancel at once, which lets a run that lacks a segment end without a person.
struct RecordingBox : BootstrapUi {
    std::vector<std::string> messages;
    std::vector<std::string> confirms;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    MountReply ConfirmMount(const std::string& message) override {
        confirms.push_back(message);
        return MountReply::Cancel;
    }
    void SetProgress(int, int) override {}
    void ProcessMessages() override {}
};

// A medium in dir\media: two segments or more of text members (lines lines
// each), the configuration files; the payload's template is C:\Payload\*.*.
std::map<std::string, std::string> MakeMedium(const ScratchDir& dir, int lines = 4000) {
    test::MakeDir(dir / "src");
    test::MakeDir(dir / "media");
    std::map<std::string, std::string> payload;
    std::vector<SetMemberInput> members;
    std::vector<std::string> names;
    for (int m = 0; m < 3; ++m) {
        const std::string name = "file" + std::to_string(m) + ".txt";
        std::string text;
        for (int line = 0; line < lines; ++line) text += std::to_string(line * 7919 % 10007 + m) + "\r\n";
        test::WriteFile(dir / "src" + "\\" + name, text);
        members.push_back({dir / "src" + "\\" + name, name});
        names.push_back(name);
        // Keys are relative to the work folder, with the drive of the template dropped, so a test
        // can append them to workDir.
        payload["Payload\\" + name] = text;
    }
    BuildArchive(members, dir / "a.arc", coLZH5, 0);
    SegmentSetWriter writer(dir / "media");
    writer.SetSegSize(16384);
    EXPECT_GE(writer.Write({{"C:\\Payload\\*.*", names, dir / "a.arc"}}).size(), 2u);
    test::WriteFile(dir / "media" + "\\install.cfg", "[Setup Screen]\r\n");
    test::WriteFile(dir / "media" + "\\finstall.cfg", "C:\\Payload\\file0.txt\tInstallation Directory\r\n");
    return payload;
}

// A work folder on a drive too small for the payload: the run is refused
// with the drive named before any member is written there.
TEST(WinBootstrap, WorkFolderOnASmallDriveIsRefusedBeforeAnyPayloadIsWritten) {
    const char* small = std::getenv("PELLMARK_SMALL_DRIVE");
    if (!small || !*small) GTEST_SKIP() << "no small drive in this Wine world";
    ScratchDir dir;
    // A line averages just under 6 bytes, so 40000 lines make about 235,000 bytes a file and
    // 700,000 in all, above the 524,288 checked below.
    const auto payload = MakeMedium(dir, 40000);
    size_t payloadBytes = 0;
    for (const auto& [path, text] : payload) payloadBytes += text.size();
    ASSERT_GT(payloadBytes, 512u * 1024);
    // A program small enough for the drive, so the copies go through.
    test::WriteFile(dir / "PLMSETUP.EXE", "MZ small stand-in");
    // The variable must name the drive without a trailing backslash, as in E:, since one is added
    // here and again in the expected message.
    const std::string workDir = std::string(small) + "\\p2000_093000\\";
    CreateFolderPath(workDir);
    BootstrapRequest request;
    request.SourceDir = dir / "media\\";
    request.WorkDir = workDir;
    request.ProgramPath = dir / "PLMSETUP.EXE";
    bool configRead = false;
    request.AfterExpansion = [&](const BootstrapResult&) { configRead = true; };
    RecordingBox box;
    const BootstrapResult r = RunBootstrapExpansion(request, box);
    // Looked up before the clean-up, which removes the Payload folder and would make the later
    // check pass whatever the run did.
    const bool payloadWritten = test::Exists(workDir + "Payload");
    // This folder lies outside the ScratchDir, so the test empties it itself. Files go before
    // folders because RemoveDirectoryA removes only empty ones; results are ignored, as in the
    // expected case there is no Payload to delete.
    for (const auto& [path, text] : payload) DeleteFileA((workDir + path).c_str());
    RemoveDirectoryA((workDir + "Payload").c_str());
    for (const char* own : {"setup.exe", "install.cfg", "finstall.cfg"}) DeleteFileA((workDir + own).c_str());
    RemoveDirectoryA(workDir.c_str());

    EXPECT_TRUE(r.ExpandFailed);
    EXPECT_FALSE(configRead);
    EXPECT_EQ(box.messages, std::vector<std::string>{"Error Expanding Files!!"});
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(r.Error.rfind("There is not enough free space on " + std::string(small) + "\\ to expand the setup files: ", 0),
              0u)
        << r.Error;
    EXPECT_EQ(r.Members, 0);
    EXPECT_FALSE(payloadWritten);
}

// Windows refuses to open a running program's image for writing, so the copy works only if the
// source is opened for reading alone.
TEST(WinBootstrap, RunningProgramIsCopiedWhileItRuns) {
    ScratchDir dir;
    const std::string program = RunningProgram();
    CopyWholeFile(program, dir / "setup.exe");
    EXPECT_EQ(test::ReadFile(dir / "setup.exe"), test::ReadFile(program));
}

TEST(WinBootstrap, PayloadLandsBelowTheWorkFolderAndTheProgramAsSetupExe) {
    ScratchDir dir;
    const auto payload = MakeMedium(dir);
    const std::string workDir = dir / "Temp\\p2000_093000\\";
    CreateFolderPath(workDir);
    BootstrapRequest request;
    request.SourceDir = dir / "media\\";
    request.WorkDir = workDir;
    request.ProgramPath = RunningProgram();
    RecordingBox box;
    const BootstrapResult r = RunBootstrapExpansion(request, box);
    ASSERT_FALSE(r.ExpandFailed) << r.Error;
    EXPECT_TRUE(box.messages.empty());
    for (const auto& [path, text] : payload) EXPECT_EQ(test::ReadFile(workDir + path), text) << path;
    EXPECT_EQ(test::ReadFile(workDir + "setup.exe"), test::ReadFile(RunningProgram()));
    EXPECT_EQ(test::ReadFile(workDir + "install.cfg"), "[Setup Screen]\r\n");
}

// Two setups started from one folder or share: while the first reads the
// medium (each of its files held open with read sharing, as the file seam
// holds them), a second expands it whole, into its own work folder.
TEST(WinBootstrap, AMediumAnotherSetupIsReadingExpandsAllTheSame) {
    ScratchDir dir;
    const auto payload = MakeMedium(dir);
    // Declared after dir, so the holders are destroyed before it at the end of the test and stay
    // in place through both expansions.
    std::vector<std::unique_ptr<test::HeldFile>> firstSetup;
    for (const std::string name : {"disk.001", "disk.002", "install.cfg", "finstall.cfg"}) {
        // With read sharing only, a further open that asks for write access, or does not itself
        // share reading, fails with a sharing violation.
        firstSetup.push_back(std::make_unique<test::HeldFile>(dir / "media\\" + name, GENERIC_READ, FILE_SHARE_READ));
        ASSERT_TRUE(firstSetup.back()->Opened()) << name << ": " << firstSetup.back()->Error();
    }
    for (const char* work : {"Temp\\p2000_093000\\", "Temp\\p2000_093001\\"}) {
        SCOPED_TRACE(work);
        const std::string workDir = dir / work;
        CreateFolderPath(workDir);
        BootstrapRequest request;
        request.SourceDir = dir / "media\\";
        request.WorkDir = workDir;
        request.ProgramPath = RunningProgram();
        RecordingBox box;
        const BootstrapResult r = RunBootstrapExpansion(request, box);
        EXPECT_FALSE(r.ExpandFailed) << r.Error;
        EXPECT_TRUE(box.messages.empty());
        EXPECT_TRUE(box.confirms.empty());
        for (const auto& [path, text] : payload) EXPECT_EQ(test::ReadFile(workDir + path), text) << path;
        EXPECT_EQ(test::ReadFile(workDir + "finstall.cfg"), test::ReadFile(dir / "media\\finstall.cfg"));
    }
}

// With disk.002 gone, the run shows the insert message twice and then calls ConfirmMount; the
// Cancel from RecordingBox ends it as both cancelled and failed, with the general error message
// last.
TEST(WinBootstrap, MissingSecondDiskPromptsTwiceThenTheReadersBox) {
    ScratchDir dir;
    MakeMedium(dir);
    ASSERT_TRUE(DeleteFileA((dir / "media\\disk.002").c_str()));
    const std::string workDir = dir / "Temp\\p2000_093000\\";
    CreateFolderPath(workDir);
    BootstrapRequest request;
    request.SourceDir = dir / "media\\";
    request.WorkDir = workDir;
    request.ProgramPath = RunningProgram();
    RecordingBox box;
    const BootstrapResult r = RunBootstrapExpansion(request, box);
    EXPECT_TRUE(r.ExpandFailed);
    EXPECT_TRUE(r.Cancelled);
    const std::string insert = "Please Insert Disk #2 into Floppy Drive.";
    EXPECT_EQ(box.messages, (std::vector<std::string>{insert, insert, "Error Expanding Files!!"}));
    EXPECT_EQ(box.confirms, std::vector<std::string>{
                                "Unable to locate \"disk.002\" on this segment!\n\rCorrect and then press OK, or "
                                "Cancel to abort"});
    // disk.001 was there to read, yet not even the first member may remain after a cancelled run.
    EXPECT_FALSE(test::Exists(workDir + "Payload\\file0.txt"));
}

}  // namespace
}  // namespace pellmark
