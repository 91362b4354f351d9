/*
 * Tests how an installation is removed while its own setup.exe still runs: a copy in the Temp
 * folder does the work. RemovalSwitchCommandLine writes the copy's command line,
 * ParseRemovalSwitch reads folder, process id and optional result handle back from it, and
 * IsRemovalCopyPath tells whether a program path is such a copy for a given process. During the
 * run DeferredSelfRemoval stands before the machine, reporting the running program and the folders
 * emptied by its going as removed while leaving them on disk. RemoveDeferred, called once the
 * original has ended, removes them for real.
 */
#include "engine/install/removal_copy.h"

#include <gtest/gtest.h>

#include "engine/core/paths.h"
#include "engine/setup/product_title.h"
#include "tests/native/install/fake_uninstall_machine.h"

namespace pellmark::install {
namespace {

// The backslash before the closing quote does not escape it. Blanks and tabs between the parts and
// at the end are skipped, while blanks inside the quotes belong to the folder, so a double blank
// in a folder name is kept.
TEST(RemovalSwitch, ReadsTheFolderAndTheProcessId) {
    const struct {
        const char* arguments;
        const char* folder;
        uint32_t processId;
        // Stays empty when there is no /S, so a request that is not silent can be told from one
        // with a handle.
        std::optional<uint32_t> resultHandle;  // silent
    } cases[] = {
        {"/pellmark-remove \"C:\\Program Files\\My App\\\" 1234", "C:\\Program Files\\My App\\", 1234, {}},
        {"/pellmark-remove \"C:\\App\" 7", "C:\\App\\", 7, {}},  // the "\" is added
        {"/pellmark-remove\t \"D:\\A\\B\\\"\t  4294967295  ", "D:\\A\\B\\", 4294967295u, {}},
        {"/pellmark-remove \"\\\\srv\\share\\App\\\" 12", "\\\\srv\\share\\App\\", 12, {}},
        {"/pellmark-remove \"C:\\My  App (x)\\\" 99", "C:\\My  App (x)\\", 99, {}},
        {"/pellmark-remove \"C:\\App\\\" 1234 /S 436", "C:\\App\\", 1234, 436u},
        {"/pellmark-remove \"C:\\App\\\" 5\t/S  4294967295 ", "C:\\App\\", 5, 4294967295u},
    };
    for (const auto& c : cases) {
        const std::optional<RemovalRequest> request = ParseRemovalSwitch(c.arguments);
        ASSERT_TRUE(request) << c.arguments;
        EXPECT_EQ(request->installFolder, c.folder) << c.arguments;
        EXPECT_EQ(request->originalProcessId, c.processId) << c.arguments;
        EXPECT_EQ(request->silentResultHandle, c.resultHandle) << c.arguments;
        EXPECT_TRUE(StartsWithRemovalSwitch(c.arguments)) << c.arguments;
    }
}

TEST(RemovalSwitch, AnythingElseIsNoRequest) {
    // The folder must be quoted, absolute, below a drive or share root and free of parts made of
    // dots. The id must be a decimal number from 1 to 4294967295 with nothing stuck to it;
    // 4294967296 is the first value 32 bits cannot hold. The same range holds for the handle after
    // /S.
    const char* cases[] = {
        "",
        "My App",
        "\"/pellmark-remove \"C:\\App\\\" 1\"",       // a quoted title
        " /pellmark-remove \"C:\\App\\\" 1",          // not the leading token
        "/PELLMARK-REMOVE \"C:\\App\\\" 1",           // not the exact token
        "/pellmark-removed \"C:\\App\\\" 1",
        "/pellmark-remove",
        "/pellmark-remove C:\\App\\ 1",               // folder not quoted
        "/pellmark-remove \"C:\\App\\ 1",             // quote not closed
        "/pellmark-remove \"C:\\App\\\"1",            // no blank before the id
        "/pellmark-remove \"C:\\App\\\"",
        "/pellmark-remove \"C:\\App\\\" 0",
        "/pellmark-remove \"C:\\App\\\" -1",
        "/pellmark-remove \"C:\\App\\\" 12a",
        "/pellmark-remove \"C:\\App\\\" 4294967296",
        "/pellmark-remove \"C:\\App\\\" 99999999999999999999",
        "/pellmark-remove \"C:\\App\\\" 1 2",         // something after the id
        "/pellmark-remove \"\" 1",
        "/pellmark-remove \"C:\\\" 1",                // a drive root
        "/pellmark-remove \"C:\" 1",
        "/pellmark-remove \"\\\\srv\\share\\\" 1",    // a share root
        "/pellmark-remove \"\\\\?\\C:\\App\\\" 1",
        "/pellmark-remove \"App\\\" 1",               // relative: would resolve in the Temp folder
        "/pellmark-remove \"\\App\\\" 1",
        "/pellmark-remove \"C:App\\\" 1",
        "/pellmark-remove \"C:\\App\\..\\\" 1",       // leads elsewhere
        "/pellmark-remove \"C:\\App\\.\\\" 1",
        "/pellmark-remove \"C:\\App/..\\\" 1",          // the ".." behind a "/"
        "/pellmark-remove \"C:\\App\\.. \\\" 1",         // Windows reads ".. " as ".."
        "/pellmark-remove \"C:\\App\\...\\\" 1",
        "/pellmark-remove \"C:\\App\\\" 1 /S",          // silent without its handle
        "/pellmark-remove \"C:\\App\\\" 1 /S 0",
        "/pellmark-remove \"C:\\App\\\" 1 /S x",
        "/pellmark-remove \"C:\\App\\\" 1 /s 4",        // not the exact flag
        "/pellmark-remove \"C:\\App\\\" 1 /Q 4",
        "/pellmark-remove \"C:\\App\\\" 1 /S 4 5",      // something after the handle
        "/pellmark-remove \"C:\\App\\\" 1 /S 4294967296",
        "/pellmark-remove \"C:\\App\\\" 1/S 4",
    };
    for (const char* arguments : cases) EXPECT_FALSE(ParseRemovalSwitch(arguments)) << arguments;
}

// The token has to be followed by a blank, a tab or the end of the text; what comes after that
// does not matter here.
TEST(RemovalSwitch, OnlyTheLeadingTokenMarksTheSwitch) {
    // Malformed switches are still switches (never read as a title); titles
    // that merely contain the text are not.
    const struct {
        const char* arguments;
        bool isSwitch;
    } cases[] = {
        {"/pellmark-remove", true},
        {"/pellmark-remove garbage", true},
        {"/pellmark-remove\t\"C:\\App\\\" x", true},
        {"/pellmark-removeX", false},
        {"My /pellmark-remove App", false},
        {"\"/pellmark-remove\"", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(StartsWithRemovalSwitch(c.arguments), c.isSwitch) << c.arguments;
}

TEST(RemovalSwitch, TheCommandLineReadsBackAsTheSameRequest) {
    const struct {
        const char* copyPath;
        const char* folder;
        uint32_t processId;
        // The folder gets its trailing backslash if it lacks one, as D:\App does in the second
        // row; a handle adds /S and its number after the process id.
        const char* expected;
        std::optional<uint32_t> resultHandle = std::nullopt;
    } cases[] = {
        {"C:\\windows\\temp\\pellmark_uninstall_8_9\\setup.exe", "C:\\Program Files\\My App\\", 8,
         "\"C:\\windows\\temp\\pellmark_uninstall_8_9\\setup.exe\" /pellmark-remove \"C:\\Program Files\\My App\\\" 8"},
        {"C:\\Temp Dir\\x\\setup.exe", "D:\\App", 4294967295u,
         "\"C:\\Temp Dir\\x\\setup.exe\" /pellmark-remove \"D:\\App\\\" 4294967295"},
        {"C:\\T\\x\\setup.exe", "C:\\App\\", 8, "\"C:\\T\\x\\setup.exe\" /pellmark-remove \"C:\\App\\\" 8 /S 4294967295",
         4294967295u},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> line =
            RemovalSwitchCommandLine(c.copyPath, c.folder, c.processId, c.resultHandle);
        ASSERT_TRUE(line) << c.folder;
        EXPECT_EQ(*line, c.expected);
        // The copy sees its whole command line and strips the program token.
        const std::optional<RemovalRequest> request = ParseRemovalSwitch(setup::CommandLineArguments(*line));
        ASSERT_TRUE(request) << *line;
        EXPECT_EQ(request->installFolder, IncludeTrailingBackslash(c.folder));
        EXPECT_EQ(request->originalProcessId, c.processId);
        EXPECT_EQ(request->silentResultHandle, c.resultHandle);
    }
}

// What the parser would refuse is turned down on writing already: a drive root, a relative folder,
// process id 0. A quote inside a path would end the quoted part too early, and an empty program
// path is not accepted either.
TEST(RemovalSwitch, NoCommandLineThatWouldNotReadBack) {
    const struct {
        const char* copyPath;
        const char* folder;
        uint32_t processId;
    } cases[] = {
        {"C:\\Temp\\a\"b\\setup.exe", "C:\\App\\", 1},
        {"", "C:\\App\\", 1},
        {"C:\\Temp\\x\\setup.exe", "C:\\Ap\"p\\", 1},
        {"C:\\Temp\\x\\setup.exe", "C:\\", 1},
        {"C:\\Temp\\x\\setup.exe", "App", 1},
        {"C:\\Temp\\x\\setup.exe", "C:\\App\\", 0},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(RemovalSwitchCommandLine(c.copyPath, c.folder, c.processId)) << c.copyPath << " " << c.folder;
    // An optional holding 0 is not an empty one: it asks for /S 0, which the parser does not
    // accept.
    EXPECT_FALSE(RemovalSwitchCommandLine("C:\\Temp\\x\\setup.exe", "C:\\App\\", 1, 0u)) << "no handle 0";
}

// The copy's folder has to lie directly in Temp, and its name has to carry the given process id as
// a whole number, followed by an underscore and further digits. Comparing the start or the digits
// alone would not do: 123 begins 1234, and 123_45678 has the same digits as 1234_5678. The case of
// letters makes no difference.
TEST(RemovalSwitch, IsHonouredOnlyByTheOriginalsCopyInTheTempFolder) {
    const std::string temp = "C:\\Users\\Ann\\AppData\\Local\\Temp\\";
    EXPECT_EQ(RemovalCopyFolderName(1234, 5678), "pellmark_uninstall_1234_5678");
    const struct {
        std::string program;
        uint32_t processId;
        bool isCopy;
    } cases[] = {
        {temp + RemovalCopyFolderName(1234, 5678) + "\\setup.exe", 1234, true},
        {temp + "pellmark_uninstall_1234_0\\SETUP.EXE", 1234, true},
        {"c:\\users\\ann\\appdata\\local\\temp\\pellmark_uninstall_1234_9\\setup.exe", 1234, true},
        {temp + RemovalCopyFolderName(1234, 5678) + "\\setup.exe", 123, false},   // another process's copy
        {temp + RemovalCopyFolderName(123, 45678) + "\\setup.exe", 1234, false},
        {temp + "pellmark_uninstall_1234_\\setup.exe", 1234, false},
        {temp + "pellmark_uninstall_1234_56x\\setup.exe", 1234, false},
        {temp + "setup.exe", 1234, false},
        {temp + "Sub\\" + RemovalCopyFolderName(1234, 5678) + "\\setup.exe", 1234, false},
        {temp + RemovalCopyFolderName(1234, 5678) + "\\", 1234, false},
        {"C:\\Program Files\\My App\\setup.exe", 1234, false},  // the installed uninstaller
        {"setup.exe", 1234, false},
        {"", 1234, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRemovalCopyPath(c.program, temp, c.processId), c.isCopy) << c.program;
}

// The silent copy removes an installation while the original setup.exe
// still runs from its folder.
class DeferredSelfRemovalTest : public ::testing::Test {
protected:
    static constexpr const char* kFolder = "C:\\Program Files\\App\\";
    // Declared before deferred, as machine is, because members are built in the order of
    // declaration and deferred takes both.
    const std::string program = std::string(kFolder) + "setup.exe";
    const std::string readme = std::string(kFolder) + "readme.txt";

    // Runs after deferred was built. That works because deferred asks the machine when it is
    // called instead of keeping an earlier picture of the files.
    void SetUp() override {
        machine.AddFolder("C:\\Program Files");
        machine.AddFile(program, "setup");
        machine.AddFile(readme, "text");
        // Has the name of the running program but lies in another folder, so a match by name alone
        // would show.
        machine.AddFile("C:\\Program Files\\Other\\setup.exe", "other");
    }

    testing::FakeUninstallMachine machine;
    // The callback answers whether a folder holds the named item and nothing else. deferred needs
    // that to call a folder empty while the program put off is still on disk in it.
    DeferredSelfRemoval deferred{machine, program, [this](const std::string& folder, const std::string& name) {
                                     return machine.HoldsOnly(folder, name);
                                 }};
};

TEST_F(DeferredSelfRemovalTest, TheRunningProgramAndThenItsFolderCountAsGoneUntilTheOriginalEnds) {
    EXPECT_FALSE(deferred.FolderIsEmpty(kFolder));
    // The path differs from program in case alone and must still be taken as the running program,
    // whose removal is noted for later.
    EXPECT_EQ(FailureOf([&] { deferred.RemoveFile("C:\\PROGRAM FILES\\APP\\SETUP.EXE"); }), std::nullopt);
    EXPECT_FALSE(deferred.FileExists(program));
    EXPECT_TRUE(machine.FileExists(program)) << "still running: not removed yet";
    EXPECT_FALSE(deferred.FolderIsEmpty(kFolder)) << "readme.txt is still there";
    // RemoveEmptyFolder throws while the folder holds something that was not put off, so the
    // caller learns that the folder stays.
    EXPECT_NE(FailureOf([&] { deferred.RemoveEmptyFolder(kFolder); }), std::nullopt);

    EXPECT_EQ(FailureOf([&] { deferred.RemoveFile(readme); }), std::nullopt);
    EXPECT_FALSE(machine.FileExists(readme)) << "other files go at once";
    EXPECT_TRUE(deferred.FolderIsEmpty(kFolder));
    EXPECT_EQ(FailureOf([&] { deferred.RemoveEmptyFolder(kFolder); }), std::nullopt);
    // The two views now differ: deferred reports the folder gone, while the machine still has it
    // with setup.exe inside.
    EXPECT_FALSE(deferred.FolderExists(kFolder));
    EXPECT_TRUE(machine.FolderExists(kFolder));

    // The file has to go before its folder, which would not be empty otherwise. No text back means
    // that both were removed.
    EXPECT_EQ(deferred.RemoveDeferred(), std::nullopt);
    EXPECT_FALSE(machine.FileExists(program));
    EXPECT_FALSE(machine.FolderExists(kFolder));
    EXPECT_TRUE(machine.FileExists("C:\\Program Files\\Other\\setup.exe"));
    EXPECT_TRUE(machine.FolderExists("C:\\Program Files"));
}

TEST_F(DeferredSelfRemovalTest, OnlyWhatTheRunLetGoIsRemovedAfterwards) {
    // The run kept the program (say the log stays for a second run): the
    // folder holding only it is not empty, and nothing goes afterwards.
    EXPECT_EQ(FailureOf([&] { deferred.RemoveFile(readme); }), std::nullopt);
    EXPECT_FALSE(deferred.FolderIsEmpty(kFolder));
    EXPECT_NE(FailureOf([&] { deferred.RemoveEmptyFolder(kFolder); }), std::nullopt);
    // With nothing put off there is nothing to do, and that counts as success.
    EXPECT_EQ(deferred.RemoveDeferred(), std::nullopt);
    EXPECT_TRUE(machine.FileExists(program));
    EXPECT_TRUE(machine.FolderExists(kFolder));
}

TEST_F(DeferredSelfRemovalTest, AFailedLateRemovalGivesTheReason) {
    EXPECT_EQ(FailureOf([&] { deferred.RemoveFile(program); }), std::nullopt);
    // Set after RemoveFile, which for the running program leaves the disk alone. The failure comes
    // to light in RemoveDeferred, as a returned reason and not as an exception, so its result has
    // to be looked at.
    machine.failRemove.insert(program);
    EXPECT_NE(deferred.RemoveDeferred(), std::nullopt);
    EXPECT_TRUE(machine.FileExists(program));
}

// Folders above the installation folder that hold nothing but it go after
// it, from the inside out, once the original has ended; one holding
// anything else stays with it, and so does every folder above that one.
TEST(DeferredSelfRemoval, FoldersAboveHoldingOnlyTheDeferredOneAreDeferredToo) {
    const std::string program = "C:\\P\\Q\\App\\setup.exe";
    const struct {
        const char* name;
        std::vector<std::string> others;  // files beside the chain
        std::vector<std::string> gone;    // folders that count as removed and go afterwards
        // In the first case the drive root stays although P was all it held.
        std::vector<std::string> stay;
    } cases[] = {
        {"nothing else", {}, {"C:\\P\\Q\\App\\", "C:\\P\\Q\\", "C:\\P\\"}, {"C:\\"}},
        {"a user's file two levels up", {"C:\\P\\mine.txt"}, {"C:\\P\\Q\\App\\", "C:\\P\\Q\\"}, {"C:\\P\\"}},
        {"a sibling folder", {"C:\\P\\Q\\Other\\x.txt"}, {"C:\\P\\Q\\App\\"}, {"C:\\P\\Q\\", "C:\\P\\"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeUninstallMachine machine;
        machine.AddFile(program, "setup");
        for (const std::string& other : c.others) machine.AddFile(other, "mine");
        DeferredSelfRemoval deferred{machine, program, [&machine](const std::string& folder, const std::string& name) {
                                         return machine.HoldsOnly(folder, name);
                                     }};
        EXPECT_FALSE(deferred.FolderIsEmpty("C:\\P\\Q\\")) << "nothing is deferred yet";
        ASSERT_EQ(FailureOf([&] { deferred.RemoveFile(program); }), std::nullopt);
        // The uninstall run's order: the installation folder, then upwards
        // while a folder is empty.
        for (const std::string& folder : c.gone) {
            // Each folder counts as empty because the step before put off the one thing in it:
            // first setup.exe, then App, then Q.
            EXPECT_TRUE(deferred.FolderIsEmpty(folder)) << folder;
            EXPECT_EQ(FailureOf([&] { deferred.RemoveEmptyFolder(folder); }), std::nullopt) << folder;
            EXPECT_FALSE(deferred.FolderExists(folder)) << folder;
            EXPECT_TRUE(machine.FolderExists(folder)) << folder << " is removed only afterwards";
        }
        for (const std::string& folder : c.stay) {
            // With mine.txt in P, Q still goes but P does not. With Other beside App, Q stays, and
            // P stays because Q is in it.
            EXPECT_FALSE(deferred.FolderIsEmpty(folder)) << folder;
            EXPECT_NE(FailureOf([&] { deferred.RemoveEmptyFolder(folder); }), std::nullopt) << folder;
        }

        EXPECT_EQ(deferred.RemoveDeferred(), std::nullopt);
        EXPECT_FALSE(machine.FileExists(program));
        // The late removal has to go innermost first as well, since an outer folder holds the
        // inner one until then.
        for (const std::string& folder : c.gone) EXPECT_FALSE(machine.FolderExists(folder)) << folder;
        for (const std::string& folder : c.stay) EXPECT_TRUE(machine.FolderExists(folder)) << folder;
        for (const std::string& other : c.others) EXPECT_TRUE(machine.FileExists(other)) << other;
    }
}

}  // namespace
}  // namespace pellmark::install
