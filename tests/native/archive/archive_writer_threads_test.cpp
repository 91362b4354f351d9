// The writer's pool: the same bytes on any number of threads, files read at
// Write time, and errors raised while members are in flight.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>
#include <typeinfo>

#include "engine/archive/archive_writer.h"
#include "engine/archive/archiver.h"
#include "engine/fs/files.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/faulty_file_system.h"
#include "tests/native/support/scratch.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;
namespace fs = std::filesystem;

constexpr int32_t kDate = 0x5A8F6000;

// The seed is part of every line, so two members with different seeds never hold the same text,
// and a mix-up between them shows when contents are compared.
Bytes Text(size_t n, int seed) {
    Bytes out;
    const std::string line = "line " + std::to_string(seed) + " of the sample text, repeated often\r\n";
    while (out.size() < n) out.insert(out.end(), line.begin(), line.end());
    out.resize(n);
    return out;
}

// Members of every kind: empty ones (moved first), tiny, incompressible
// (stored), compressible, per-member methods, some from files.
void AddMembers(TArchiveWriter& w, const ScratchDir& dir) {
    w.AddMember("tiny", TextBytes("x"), kDate, faArchive);
    w.AddMember("random.bin", RandomBytes(40000, 11), kDate, faArchive);
    w.AddMember("empty", {}, kDate, faArchive);
    w.AddMember("rle.txt", Text(30000, 1), kDate, faArchive, coRLE);
    w.AddMember("lzh.txt", Text(50000, 2), kDate, faReadOnly, coLZH);
    w.AddMember("stored.txt", Text(3000, 3), kDate, faArchive, coNone);
    // The file must exist by now, and stay unchanged until Write, which reads its contents;
    // MakeFiles therefore runs before this function.
    w.AddFile(dir.At("big.txt"), "sub\\big.txt");
    w.AddFile(dir.At("empty-file"), "sub\\empty-file");
    w.AddFile(dir.At("noise"), "sub\\noise");
    // Sizes climb from 5000 to 11979 bytes, so these members take unequal work and may finish
    // coding out of order.
    for (int i = 0; i < 8; ++i) w.AddMember("many\\" + std::to_string(i), Text(5000 + 997 * i, i), kDate, faArchive);
}

void MakeFiles(const ScratchDir& dir) {
    WriteFile(dir / "big.txt", Text(300000, 9));
    // Empty on disk rather than in memory, so it shows that files are moved to the front as well.
    WriteFile(dir / "empty-file", {});
    WriteFile(dir / "noise", RandomBytes(70000, 12));
}

Bytes Build(int threads, int32_t key, const ScratchDir& dir) {
    TArchiveWriter w;
    w.SetThreads(threads);
    w.SetKey(key);
    // Fixed date and attributes leave the thread count and key as the only things that can differ
    // between two calls on one folder.
    w.SetFixedDate(kDate);
    w.SetFixedAttributes(faArchive);
    AddMembers(w, dir);
    MemoryStream out;
    w.Write(out);
    return out.Data();
}

TEST(ArchiveWriterThreads, AnyNumberOfThreadsWritesTheSameBytes) {
    ScratchDir dir;
    MakeFiles(dir);
    for (int32_t key : {0, 0x1234567}) {
        const Bytes one = Build(1, key, dir);
        // One thread gives the reference bytes. Forty is more than the 17 members, so some threads
        // may find nothing to do.
        for (int threads : {2, 4, 40}) {
            SCOPED_TRACE("key " + std::to_string(key) + ", " + std::to_string(threads) + " threads");
            EXPECT_EQ(Build(threads, key, dir), one);
        }
        // And what was written reads back.
        ScratchDir out;
        TArchiver a;
        a.SetTargetPath(out.Target());
        a.SetMakeDirectories(true);
        a.SetKey(key);
        MemoryStream in(one);
        a.ExpandArchiveStream(in, nullptr);
        // The expected contents are made again from the same size and seed, so comparing them also
        // catches a fault that every thread count shares.
        EXPECT_EQ(ReadFile(out / "sub" / "big.txt"), Text(300000, 9));
        EXPECT_EQ(ReadFile(out / "random.bin"), RandomBytes(40000, 11));
        EXPECT_EQ(ReadFile(out / "many" / "7"), Text(5000 + 997 * 7, 7));
        EXPECT_TRUE(ReadFile(out / "empty").empty());
        EXPECT_TRUE(ReadFile(out / "sub" / "empty-file").empty());
    }
}

TEST(ArchiveWriterThreads, WrittenRecordsTheMethodEachMemberGot) {
    ScratchDir dir;
    MakeFiles(dir);
    TArchiveWriter w;
    w.SetThreads(3);
    AddMembers(w, dir);
    MemoryStream out;
    w.Write(out);
    // Looked up by name, because moving the empty members makes the written order differ from the
    // order of adding.
    std::map<std::string, TCompressionMethod> got;
    for (const auto& m : w.Written()) got[m.Name] = m.Method;
    // The two empty members were added third and eighth; they move to the front and keep their
    // order relative to each other.
    EXPECT_EQ(w.Written()[0].Name, "empty") << "empty members first";
    EXPECT_EQ(w.Written()[1].Name, "sub\\empty-file");
    EXPECT_EQ(got["random.bin"], coNone) << "incompressible: stored";
    EXPECT_EQ(got["sub\\noise"], coNone);
    EXPECT_EQ(got["rle.txt"], coRLE);
    EXPECT_EQ(got["lzh.txt"], coLZH);
    // Added without a method, so it gets the writer's default.
    EXPECT_EQ(got["sub\\big.txt"], coLZH5);
}

// Progress comes on the writing thread, in bytes, rising to the total.
TEST(ArchiveWriterThreads, ProgressCountsExpandedBytesWritten) {
    ScratchDir dir;
    MakeFiles(dir);
    TArchiveWriter w;
    w.SetThreads(4);
    AddMembers(w, dir);
    std::vector<std::pair<int64_t, int64_t>> seen;
    const auto caller = std::this_thread::get_id();
    // The callback fills a plain vector without a lock, which holds only because it runs on the
    // thread that called Write.
    w.SetOnProgress([&](int64_t done, int64_t total) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        seen.emplace_back(done, total);
    });
    MemoryStream out;
    w.Write(out);
    int64_t total = 0;
    for (const auto& m : w.Written()) total += m.ExpandedSize;
    // One call comes before the first member with nothing done, then one after each member: 18
    // calls for 17 members.
    ASSERT_EQ(seen.size(), w.Written().size() + 1);
    EXPECT_EQ(seen.front(), std::make_pair(int64_t{0}, total));
    EXPECT_EQ(seen.back(), std::make_pair(total, total));
    // Call i covers the member written at i - 1. The two empty members come first and add nothing,
    // so the first three calls all report 0.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, seen[i - 1].first + w.Written()[i - 1].ExpandedSize);
    }
}

// A file is read when it is coded: one that is gone or has changed size by
// then is named in the error (raised with the type it was raised with), and
// no half archive is left, with other members coded at the same time.
TEST(ArchiveWriterThreads, AFileThatChangedAfterAddFileFailsTheArchive) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        // A reference suffices, as type_info objects live until the program ends.
        const std::type_info& raised;
        std::string text;  // in FullText()
    } cases[] = {
        {"removed", [](const fs::path& p) { fs::remove(p); }, typeid(EFOpenError), ""},
        {"grown", [](const fs::path& p) { WriteFile(p, Text(70001, 5)); }, typeid(Exception),
         "had 70000 bytes when added and has 70001 now"},
        {"shrunk", [](const fs::path& p) { WriteFile(p, {}); }, typeid(Exception),
         "had 70000 bytes when added and has 0 now"},
    };
    for (const auto& c : cases) {
        for (int threads : {1, 2, 4}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            ScratchDir dir;
            TArchiveWriter w;
            w.SetThreads(threads);
            for (int i = 0; i < 12; ++i) {
                const std::string name = "f" + std::to_string(i);
                // f5 sits among the twelve files so that others are written before it and coded
                // beside it. Its 70000 bytes are the figure the expected messages quote.
                WriteFile(dir / name, i == 5 ? Text(70000, 5) : Text(60000 + 1000 * i, i));
                w.AddFile(dir.At(name), name);
            }
            // The change falls between AddFile, which noted the size, and WriteFile, which reads
            // the contents.
            c.change(dir / "f5");
            try {
                w.WriteFile(dir.At("out.arc"));
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                // The exception is caught as its base, but typeid on the reference gives the type
                // actually thrown, so an error copied into a plain Exception on its way between
                // threads would fail here.
                EXPECT_EQ(typeid(e), c.raised) << e.FullText();
                EXPECT_NE(e.FullText().find(dir.At("f5")), std::string::npos) << e.FullText();
                EXPECT_NE(e.FullText().find(c.text), std::string::npos) << e.FullText();
            }
            EXPECT_FALSE(fs::exists(dir / "out.arc"));
        }
    }
}

// The destination failing while members are coded stops the pool: the
// write error comes out, nothing hangs, no archive is left.
TEST(ArchiveWriterThreads, AFullDiskStopsThePool) {
    // Locals are destroyed in reverse, so use goes before the file system it refers to and the
    // folder is removed last.
    ScratchDir dir;
    FaultyFileSystem faulty(NativeFileSystem());
    faulty.FailWritesAfter(20000);
    ScopedFileSystem use(faulty);
    TArchiveWriter w;
    w.SetThreads(4);
    // Random data does not shrink, so the thirty members come to about 270000 bytes and the limit
    // of 20000 is hit with most of them still to be written.
    for (int i = 0; i < 30; ++i) w.AddMember("m" + std::to_string(i), RandomBytes(9000, i), kDate, faArchive);
    EXPECT_THROW(w.WriteFile(dir.At("out.arc")), EWriteError);
    EXPECT_FALSE(fs::exists(dir / "out.arc"));
}

}  // namespace
}  // namespace pellmark
