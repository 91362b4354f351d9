// Errors of the file layer keep their fixed message and carry the path and the
// system's cause; the faulty file system raises them the same way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "engine/archive/archive_writer.h"
#include "engine/archive/archiver.h"
#include "engine/fs/files.h"
#include "tests/native/support/faulty_file_system.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"

namespace pellmark::test {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;
namespace {

// Runs f and returns the Exception it raised; fails the test when it raises
// none or one of another type.
template <class E>
E RaisedBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        // The copy lets the caller read message, path and cause after the handler has ended. A
        // type derived from E is caught here too, but only its E part is copied.
        return e;
    } catch (const Exception& e) {
        // This handler must stay below the one for E, since handlers are tried in order and a base
        // class listed first would take everything. The rethrow ends the test, as there is no E to
        // hand back.
        ADD_FAILURE() << "other error: " << e.FullText();
        throw;
    }
    ADD_FAILURE() << "no error";
    // ADD_FAILURE does not leave the function, so a placeholder is still needed; the caller's own
    // checks then run against "none".
    return E("none");
}

// ---- The POSIX side -----------------------------------------------------------------

TEST(PosixFileErrors, OpenAndCreateNameThePathAndTheSystemsText) {
    ScratchDir dir;
    const std::string missing = dir.At("missing.bin");
    // The constructor itself raises the error, so the stream has to be built inside the lambda.
    const auto open = RaisedBy<EFOpenError>([&] { FileStream f(missing, FileMode::OpenReadDenyWrite); });
    EXPECT_STREQ(open.what(), ("Cannot open file \"" + missing + "\". " + std::strerror(ENOENT)).c_str());
    EXPECT_EQ(open.Path(), missing);
    EXPECT_EQ(open.Cause(), std::strerror(ENOENT));
    EXPECT_EQ(open.FullText(), open.what()) << "path and cause are not repeated";

    // The parent folders are missing, so even creating a file ends in ENOENT.
    const std::string nowhere = dir.At("no/such/folder/f.bin");
    const auto create = RaisedBy<EFCreateError>([&] { FileStream f(nowhere, FileMode::Create); });
    EXPECT_EQ(create.Path(), nowhere);
    EXPECT_EQ(create.Cause(), std::strerror(ENOENT));

    const auto folder = RaisedBy<EFOpenError>([&] { FileStream f(dir.Path(), FileMode::OpenReadDenyWrite); });
    EXPECT_EQ(folder.Cause(), std::strerror(EISDIR));
}

// The kernel's own failures: reading unmapped memory through /proc/self/mem
// is an input/output error, and /dev/full is a disk that is always full.
TEST(PosixFileErrors, ReadAndWriteFailuresAreErrorsWithTheSystemsCause) {
    if (!stdfs::exists("/proc/self/mem") || !stdfs::exists("/dev/full")) GTEST_SKIP() << "no /proc or /dev/full";
    {
        // A new stream starts at position 0, which in this file is address 0 of the process.
        // Opening succeeds; the first read is what fails.
        FileStream mem("/proc/self/mem", FileMode::OpenReadDenyWrite);
        char buffer[16];
        const auto e = RaisedBy<EReadError>([&] { mem.Read(buffer, sizeof buffer); });
        EXPECT_STREQ(e.what(), "Stream read error");
        EXPECT_EQ(e.FullText(), std::string("Stream read error: /proc/self/mem: ") + std::strerror(EIO));
    }
    {
        FileStream full("/dev/full", FileMode::Create);
        const Bytes data(100, 7);
        // /dev/full opens normally and refuses the bytes only when they reach the kernel. The
        // error is expected from WriteBuffer itself, so a stream that held back these 100 bytes
        // until it is closed would fail here.
        const auto e = RaisedBy<EWriteError>([&] { full.WriteBuffer(data.data(), 100); });
        EXPECT_STREQ(e.what(), "Stream write error");
        EXPECT_EQ(e.Path(), "/dev/full");
        EXPECT_EQ(e.Cause(), std::strerror(ENOSPC));
    }
}

TEST(PosixFileErrors, AFolderThatCannotBeMadeSaysWhy) {
    ScratchDir dir;
    WriteFile(dir.At("file"), {1});
    TArchiver a;
    // A file where a folder of the path should be: the system says it exists.
    const auto e = RaisedBy<EInOutError>([&] { a.MakeDirectoryPath(dir.At("file/sub")); });
    // The error names "file", the part of the path that could not be made, and not the whole
    // "file/sub" that was asked for.
    EXPECT_EQ(e.FullText(), "Cannot create folder \"" + (dir.At("file")) + "\": " + std::strerror(EEXIST));
}

// A whole file comes back byte for byte, however long; what cannot be opened
// or read to its end is an error, never a shorter text.
TEST(ReadWholeFile, AllTheBytesOrAnError) {
    ScratchDir dir;
    const Bytes bytes = RandomBytes(200000, 3);
    WriteFile(dir.At("big"), bytes);
    WriteFile(dir.At("empty"), {});
    // The expected string is built from iterators, so zero bytes among the random data count and
    // do not end it early.
    EXPECT_EQ(files::ReadWholeFile(dir.At("big")), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(files::ReadWholeFile(dir.At("empty")), "");

    EXPECT_EQ(RaisedBy<EFOpenError>([&] { files::ReadWholeFile(dir.At("missing")); }).Cause(), std::strerror(ENOENT));
    EXPECT_EQ(RaisedBy<EFOpenError>([&] { files::ReadWholeFile(dir.Path()); }).Cause(), std::strerror(EISDIR));
    FaultyFileSystem faulty(NativeFileSystem());
    // The fault lies inside the 200000 bytes, so 150000 good bytes come first. Handing those back
    // as the text is the mistake this guards against.
    faulty.FailReadAt(dir.At("big"), 150000);
    ScopedFileSystem use(faulty);
    const auto read = RaisedBy<EReadError>([&] { files::ReadWholeFile(dir.At("big")); });
    EXPECT_EQ(read.Path(), dir.At("big"));
    EXPECT_EQ(read.Cause(), kReadFaultText);
}

// ---- Choosing the file system ---------------------------------------------------------

TEST(ScopedFileSystem, PutsItsFileSystemInPlaceAndRestoresThePreviousOne) {
    ScratchDir dir;
    FaultyFileSystem outer(NativeFileSystem()), inner(NativeFileSystem());
    {
        ScopedFileSystem useOuter(outer);
        { FileStream f(dir.At("a"), FileMode::Create); }
        {
            // Locals go in reverse order, so the stream is closed while the file system it was
            // opened through is still in place.
            ScopedFileSystem useInner(inner);
            FileStream f(dir.At("a"), FileMode::OpenReadDenyWrite);
        }
        FileStream f(dir.At("a"), FileMode::OpenReadDenyWrite);
    }
    // This open comes after both scopes and is counted by neither. The outer one saw the create
    // and the reopening after the inner scope ended, the inner one just its own open.
    FileStream f(dir.At("a"), FileMode::OpenReadDenyWrite);
    EXPECT_EQ(outer.OpenCount(), 2);
    EXPECT_EQ(inner.OpenCount(), 1);
    EXPECT_EQ(&CurrentFileSystem(), &NativeFileSystem());
}

// ---- The faults, at the exact byte -------------------------------------------------

TEST(FaultyFileSystem, FaultsStrikeAtTheirByteAndNotBefore) {
    ScratchDir dir;
    // Written before the faulty file system exists, so these 1000 bytes use up none of its 150.
    WriteFile(dir.At("in"), RandomBytes(1000, 1));
    FaultyFileSystem faulty(NativeFileSystem());
    faulty.FailWritesAfter(150);
    faulty.FailReadAt(dir.At("in"), 600);
    // Creating a file counts as an open as well: "in" is the first, "out" the second, and the open
    // inside the last lambda the third.
    faulty.FailOpenOfNth(3);
    ScopedFileSystem use(faulty);

    Bytes buffer(1000);
    FileStream in(dir.At("in"), FileMode::OpenReadDenyWrite);
    // Bytes 0 to 599 are read here. The read stops right before the bad byte at 600, so it must
    // succeed in full, and the next single byte must fail.
    EXPECT_EQ(in.Read(buffer.data(), 600), 600);
    const auto read = RaisedBy<EReadError>([&] { in.Read(buffer.data(), 1); });
    EXPECT_EQ(read.FullText(), "Stream read error: " + (dir.At("in")) + ": " + kReadFaultText);

    FileStream out(dir.At("out"), FileMode::Create);
    out.WriteBuffer(buffer.data(), 100);
    // The first write took 100 of the 150 bytes, so this one has room for 50 and fails after
    // writing them.
    const auto write = RaisedBy<EWriteError>([&] { out.WriteBuffer(buffer.data(), 100); });
    EXPECT_EQ(write.FullText(), "Stream write error: " + (dir.At("out")) + ": " + kDiskFullText);
    out.Close();
    EXPECT_EQ(ReadFile(dir.At("out")).size(), 150u) << "what fitted was written";

    const auto open = RaisedBy<EFOpenError>([&] { FileStream f(dir.At("in"), FileMode::OpenReadDenyWrite); });
    EXPECT_EQ(open.Cause(), kOpenFaultText);
    EXPECT_NO_THROW(FileStream(dir.At("in"), FileMode::OpenReadDenyWrite)) << "only the third open fails";
}

// ---- A member cut off by the file layer leaves no file ----------------------------------

TEST(ArchiveExpansionFaults, AMemberCutOffByAFullDiskOrAReadErrorLeavesNoFile) {
    ScratchDir dir;
    TArchiveWriter w;
    w.SetMethod(coLZH5);
    w.AddMember("first.bin", RandomBytes(20000, 2), 0, faArchive);
    w.AddMember("second.bin", RandomBytes(30000, 3), 0, faArchive);
    w.WriteFile(dir.At("p.arc"));
    // The fault for the read case is aimed from the end of the archive, because the packed size is
    // not known beforehand.
    const int64_t archiveSize = static_cast<int64_t>(ReadFile(dir.At("p.arc")).size());

    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> arrange;
        std::string fullText;
    } cases[] = {
        {"disk full in the second member", [](FaultyFileSystem& f) { f.FailWritesAfter(30000); },
         "Stream write error: " + (dir.At("out")) + "\\second.bin: " + kDiskFullText},
        {"read error in the second member", [&](FaultyFileSystem& f) { f.FailReadAt(dir.At("p.arc"), archiveSize - 100); },
         "Stream read error: " + (dir.At("p.arc")) + ": " + kReadFaultText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder left by the previous case is removed, or its first.bin would pass for this
        // run's. The archiver makes the folder again, as SetMakeDirectories is on.
        stdfs::remove_all(dir.At("out"));
        FaultyFileSystem faulty(NativeFileSystem());
        c.arrange(faulty);
        ScopedFileSystem use(faulty);
        TArchiver a;
        a.SetTargetPath(dir.At("out"));
        a.SetMakeDirectories(true);
        // EStreamError is asked for because one case ends in a write error and the other in a read
        // error; the full text tells them apart.
        const auto e = RaisedBy<EStreamError>([&] { a.ExpandArchiveFile(dir.At("p.arc"), nullptr); });
        EXPECT_EQ(e.FullText(), c.fullText);
        const auto left = FilesWithContents(dir.At("out"));
        // The write limit of 30000 covers the 20000 bytes of first.bin and 10000 of second.bin.
        // The finished member must stay whole and the started one must be gone.
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.begin()->first, "first.bin");
        EXPECT_EQ(left.begin()->second, RandomBytes(20000, 2));
    }
}

TEST(ArchiveWriterFaults, AnArchiveCutOffByAFullDiskIsRemoved) {
    ScratchDir dir;
    FaultyFileSystem faulty(NativeFileSystem());
    faulty.FailWritesAfter(5000);
    ScopedFileSystem use(faulty);
    TArchiveWriter w;
    // Stored without packing, the 20000 bytes are sure to pass the limit of 5000.
    w.SetMethod(coNone);
    w.AddMember("big.bin", RandomBytes(20000, 4), 0, faArchive);
    const auto e = RaisedBy<EWriteError>([&] { w.WriteFile(dir.At("p.arc")); });
    EXPECT_EQ(e.Cause(), kDiskFullText);
    // This looks at the real disk directly, not through the faulty file system that is still in
    // place.
    EXPECT_FALSE(stdfs::exists(dir.At("p.arc")));
}

}  // namespace
}  // namespace pellmark::test
