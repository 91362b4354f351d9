// The Win32 file layer, and the archive component on top of it, on Windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/archive/archive_writer.h"
#include "engine/archive/archiver.h"
#include "engine/fs/files.h"
#include "tests/win/support/scratch.h"

namespace pellmark {
namespace {

using test::ScratchDir;

// The writing stream sits in its own block, so it is destroyed before the same file is opened for
// reading.
TEST(WinFileStream, CreateWriteReadAndSeek) {
    ScratchDir dir;
    const std::string path = dir / "f.bin";
    {
        FileStream f(path, FileMode::Create);
        EXPECT_EQ(f.Write("hello world", 11), 11);
        EXPECT_EQ(f.Seek(6, SeekOrigin::Begin), 6);
        EXPECT_EQ(f.Size(), 11);
    }
    FileStream r(path, FileMode::OpenReadDenyWrite);
    char buf[16] = {};
    // Asking for 16 bytes of an 11-byte file is no error: the count returned is what was there,
    // and at the end of the file it is 0. Callers must use that count, since the buffer is not
    // filled.
    EXPECT_EQ(r.Read(buf, 16), 11);
    EXPECT_EQ(std::string(buf, 11), "hello world");
    EXPECT_EQ(r.Read(buf, 16), 0);
    EXPECT_THROW(FileStream(dir / "missing", FileMode::OpenReadDenyWrite), EFOpenError);
    // Create makes the file but not its folders; a missing parent is reported as EFCreateError,
    // where a missing file opened for reading gives EFOpenError.
    EXPECT_THROW(FileStream(dir / "no\\such\\folder\\f", FileMode::Create), EFCreateError);
}

// Two setups read one medium at once: a read open lets other readers in,
// both ways, and keeps writers out while it lasts.
TEST(WinFileStream, AReadOpenSharesTheFileWithOtherReadersOnly) {
    ScratchDir dir;
    test::WriteFile(dir / "disk.001", "segment bytes");
    // Windows checks sharing both ways: each open's access must be allowed by the other's share
    // mode. The third holder refuses because it shares nothing. The fourth shares reading, but the
    // read open does not allow the writing already under way.
    const struct {
        const char* holder;
        DWORD access, share;
        bool opens;  // the read open gets the file while the holder has it
    } cases[] = {
        {"a reader sharing reading", GENERIC_READ, FILE_SHARE_READ, true},
        {"a reader sharing reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"a reader sharing nothing", GENERIC_READ, 0, false},
        {"a writer sharing reading", GENERIC_WRITE, FILE_SHARE_READ, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        // Declared inside the loop so that the handle is gone before the next row; the holder that
        // shares nothing would otherwise block the one after it.
        const test::HeldFile holder(dir / "disk.001", c.access, c.share);
        ASSERT_TRUE(holder.Opened()) << holder.Error();
        if (!c.opens) {
            EXPECT_THROW(FileStream(dir / "disk.001", FileMode::OpenReadDenyWrite), EFOpenError);
            continue;
        }
        FileStream read(dir / "disk.001", FileMode::OpenReadDenyWrite);
        char bytes[16] = {};
        EXPECT_EQ(std::string(bytes, read.Read(bytes, sizeof bytes)), "segment bytes");
    }

    FileStream first(dir / "disk.001", FileMode::OpenReadDenyWrite);
    const test::HeldFile secondSetup(dir / "disk.001", GENERIC_READ, FILE_SHARE_READ);
    EXPECT_TRUE(secondSetup.Opened()) << "another reader gets in: " << secondSetup.Error();
    FileStream second(dir / "disk.001", FileMode::OpenReadDenyWrite);
    // This writer shares both reading and writing, so its own share mode cannot cause the refusal.
    // It fails because the readers still open above do not share writing.
    const test::HeldFile writer(dir / "disk.001", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(writer.Opened()) << "no writer while it is read";
    EXPECT_EQ(writer.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_THROW(FileStream(dir / "disk.001", FileMode::Create), EFCreateError) << "deny-write holds";
}

TEST(WinFiles, DateAttributesFoldersAndPaths) {
    ScratchDir dir;
    const std::string path = dir / "d.txt";
    // A packed DOS date: the high word holds years since 1980, month and day, the low word hours,
    // minutes and seconds halved. Here 21, 6, 15 and 12, 34, 28 give 2001-06-15 12:34:56. Odd
    // seconds could not survive the round trip.
    const int32_t date = static_cast<int32_t>((21u << 9 | 6u << 5 | 15u) << 16 | (12u << 11 | 34u << 5 | 28u));
    {
        FileStream f(path, FileMode::Create);
        EXPECT_TRUE(f.SetDosDateTime(date));
        // The refused date must also leave the earlier one in place, which the comparison after
        // reading it back confirms.
        EXPECT_FALSE(f.SetDosDateTime(static_cast<int32_t>(0x00000000u | (13u << 5) << 16)));  // month 13
    }
    int32_t back = 0;
    ASSERT_TRUE(files::FileDosDateTime(path, back));
    EXPECT_EQ(back, date);

    EXPECT_TRUE(files::SetAttributes(path, faReadOnly | faArchive));
    EXPECT_NE(files::GetAttributes(path) & faReadOnly, 0u);
    EXPECT_FALSE(files::RemoveFile(path)) << "read-only files stay";
    // Windows does not delete a read-only file, so the attribute has to come off before the
    // removal can succeed.
    EXPECT_TRUE(files::SetAttributes(path, faArchive));
    EXPECT_TRUE(files::RemoveFile(path));
    EXPECT_FALSE(files::FileExists(path));

    EXPECT_TRUE(files::CreateFolder(dir / "sub"));
    EXPECT_TRUE(files::FolderExists(dir / "sub"));
    EXPECT_FALSE(files::FileExists(dir / "sub"));
    // Only one level is made per call: x does not exist, so x\y fails.
    EXPECT_FALSE(files::CreateFolder(dir / "x\\y"));

    EXPECT_GT(files::FreeSpace(dir.Path()), 0);
    EXPECT_GT(files::DriveFreeSpace(0), 0);
    // There are 26 drive letters, so 27 names no drive. The answer is -1, which cannot be mistaken
    // for the 0 of a full drive.
    EXPECT_EQ(files::DriveFreeSpace(27), -1);
    EXPECT_EQ(files::FullPath("C:\\a\\b\\..\\c"), "C:\\a\\c");
    // The seam gets exactly one backslash, whether the two parts bring none or two.
    EXPECT_EQ(files::JoinPath("C:\\a", "b"), "C:\\a\\b");
    EXPECT_EQ(files::JoinPath("C:\\a\\", "\\b"), "C:\\a\\b");
}

TEST(WinArchiver, WriteThenExpandWithFoldersDatesAndAttributes) {
    ScratchDir dir;
    // 2010-01-02 03:04:10 in the packed DOS form; the final 5 stands for 10 seconds.
    const int32_t date = static_cast<int32_t>((30u << 9 | 1u << 5 | 2u) << 16 | (3u << 11 | 4u << 5 | 5u));
    TArchiveWriter w;
    w.SetKey(77);
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "row " + std::to_string(i % 13) + "\r\n";
    w.AddMember("Program\\sub\\a.txt", std::vector<uint8_t>(text.begin(), text.end()), date, faArchive | faReadOnly);
    w.AddMember("b.txt", {'b'}, date, faArchive);
    w.WriteFile(dir / "p.arc");

    TArchiver a;
    a.SetTargetPath(dir / "out");
    a.SetMakeDirectories(true);
    a.SetKey(77);
    a.SetCheckSpaceBeforeExpand(true);
    // The list goes in and comes back changed. Names match without regard to case, and the entry
    // then holds the full path written, spelled as in the archive: PROGRAM\SUB\A.TXT becomes
    // Program\sub\a.txt under the target folder.
    std::vector<std::string> list = {"PROGRAM\\SUB\\A.TXT", "b.txt"};
    a.ExpandArchiveFile(dir / "p.arc", &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], dir / "out\\Program\\sub\\a.txt");
    EXPECT_EQ(test::ReadFile(list[0]), text);
    int32_t back = 0;
    ASSERT_TRUE(files::FileDosDateTime(list[0], back));
    EXPECT_EQ(back, date);
    EXPECT_NE(files::GetAttributes(list[0]) & faReadOnly, 0u);
    // The next expansion writes to the same path, and Windows does not open a read-only file for
    // writing.
    files::SetAttributes(list[0], faArchive);

    // Listed and expanded while another program reads it too; never while
    // one writes it.
    {
        const test::HeldFile reader(dir / "p.arc", GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(reader.Opened()) << reader.Error();
        TArchiveList members;
        a.ListArchiveFile(dir / "p.arc", members);
        EXPECT_EQ(members.size(), 2u);
        EXPECT_NO_THROW(a.ExpandArchiveFile(dir / "p.arc", nullptr));
    }
    // The reader's block has ended by now; while it lasted, its share mode would have kept this
    // writer out. The writer shares reading, yet expanding fails because the archive is opened
    // with writers denied.
    const test::HeldFile writer(dir / "p.arc", GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_TRUE(writer.Opened()) << writer.Error();
    EXPECT_THROW(a.ExpandArchiveFile(dir / "p.arc", nullptr), EFOpenError);
}

TEST(WinArchiver, UnsafeNamesAndDrivesAreRefused) {
    ScratchDir dir;
    test::MakeDir(dir / "out");
    // The names climb out directly or after first going down, name a drive, name a stream of a
    // file, or use a folder of dots and a space, where Windows trims trailing dots and spaces.
    for (const char* name : {"..\\evil.txt", "C:\\evil.txt", "sub\\..\\..\\evil.txt", "evil.txt:stream", "... \\evil.txt"}) {
        // The archive is built byte by byte to carry the name unchanged. The explicit lengths
        // matter, because a string made from a plain literal would stop at its first zero byte.
        // The 13 here includes the literal's own terminating zero.
        std::string bytes = std::string("HVRZ\x1aNON", 8) + std::string("\x01\0\0\0\x01\0\0\0\0\0\0\0", 13);
        const std::string n = name;
        bytes += static_cast<char>(n.size());
        bytes += std::string(1, '\0') + std::string(4, '\0') + std::string("\x20\0", 2) + std::string("\x01\0\0\0", 4) +
                 std::string("\x01\0\0\0", 4) + std::string(1, '\0') + std::string("\x41\0\0\0", 4) + std::string(4, '\0');
        bytes += n + "A";
        ReadOnlyMemoryStream s(bytes.data(), bytes.size());
        TArchiver a;
        a.SetTargetPath(dir / "out");
        EXPECT_THROW(a.ExpandArchiveStream(s, nullptr), EUnsafeMemberName) << name;
        // Refusal means that nothing is written, neither above the target folder nor inside it
        // under a shortened name.
        EXPECT_FALSE(test::Exists(dir / "evil.txt")) << name;
        EXPECT_FALSE(test::Exists(dir / "out\\evil.txt")) << name;
    }
}

TEST(WinArchiver, SmallDriveRunsOutOfSpace) {
    const char* small = std::getenv("PELLMARK_SMALL_DRIVE");
    if (!small || !*small) GTEST_SKIP() << "no small drive in this Wine world";
    const std::string root = std::string(small) + "\\arc_space";
    // The result is ignored because the folder may exist already.
    files::CreateFolder(root);
    TArchiveWriter w;
    w.SetMethod(coNone);
    w.AddMember("big.bin", std::vector<uint8_t>(600 * 1024, 1), 0, faArchive);
    MemoryStream arc;
    w.Write(arc);
    TArchiver a;
    a.SetTargetPath(root);
    a.SetCheckSpaceBeforeExpand(true);
    // Confirms the premise first: unless less than 614400 bytes are free, the exception expected
    // below would prove nothing.
    EXPECT_LT(a.SpaceForFile(root + "\\big.bin"), 600 * 1024);
    // The archive was written through this same stream, so reading must start again from its
    // beginning.
    arc.SetPosition(0);
    EXPECT_THROW(a.ExpandArchiveStream(arc, nullptr), EInsufficientDiskSpace);
    EXPECT_FALSE(files::FileExists(root + "\\big.bin"));
}

}  // namespace
}  // namespace pellmark
