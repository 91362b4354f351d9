/*
 * Builds small folder trees on the disk, runs TMPDelTree over them and checks Execute's result,
 * what is left afterwards and the messages given. Path, Verbose and the handlers are set first,
 * then Execute does the whole run. In these tests it returns true when the tree is gone or was not
 * there to begin with, and false when a file is locked, the handler cancels or the folder is one
 * it refuses. Messages reach the tests through a derived type that gathers them in a vector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/win/support/scratch.h"
#include "win32/os/deltree.h"
#include "win32/os/routines.h"
#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {
namespace {

using test::ScratchDir;

// A TMPDelTree whose messages are collected instead of shown.
struct DelTree : TMPDelTree {
    std::vector<std::string> messages;
    // The handler captures this object's address, so a copy would still report into the original's
    // vector; each test builds its own in place.
    explicit DelTree(const std::string& path, bool verbose = true) {
        Path = path;
        Verbose = verbose;
        ShowMessage = [this](const std::string& text) { messages.push_back(text); };
    }
};

// Uses the base type, since the derived constructor overwrites both fields checked here.
TEST(TMPDelTree, StartsWithItsDefaults) {
    TMPDelTree tree;
    EXPECT_EQ(tree.Path, "<..>");
    EXPECT_FALSE(tree.Verbose);
}

TEST(TMPDelTree, DeletesATreeWithProtectedFiles) {
    ScratchDir scratch;
    const std::string root = scratch / "tree";
    test::MakeDir(root);
    test::MakeDir(root + "\\a");
    test::MakeDir(root + "\\a\\b");
    test::MakeDir(root + "\\empty");
    test::WriteFile(root + "\\top.txt", "1");
    test::WriteFile(root + "\\a\\b\\deep.txt", "2");
    test::WriteFile(root + "\\a\\ro-hidden.txt", "3");
    // DeleteFileA refuses a read-only file, so the run succeeds only if this attribute is cleared
    // first.
    SetFileAttributesA((root + "\\a\\ro-hidden.txt").c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA((root + "\\a\\b").c_str(), FILE_ATTRIBUTE_READONLY);

    DelTree tree(root + "\\");  // a trailing backslash works the same
    std::vector<std::string> seen;
    tree.OnProcessFile = [&](TMPDelTree&, const std::string& name, const WIN32_FIND_DATAA&, bool&) {
        seen.push_back(name);
    };
    EXPECT_TRUE(tree.Execute());
    EXPECT_FALSE(test::Exists(root));
    // Execute changes Path itself: the backslash given at the end is gone afterwards.
    EXPECT_EQ(tree.Path, root);
    // The three files, top.txt, deep.txt and ro-hidden.txt; the four folders are not reported to
    // the handler.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(tree.messages.empty());
}

TEST(TMPDelTree, ALockedFileStopsOnlyItsOwnFolder) {
    ScratchDir scratch;
    const std::string root = scratch / "tree";
    test::MakeDir(root);
    test::MakeDir(root + "\\sub");
    test::WriteFile(root + "\\a.txt", "a");
    test::WriteFile(root + "\\z.txt", "z");
    test::WriteFile(root + "\\sub\\locked.txt", "l");
    // Share mode 0 lets nobody else open or delete the file until this handle is closed, so the
    // handle must outlive Execute.
    HANDLE lock = CreateFileA((root + "\\sub\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    DelTree tree(root);
    EXPECT_FALSE(tree.Execute());
    CloseHandle(lock);

    EXPECT_TRUE(test::Exists(root + "\\sub\\locked.txt"));
    EXPECT_FALSE(test::Exists(root + "\\a.txt"));
    // In a listing sorted by name z.txt comes after sub, so it goes although the failure in sub
    // came earlier.
    EXPECT_FALSE(test::Exists(root + "\\z.txt"));
    ASSERT_EQ(tree.messages.size(), 1u);  // only the first error is shown
    EXPECT_EQ(tree.messages[0], "Cannot delete file " + root + "\\sub\\locked.txt");
}

TEST(TMPDelTree, MissingFolderIsSuccessWithAMessage) {
    ScratchDir scratch;
    DelTree tree(scratch / "nothing");
    EXPECT_TRUE(tree.Execute());
    ASSERT_EQ(tree.messages.size(), 1u);
    EXPECT_EQ(tree.messages[0], "The directory " + (scratch / "nothing") + " doesn't exist");

    // With Verbose off the result is the same and only the message is dropped.
    DelTree quiet(scratch / "nothing", false);
    EXPECT_TRUE(quiet.Execute());
    EXPECT_TRUE(quiet.messages.empty());
}

TEST(TMPDelTree, CancelOnTheFirstFileDeletesNothing) {
    ScratchDir scratch;
    const std::string root = scratch / "tree";
    test::MakeDir(root);
    test::MakeDir(root + "\\sub");
    for (const char* name : {"\\1.txt", "\\2.txt", "\\sub\\3.txt"}) test::WriteFile(root + name, "x");

    DelTree tree(root);
    int calls = 0;
    tree.OnProcessFile = [&](TMPDelTree&, const std::string&, const WIN32_FIND_DATAA&, bool& cancel) {
        ++calls;
        cancel = true;
    };
    EXPECT_FALSE(tree.Execute());
    EXPECT_EQ(calls, 1);
    // Even the file the handler was called for survives, so the question comes before the
    // deletion.
    for (const char* name : {"\\1.txt", "\\2.txt", "\\sub\\3.txt"}) EXPECT_TRUE(test::Exists(root + name)) << name;
    ASSERT_EQ(tree.messages.size(), 1u);
    EXPECT_EQ(tree.messages[0], "DelTree aborted by user !");
}

// A run that stops early (the handler cancels, a file will not go) leaves no
// folder listing open: once the file is gone, its folders can be removed.
TEST(TMPDelTree, AnEarlyStopLeavesNoListingOpen) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "locked file");
        ScratchDir scratch;
        const std::string root = scratch / "tree";
        test::MakeDir(root);
        test::MakeDir(root + "\\sub");
        const std::string file = root + "\\sub\\a.txt";
        test::WriteFile(file, "a");
        // When cancelling, nothing is locked, so that the handler alone stops the run.
        UniqueFile lock(cancel ? INVALID_HANDLE_VALUE
                               : CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        DelTree tree(root);
        if (cancel)
            tree.OnProcessFile = [](TMPDelTree&, const std::string&, const WIN32_FIND_DATAA&, bool& stop) {
                stop = true;
            };
        EXPECT_FALSE(tree.Execute());
        // The lock has to go before DeleteFileA, which would fail while it is held.
        lock.Reset();
        ASSERT_TRUE(DeleteFileA(file.c_str()));
        // Inner folder first, because RemoveDirectoryA takes only an empty one.
        EXPECT_TRUE(RemoveDirectoryA((root + "\\sub").c_str())) << GetLastError();
        EXPECT_TRUE(RemoveDirectoryA(root.c_str())) << GetLastError();
    }
}

TEST(TMPDelTree, NeverDeletesDriveRootsOrWindowsFolders) {
    const std::string windows = GetWindowsDir();
    // These are the machine's real folders: if Execute accepted one, it would start deleting
    // there.
    for (const std::string& path : {std::string("C:\\"), std::string("C:"), std::string("c:\\\\"), windows,
                                   windows + "\\system32\\", windows + "\\Fonts"}) {
        // A path that does not exist would count as success with another message, so it is passed
        // over.
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        DelTree tree(path);
        EXPECT_FALSE(tree.Execute()) << path;
        ASSERT_EQ(tree.messages.size(), 1u) << path;
        // rfind from position 0 matches only at the start; the rest of the message is left open.
        EXPECT_EQ(tree.messages[0].rfind("Cannot delete directory ", 0), 0u) << tree.messages[0];
    }
    EXPECT_TRUE(test::Exists(windows + "\\system32\\kernel32.dll"));
}

}  // namespace
}  // namespace pellmark::win32
