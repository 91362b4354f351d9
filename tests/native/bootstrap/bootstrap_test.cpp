// The bootstrap expansion driven through a scripted box: real media built by
// the set writer, floppy prompts, the reader's OK/Cancel box, damaged
// segments and missing setup files.
#include "engine/bootstrap/bootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/archive/archive_writer.h"
#include "engine/bootstrap/run_folders.h"
#include "engine/fs/files.h"
#include "engine/install/action_texts.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/faulty_file_system.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;

// Runs the bootstrap expansion end to end against real segment files on disk, with a scripted
// object in place of the user interface. Each test builds a Medium, may hide, replace or damage
// something on it, and passes its Request to RunBootstrapExpansion. The ScriptedBox callbacks run
// in the middle of that call and can put a disk back or choose the reply, which is how the medium
// changes during a run. Afterwards the tests check the result and the recorded prompts or
// progress, and ExpectOnlyWholeFiles compares the work folder with the bytes Medium kept in
// memory.
const std::string kAdvice = "\n\rCorrect and then press OK, or Cancel to abort";
const std::string kMissingDisk2 = "Unable to locate \"disk.002\" on this segment!" + kAdvice;
const std::string kWrongSegment = "Incorrect segmented mounted!" + kAdvice;
const std::string kInsertDisk2 = "Please Insert Disk #2 into Floppy Drive.";

// The box as a script: records what the person would see and answers from
// callbacks (unset: the reader's box answers Cancel).
struct ScriptedBox : BootstrapUi {
    std::vector<std::string> messages;
    std::vector<std::string> confirms;
    // Pairs of (position, max) in call order, so a test can check resets and repeats as well as
    // the final value.
    std::vector<std::pair<int, int>> progress;
    int processed = 0;
    std::function<void(const std::string&)> onMessage;
    std::function<MountReply(const std::string&)> onConfirm;

    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        // The text is recorded before the callback runs, and the check is needed because calling
        // an empty std::function throws.
        if (onMessage) onMessage(text);
    }
    MountReply ConfirmMount(const std::string& message) override {
        confirms.push_back(message);
        return onConfirm ? onConfirm(message) : MountReply::Cancel;
    }
    void SetProgress(int position, int max) override { progress.emplace_back(position, max); }
    void ProcessMessages() override { ++processed; }
};

// A setup medium: the program under a name of its own in another folder,
// the two configuration files, and a payload of two archives cut into about
// five segments; plus a fresh work folder for the run.
struct Medium {
    ScratchDir dir;
    // Members initialise in declaration order, so dir has to stay above media and program, whose
    // initialisers call it.
    std::string media = dir.Sub("media");
    std::string program = dir.Sub("bin") + "/PLMSETUP.EXE";
    std::string workDir;
    std::map<std::string, Bytes> payload;  // path below the work folder -> contents
    std::map<std::string, Bytes> copies;   // the three copied files
    // In disk order: segments[0] is disk.001, so disk number n is found at index n - 1.
    std::vector<std::string> segments;

    Medium() {
        const std::string src = dir.Sub("src");
        std::vector<SetArchiveInput> archives;
        for (int a = 0; a < 2; ++a) {
            std::vector<SetMemberInput> members;
            std::vector<std::string> names;
            for (int m = 0; m < 3; ++m) {
                const std::string name = "f" + std::to_string(a) + std::to_string(m) + ".bin";
                // The seeds 0, 1, 2, 10, 11 and 12 give each member its own contents, so mixed-up
                // members show. The six files total 186000 bytes of random data, which hardly
                // compresses; at 40000 bytes a segment that makes about five segments.
                const Bytes data = RandomBytes(30000 + 1000 * m, static_cast<uint32_t>(a * 10 + m));
                WriteFile(src + "/" + name, data);
                members.push_back({src + "/" + name, name});
                names.push_back(name);
                // The key is the path ListTree reports below the work folder. The archive's target
                // drops its drive and turns its slashes: C:\Payload\d0\*.* with f01.bin is
                // expected as Payload/d0/f01.bin.
                payload["Payload/d" + std::to_string(a) + "/" + name] = data;
            }
            const std::string arc = dir.Path().string() + "/a" + std::to_string(a) + ".arc";
            BuildArchive(members, arc, coLZH5, 0);
            archives.push_back({"C:\\Payload\\d" + std::to_string(a) + "\\*.*", names, arc});
        }
        SegmentSetWriter writer(media);
        writer.SetSegSize(40000);
        for (const auto& s : writer.Write(archives)) segments.push_back(files::HostPath(s));

        // Keyed by the name expected in the work folder, not by the name on the medium: the
        // program is stored as PLMSETUP.EXE but has to arrive as setup.exe.
        copies["setup.exe"] = RandomBytes(7000, 99);
        copies["install.cfg"] = TextBytes("[Setup Screen]\r\nText Line 1=Demo\r\n");
        copies["finstall.cfg"] = TextBytes("C:\\Payload\\d0\\f00.bin\tInstallation Directory\r\n");
        WriteFile(program, copies["setup.exe"]);
        WriteFile(media + "/install.cfg", copies["install.cfg"]);
        WriteFile(media + "/finstall.cfg", copies["finstall.cfg"]);
        workDir = dir.Sub("Temp/p2000_120000") + "/";
    }

    BootstrapRequest Request() const {
        BootstrapRequest r;
        r.SourceDir = media + "/";
        r.WorkDir = workDir;
        r.ProgramPath = program;
        return r;
    }

    std::string Work() const { return files::HostPath(workDir); }
    std::string Hidden(int number) const { return dir.Path().string() + "/away." + std::to_string(number); }
    // Moves the segment out of the media folder without touching its bytes. Restore works once per
    // Hide: a second call finds no away file, and rename throws.
    void Hide(int number) { stdfs::rename(segments[number - 1], Hidden(number)); }
    void Restore(int number) { stdfs::rename(Hidden(number), segments[number - 1]); }
};

// Every file in the work folder is a whole copy or a whole payload member;
// the reader's temporary files are gone. Returns the members found.
size_t ExpectOnlyWholeFiles(const Medium& medium) {
    // Counts payload members only; the setup copies are compared but not counted, so a complete
    // run of nine files returns 6. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    size_t members = 0;
    for (const std::string& rel : ListTree(medium.Work())) {
        const Bytes data = ReadFile(medium.Work() + "/" + rel);
        if (medium.copies.count(rel)) {
            EXPECT_EQ(data, medium.copies.at(rel)) << rel;
        } else if (medium.payload.count(rel)) {
            EXPECT_EQ(data, medium.payload.at(rel)) << rel;
            ++members;
        } else {
            ADD_FAILURE() << "unexpected file " << rel;
        }
    }
    return members;
}

TEST(Bootstrap, AllSegmentsPresentExpandsWithoutAPromptAndCopiesTheProgramAsSetupExe) {
    Medium medium;
    ScriptedBox box;
    bool configRead = false;
    BootstrapRequest request = medium.Request();
    request.AfterExpansion = [&](const BootstrapResult& expanded) {
        // The configuration is read from the work folder once the payload is there.
        EXPECT_EQ(ListTree(medium.Work()).size(), 9u);
        EXPECT_EQ(expanded.Members, 6);
        configRead = true;
    };
    const BootstrapResult r = RunBootstrapExpansion(request, box);
    ASSERT_FALSE(r.ExpandFailed) << r.Error;
    EXPECT_TRUE(configRead);
    EXPECT_TRUE(box.messages.empty());
    EXPECT_TRUE(box.confirms.empty());
    EXPECT_EQ(r.Members, 6);
    EXPECT_EQ(r.Written.size(), 6u);
    EXPECT_EQ(ExpectOnlyWholeFiles(medium), 6u);
    EXPECT_TRUE(stdfs::exists(medium.Work() + "/setup.exe"));
    EXPECT_FALSE(stdfs::exists(medium.Work() + "/PLMSETUP.EXE"));
    EXPECT_GT(box.processed, static_cast<int>(medium.segments.size() + 6));
    // The bar's range is the (still empty) file list plus two: full after
    // two copies, and it stays full through the members.
    std::vector<std::pair<int, int>> expected{{0, 2}, {1, 2}, {2, 2}, {2, 2}};
    expected.insert(expected.end(), 6, {2, 2});
    EXPECT_EQ(box.progress, expected);
}

TEST(Bootstrap, ProgressAdvancesOnceForEachCopyAndEachMember) {
    Medium medium;
    ScriptedBox box;
    BootstrapRequest request = medium.Request();
    request.InstallFileCount = 10;
    ASSERT_FALSE(RunBootstrapExpansion(request, box).ExpandFailed);
    std::vector<std::pair<int, int>> expected;
    // Ten install files plus two make the range 12. The reports are 0 at the start, 1 to 3 for the
    // copies and 4 to 9 for the members, so here nothing reaches the maximum and every step is
    // visible.
    for (int position = 0; position <= 9; ++position) expected.emplace_back(position, 12);
    EXPECT_EQ(box.progress, expected);
}

TEST(Bootstrap, MissingDiskSuppliedAfterTheFirstPromptGoesOn) {
    Medium medium;
    medium.Hide(2);
    ScriptedBox box;
    box.onMessage = [&](const std::string& text) {
        // Restoring during the first prompt means the segment is there when the call returns. A
        // second prompt would break the test twice over: Restore would throw, and the message list
        // would not match.
        if (text == kInsertDisk2) medium.Restore(2);
    };
    const BootstrapResult r = RunBootstrapExpansion(medium.Request(), box);
    ASSERT_FALSE(r.ExpandFailed) << r.Error;
    EXPECT_EQ(box.messages, std::vector<std::string>{kInsertDisk2});
    EXPECT_TRUE(box.confirms.empty());
    EXPECT_EQ(ExpectOnlyWholeFiles(medium), 6u);
}

TEST(Bootstrap, SetupFilesAreCopiedAgainOnEveryAttemptToMountTheFirstDisk) {
    Medium medium;
    medium.Hide(1);
    ScriptedBox box;
    // Nothing answers the two floppy prompts, so the reader's box opens. The disk has to be back
    // before Ok is returned, or the retry would prompt again.
    box.onConfirm = [&](const std::string&) {
        medium.Restore(1);
        return MountReply::Ok;
    };
    const BootstrapResult r = RunBootstrapExpansion(medium.Request(), box);
    ASSERT_FALSE(r.ExpandFailed) << r.Error;
    const std::string insertDisk1 = "Please Insert Disk #1 into Floppy Drive.";
    EXPECT_EQ(box.messages, (std::vector<std::string>{insertDisk1, insertDisk1}));
    EXPECT_EQ(box.confirms, std::vector<std::string>{"Unable to locate \"disk.001\" on this segment!" + kAdvice});
    // Four reports for the first attempt, which ends without disk 1, then the same four from 0
    // again after OK, then six for the members: 14 in all. The second {0, 2} is what shows the
    // copies being repeated.
    std::vector<std::pair<int, int>> expected{{0, 2}, {1, 2}, {2, 2}, {2, 2}, {0, 2}, {1, 2}, {2, 2}, {2, 2}};
    expected.insert(expected.end(), 6, {2, 2});
    EXPECT_EQ(box.progress, expected);
    EXPECT_EQ(ExpectOnlyWholeFiles(medium), 6u);
}

// Two floppy prompts, then the reader's box: Cancel fails the run as the
// person's cancel, OK with the right disk in place goes on (after two more
// prompts if it is still not there when OK is pressed). With nobody to ask
// (GiveUp) the run fails naming the segment, and it is no cancel.
TEST(Bootstrap, MissingOrWrongDiskGoesToTheReadersBoxWhereOkRetriesAndCancelFails) {
    struct Case {
        bool wrong;  // another segment in place of disk.002, else none
        MountReply reply;
        const char* error;  // the start of the failure's text ("" for none)
    } cases[] = {
        {false, MountReply::Cancel, "(TSegArchiver) Operation aborted by user"},
        {false, MountReply::Ok, ""},
        {false, MountReply::GiveUp, "Segment 2 is missing: "},
        {true, MountReply::Cancel, "(TSegArchiver) Operation aborted by user"},
        {true, MountReply::Ok, ""},
        {true, MountReply::GiveUp, "Another segment is in place of segment 2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wrong ? "wrong " : "missing ") + std::to_string(static_cast<int>(c.reply)));
        Medium medium;
        medium.Hide(2);
        if (c.wrong) stdfs::copy_file(medium.segments[2], medium.segments[1]);
        ScriptedBox box;
        box.onConfirm = [&](const std::string&) {
            if (c.reply == MountReply::Ok) {
                stdfs::remove(medium.segments[1]);
                medium.Restore(2);
            }
            return c.reply;
        };
        const BootstrapResult r = RunBootstrapExpansion(medium.Request(), box);
        EXPECT_EQ(box.confirms, std::vector<std::string>{c.wrong ? kWrongSegment : kMissingDisk2});
        std::vector<std::string> messages;
        if (!c.wrong) messages = {kInsertDisk2, kInsertDisk2};
        if (c.reply != MountReply::Ok) {
            messages.push_back("Error Expanding Files!!");
            EXPECT_TRUE(r.ExpandFailed);
            EXPECT_EQ(r.Cancelled, c.reply == MountReply::Cancel);
            EXPECT_EQ(r.Error.rfind(c.error, 0), 0u) << r.Error;
            if (c.reply == MountReply::GiveUp) {
                EXPECT_TRUE(r.Error.ends_with("disk.002")) << r.Error;  // the file looked at
                EXPECT_EQ(install::ExpansionTexts(r).back(), "Expansion failed: " + r.Error);
            }
            EXPECT_LT(ExpectOnlyWholeFiles(medium), 6u);
        } else {
            EXPECT_FALSE(r.ExpandFailed) << r.Error;
            EXPECT_EQ(ExpectOnlyWholeFiles(medium), 6u);
        }
        EXPECT_EQ(box.messages, messages);
    }
}

TEST(Bootstrap, DamagedSegmentFailsOnceAndLeavesOnlyWholeFiles) {
    const std::pair<const char*, std::function<void(Bytes&)>> damages[] = {
        {"corrupted", [](Bytes& seg) { for (size_t i = 20000; i < 20400; ++i) seg[i] ^= 0xA5; }},
        {"truncated", [](Bytes& seg) { seg.resize(seg.size() / 2); }},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        Medium medium;
        Bytes seg = ReadFile(medium.segments[1]);
        damage(seg);
        WriteFile(medium.segments[1], seg);
        ScriptedBox box;
        bool configRead = false;
        BootstrapRequest request = medium.Request();
        request.AfterExpansion = [&](const BootstrapResult&) { configRead = true; };
        const BootstrapResult r = RunBootstrapExpansion(request, box);
        EXPECT_TRUE(r.ExpandFailed);
        EXPECT_FALSE(r.Cancelled);
        EXPECT_FALSE(r.Error.empty());
        EXPECT_FALSE(configRead);
        ASSERT_FALSE(box.messages.empty());
        EXPECT_EQ(box.messages.back(), "Error Expanding Files!!");
        EXPECT_EQ(std::count(box.messages.begin(), box.messages.end(), "Error Expanding Files!!"), 1);
        EXPECT_LT(ExpectOnlyWholeFiles(medium), 6u);
    }
}

TEST(Bootstrap, MissingSetupFileFailsBeforeAnythingIsExpanded) {
    for (const char* missing : {"program", "install.cfg", "finstall.cfg"}) {
        SCOPED_TRACE(missing);
        Medium medium;
        // "program" is a label for the executable in its own folder; the other two are real file
        // names in the media folder.
        const std::string path = std::string(missing) == "program" ? medium.program : medium.media + "/" + missing;
        stdfs::remove(path);
        ScriptedBox box;
        const BootstrapResult r = RunBootstrapExpansion(medium.Request(), box);
        EXPECT_TRUE(r.ExpandFailed);
        EXPECT_FALSE(r.Cancelled);
        // The whole list is compared, so a disk prompt before the failure would show up here.
        EXPECT_EQ(box.messages, std::vector<std::string>{"Error Expanding Files!!"});
        EXPECT_NE(r.Error.find(path), std::string::npos) << r.Error;
        EXPECT_EQ(r.Members, 0);
        // Zero members, yet setup files copied before the missing one may remain, provided they
        // are whole.
        EXPECT_EQ(ExpectOnlyWholeFiles(medium), 0u);
    }
}

TEST(Bootstrap, FailureAfterTheExpansionIsReportedLikeAnyOther) {
    Medium medium;
    ScriptedBox box;
    BootstrapRequest request = medium.Request();
    request.AfterExpansion = [](const BootstrapResult&) { throw Exception("Configuration unreadable"); };
    const BootstrapResult r = RunBootstrapExpansion(request, box);
    EXPECT_TRUE(r.ExpandFailed);
    EXPECT_EQ(r.Error, "Configuration unreadable");
    EXPECT_EQ(box.messages, std::vector<std::string>{"Error Expanding Files!!"});
    EXPECT_EQ(r.Members, 6);
}

// The work folder's drive is asked for room for each archive before the
// archive's first member is written: too little refuses the run with the
// install's "not enough space" wording, nothing of the payload on the drive;
// a drive that cannot tell, or that has room, expands as before.
TEST(Bootstrap, WorkDriveWithoutRoomIsRefusedBeforeAnyPayloadIsWritten) {
    struct Case {
        const char* what;
        double freeBytes;
        bool refused;
    };
    const Case cases[] = {
        {"a few bytes free", 1000, true},
        {"less than the first archive", 60000, true},
        {"free space cannot be told", -1, false},
        {"room enough", 64.0 * 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Medium medium;
        FaultyFileSystem fs(NativeFileSystem());
        fs.ReportFreeSpace(c.freeBytes);
        ScopedFileSystem scoped(fs);
        ScriptedBox box;
        bool configRead = false;
        BootstrapRequest request = medium.Request();
        request.AfterExpansion = [&](const BootstrapResult&) { configRead = true; };
        const BootstrapResult r = RunBootstrapExpansion(request, box);
        EXPECT_EQ(r.ExpandFailed, c.refused) << r.Error;
        EXPECT_FALSE(r.Cancelled);
        EXPECT_EQ(configRead, !c.refused);
        if (c.refused) {
            EXPECT_EQ(box.messages, std::vector<std::string>{"Error Expanding Files!!"});
            EXPECT_EQ(r.Error.rfind("There is not enough free space on ", 0), 0u) << r.Error;
            EXPECT_NE(r.Error.find(" to expand the setup files: "), std::string::npos) << r.Error;
            EXPECT_NE(r.Error.find(" MB are free."), std::string::npos) << r.Error;
            EXPECT_EQ(r.Members, 0);
            EXPECT_EQ(ExpectOnlyWholeFiles(medium), 0u);
        } else {
            EXPECT_TRUE(box.messages.empty());
            EXPECT_EQ(ExpectOnlyWholeFiles(medium), 6u);
        }
    }
}

}  // namespace
}  // namespace pellmark::test
