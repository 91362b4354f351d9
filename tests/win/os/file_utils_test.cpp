#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/cancel_probe.h"
#include "engine/core/exception.h"
#include "tests/win/support/scratch.h"
#include "win32/os/file_remover.h"
#include "win32/os/file_utils.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {
namespace {

using test::ScratchDir;

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    // 7 * i alone repeats every 256 bytes; i / 251 shifts it slowly, so byte 256 is 1 where byte 0
    // is 0. A block written twice or at the wrong place is then likely to show.
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return s;
}

TEST(CopyFileTo, CopiesEveryByteAroundTheBufferSize) {
    ScratchDir dir;
    const size_t buffer = kCopyBufferSize;
    // An empty file, one byte, both sides of one full buffer, and three full buffers with a short
    // rest of 5 bytes. dst.bin is overwritten on each pass.
    for (size_t size : {size_t{0}, size_t{1}, buffer - 1, buffer, buffer + 1, 3 * buffer + 5}) {
        const std::string data = Pattern(size);
        test::WriteFile(dir / "src.bin", data);
        CopyFileTo(dir / "src.bin", dir / "dst.bin");
        EXPECT_EQ(test::ReadFile(dir / "dst.bin"), data) << size;
    }
}

TEST(CopyFileTo, IntoAFolderKeepsTheSourceName) {
    ScratchDir dir;
    test::WriteFile(dir / "readme.txt", "hello");
    test::MakeDir(dir / "a");
    test::MakeDir(dir / "b");
    test::MakeDir(dir / "c");
    CopyFileTo(dir / "readme.txt", dir / "a");
    CopyFileTo(dir / "readme.txt", dir / "b\\");
    CopyFileTo(dir.Path() + "/readme.txt", dir / "c");  // "/" separates as "\" does
    EXPECT_EQ(test::ReadFile(dir / "a\\readme.txt"), "hello");
    EXPECT_EQ(test::ReadFile(dir / "b\\readme.txt"), "hello");
    EXPECT_EQ(test::ReadFile(dir / "c\\readme.txt"), "hello");
}

TEST(CopyFileTo, OverwritesAnExistingFileAndCreatesANewPath) {
    ScratchDir dir;
    test::WriteFile(dir / "src.txt", "new");
    test::WriteFile(dir / "old.txt", "old and longer");
    CopyFileTo(dir / "src.txt", dir / "old.txt");
    // Without cutting the old file short the result would read "new and longer".
    EXPECT_EQ(test::ReadFile(dir / "old.txt"), "new");
    CopyFileTo(dir / "src.txt", dir / "other name.dat");
    EXPECT_EQ(test::ReadFile(dir / "other name.dat"), "new");
}

TEST(CopyFileTo, ReadOnlyDestinationIsACreateErrorAndStaysUnchanged) {
    ScratchDir dir;
    test::WriteFile(dir / "src.txt", "new");
    test::WriteFile(dir / "ro.txt", "precious");
    SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    try {
        CopyFileTo(dir / "src.txt", dir / "ro.txt");
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + (dir / "ro.txt"));
    }
    EXPECT_EQ(test::ReadFile(dir / "ro.txt"), "precious");
    // A read-only file resists deletion, so the attribute is taken off before dir goes.
    SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyFileTo, MissingSourceIsAnOpenError) {
    ScratchDir dir;
    try {
        CopyFileTo(dir / "missing.txt", dir / "out.txt");
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + (dir / "missing.txt"));
    }
    // A missing source must not leave an empty destination behind.
    EXPECT_FALSE(test::Exists(dir / "out.txt"));
}

TEST(CopyFileTo, SourceOntoItselfLosesNothing) {
    ScratchDir dir;
    test::WriteFile(dir / "same.txt", "keep me");
    // Creating the destination would empty the source, so the error has to come before that.
    EXPECT_THROW(CopyFileTo(dir / "same.txt", dir / "same.txt"), EFCreateError);
    EXPECT_EQ(test::ReadFile(dir / "same.txt"), "keep me");
}

// The harness maps a drive letter to a tiny file system when it can; a copy
// that does not fit must fail, say that the disk is full and leave no short
// file behind, whether the disk ends between two writes of the copy (an
// empty drive) or in the middle of one (a drive partly used).
TEST(CopyFileTo, FullDiskFailsAndLeavesNoPartialFile) {
    const char* drive = std::getenv("PELLMARK_SMALL_DRIVE");
    if (!drive || !*drive) GTEST_SKIP() << "no small drive set up by the harness";
    ScratchDir dir;
    test::WriteFile(dir / "big.bin", Pattern(512 * 1024));
    const std::string dest = std::string(drive) + "\\big.bin", used = std::string(drive) + "\\used.bin";
    for (size_t usedBytes : {size_t{0}, size_t{10000}}) {
        SCOPED_TRACE(usedBytes);
        if (usedBytes) test::WriteFile(used, Pattern(usedBytes));
        try {
            CopyFileTo(dir / "big.bin", dest);
            ADD_FAILURE() << "a copy that cannot fit reported success";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Cannot write file " + dest);
            EXPECT_EQ(e.Cause(), SystemErrorText(ERROR_DISK_FULL));
        }
        EXPECT_FALSE(test::Exists(dest));
        DeleteFileA(used.c_str());
    }
}

TEST(CopyFileToNew, CopiesOnlyWhereNothingStandsAndTouchesNothingElse) {
    ScratchDir dir;
    const std::string data = Pattern(kCopyBufferSize + 3);
    test::WriteFile(dir / "src.bin", data);
    EXPECT_TRUE(CopyFileToNew(dir / "src.bin", dir / "new.bin"));
    EXPECT_EQ(test::ReadFile(dir / "new.bin"), data);

    test::WriteFile(dir / "old.bin", "earlier");
    test::MakeDir(dir / "folder.bin");
    EXPECT_FALSE(CopyFileToNew(dir / "src.bin", dir / "old.bin"));
    EXPECT_FALSE(CopyFileToNew(dir / "src.bin", dir / "folder.bin"));
    EXPECT_EQ(test::ReadFile(dir / "old.bin"), "earlier");
    // CopyFileTo would go into the folder; here a folder counts as something in the way.
    EXPECT_FALSE(test::Exists(dir / "folder.bin\\src.bin"));

    // A source that cannot be read creates nothing.
    EXPECT_THROW(CopyFileToNew(dir / "missing.bin", dir / "none.bin"), EFOpenError);
    EXPECT_FALSE(test::Exists(dir / "none.bin"));
    // A missing parent folder is an error, not the false that means something is there.
    EXPECT_THROW(CopyFileToNew(dir / "src.bin", dir / "no folder\\x.bin"), EFCreateError);
}

// The run on this thread is told to stop in the middle of a copy: the copy
// ends at its next chunk and leaves nothing of the file; asked but not told
// to stop, and with no probe at all, it copies everything.
TEST(CopyFileTo, AStopAskedForBetweenChunksEndsTheCopyAndLeavesNothing) {
    ScratchDir dir;
    const std::string data = Pattern(10 * kCopyBufferSize + 3);
    test::WriteFile(dir / "src.bin", data);
    struct Case {
        const char* name;
        int stopAtQuestion;  // 0: never
        bool copyNew;
    };
    for (const Case c : {Case{"onto a file, stopped", 4, false}, Case{"a new file, stopped", 4, true},
                         Case{"onto a file, never stopped", 0, false}, Case{"a new file, never stopped", 0, true}}) {
        SCOPED_TRACE(c.name);
        DeleteFileA((dir / "dst.bin").c_str());
        if (!c.copyNew) test::WriteFile(dir / "dst.bin", "old");
        int asked = 0;
        const ScopedCancelProbe probe([&] { return ++asked == c.stopAtQuestion; });
        const auto copy = [&] {
            if (c.copyNew) {
                EXPECT_TRUE(CopyFileToNew(dir / "src.bin", dir / "dst.bin"));
            } else {
                CopyFileTo(dir / "src.bin", dir / "dst.bin");
            }
        };
        if (c.stopAtQuestion) {
            EXPECT_THROW(copy(), OperationCancelled);
            EXPECT_EQ(asked, c.stopAtQuestion);
            EXPECT_FALSE(test::Exists(dir / "dst.bin"));
        } else {
            copy();
            EXPECT_GE(asked, 10);
            EXPECT_EQ(test::ReadFile(dir / "dst.bin"), data);
        }
    }
    DeleteFileA((dir / "dst.bin").c_str());
    CopyFileTo(dir / "src.bin", dir / "dst.bin");  // no probe: nobody to ask
    EXPECT_EQ(test::ReadFile(dir / "dst.bin"), data);
}

TEST(FileRemover, EveryFileHandedOverIsTriedBeforeItIsDestroyed) {
    ScratchDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 50; ++i) {
        files.push_back(dir / ("f" + std::to_string(i) + ".txt"));
        test::WriteFile(files.back(), "x");
    }
    SetFileAttributesA(files[7].c_str(), FILE_ATTRIBUTE_READONLY);
    test::MakeDir(dir / "folder");
    {
        // The inner block ends the remover's life before the checks. Its destructor must not
        // return until every file handed over has been tried, the read-only one included.
        FileRemover remover;
        for (const std::string& file : files) remover.Remove(file);
        remover.Remove(dir / "missing.txt");  // nothing there: passed over
        remover.Remove(dir / "folder");       // a folder: left alone
    }
    for (const std::string& file : files) EXPECT_FALSE(test::Exists(file)) << file;
    EXPECT_TRUE(test::Exists(dir / "folder"));
    FileRemover unused;  // never started: destroyed at once
}

TEST(HasAttr, NeedsEveryBitAndAnExistingFile) {
    ScratchDir dir;
    test::WriteFile(dir / "f.txt", "x");
    test::WriteFile(dir / "ro.txt", "x");
    // Wine keeps hidden/system in an extended attribute it cannot write on a
    // read-only file as a normal user, so the bits are tried on two files.
    SetFileAttributesA((dir / "f.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(HasAttr(dir / "f.txt", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(HasAttr(dir / "f.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_FALSE(HasAttr(dir / "f.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(HasAttr(dir / "ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(HasAttr(dir.Path(), FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(HasAttr(dir / "f.txt", FILE_ATTRIBUTE_DIRECTORY));
    // Every attribute value satisfies a mask of 0, and the value for a missing file has all bits
    // set, so existence has to be tested on its own.
    EXPECT_FALSE(HasAttr(dir / "missing", 0));
    SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace pellmark::win32
