// A full disk, a read error and a failed open in the middle of expanding a
// segmented set and of writing one: the error names the file and the cause,
// and nothing half-written stays behind (no cut-off member, no temporary
// file, no partial set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "engine/expand/expansion.h"
#include "engine/fs/files.h"
#include "engine/segment/segment.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/faulty_file_system.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tools/arc/arc_cli.h"

namespace pellmark::test {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;
namespace {

// The members hold 40000 + 30000 + 100 = 70100 bytes. Four segments take 65536, so a fifth is
// needed. Changing this size or a member's moves the places the faults below are aimed at.
constexpr int32_t kSegSize = 16384;

// Three members of about 70 KB in all, stored, in a set of five segments.
class SetFaults : public ::testing::Test {
protected:
    void SetUp() override {
        payload_ = {{"a.bin", RandomBytes(40000, 1)}, {"sub/b.bin", RandomBytes(30000, 2)}, {"c.txt", Bytes(100, 'c')}};
        std::vector<SetMemberInput> members;
        for (const auto& [name, data] : payload_) {
            // The count before the push gives the number, so the sources are src-0, src-1 and
            // src-2 and two members never share a file.
            const std::string source = dir_ / ("src-" + std::to_string(members.size()));
            WriteFile(source, data);
            std::string stored = name;
            // Stored names use backslashes, while payload_ keeps the slashes that the folder
            // listings are compared with.
            std::replace(stored.begin(), stored.end(), '/', '\\');
            members.push_back({source, stored});
            names_.push_back(stored);
        }
        // Without packing, a member takes up as many bytes in the set as on disk, which lets a
        // test aim a fault at a member by its offset.
        BuildArchive(members, ArchivePath(), coNone, 0, 0x00210000);
        segDir_ = dir_.Sub("segs");
        outDir_ = dir_.Sub("out");
        tmpDir_ = dir_.Sub("tmp");
    }

    std::string ArchivePath() const { return dir_.At("payload.arc"); }
    // The two zeros are fixed, so n must be a single digit: 3 gives "disk.003". The backslash is
    // kept, and comparisons with real paths go through HostPath.
    std::string SegPath(int n) const { return segDir_ + "\\disk.00" + std::to_string(n); }

    std::vector<std::string> WriteSet() {
        SegmentSetWriter writer(segDir_);
        writer.SetSegSize(kSegSize);
        return writer.Write({{"C:\\Payload\\*.*", names_, ArchivePath()}});
    }

    void Expand() {
        TSegExpander reader;
        reader.SetSegBaseName("disk");
        reader.SetSegDir(segDir_);
        // The temp folder is the test's own, so ExpectOnlyCompleteMembers can tell whether
        // anything was left in it.
        reader.SetSegTmpDir(tmpDir_);
        reader.SetSegPopUp(false);
        const std::string out = outDir_;
        // "C:\Payload\" is 11 characters long, so "C:\Payload\sub\b.bin" becomes "sub\b.bin" below
        // the output folder. A path shorter than that would make substr throw; the template in
        // WriteSet and this number must change together.
        reader.SetOnCheckFile([out](std::string& path, TCProcessMode) { path = files::JoinPath(out, path.substr(11)); });
        reader.SegExpand();
    }

    // Every file in the output folder is complete: a member as it should be.
    void ExpectOnlyCompleteMembers(size_t expected) {
        const auto written = FilesWithContents(outDir_);
        EXPECT_EQ(written.size(), expected);
        for (const auto& [name, data] : written) {
            auto it = std::find_if(payload_.begin(), payload_.end(),
                                   [&](const auto& m) { return stdfs::path(m.first) == stdfs::path(name); });
            // The iterator is used on the next line, so an unknown file has to stop here. ASSERT
            // leaves just this helper, and the calling test goes on.
            ASSERT_NE(it, payload_.end()) << name;
            EXPECT_EQ(data, it->second) << name << " is cut off";
        }
        EXPECT_TRUE(FilesWithContents(tmpDir_).empty()) << "no temporary file stays";
    }

    // The error a run under the faulty file system raises.
    Exception RunWith(FaultyFileSystem& faulty, const std::function<void()>& run) {
        // The scope ends on return, so the caller's checks of the folders run without the faults.
        ScopedFileSystem use(faulty);
        try {
            run();
        } catch (const Exception& e) {
            // Returning by value keeps just the Exception part. Message, path and cause are enough
            // for the callers, which tell errors apart by their message and not by their type.
            return e;
        }
        ADD_FAILURE() << "no error";
        return Exception("none");
    }

    // The file-system counts of a clean run, to aim the faults with.
    FaultyFileSystem CleanRun(const std::function<void()>& run) {
        // The run works on the real disk and its output stays there; callers check it, and must
        // clear it before a run with faults.
        FaultyFileSystem counter(NativeFileSystem());
        {
            ScopedFileSystem use(counter);
            run();
        }
        return counter;
    }

    // Gives the number FailOpenOfNth expects, counted from 1, for the first open of the path. It
    // holds for a later run only if that run opens its files in the same order as the clean one.
    static int NthOpenOf(const FaultyFileSystem& fs, const std::string& path) {
        const auto& opened = fs.Opened();
        for (size_t i = 0; i < opened.size(); ++i)
            if (files::HostPath(opened[i]) == files::HostPath(path)) return static_cast<int>(i) + 1;
        ADD_FAILURE() << path << " was never opened";
        return 0;
    }

    ScratchDir dir_;
    std::vector<std::pair<std::string, Bytes>> payload_;
    std::vector<std::string> names_;
    std::string segDir_, outDir_, tmpDir_;
};

std::string Host(const std::string& path) { return files::HostPath(path); }

// ---- Expanding ----------------------------------------------------------------------

TEST_F(SetFaults, ExpandingStopsWithPathAndCauseAndLeavesOnlyWholeMembers) {
    ASSERT_EQ(WriteSet().size(), 5u);
    const FaultyFileSystem clean = CleanRun([&] { Expand(); });
    ExpectOnlyCompleteMembers(3);
    // The second member's fault is counted back from this total: the last 100 bytes are c.txt, and
    // 15000 before them is the middle of b.bin. With member data alone that is 70100 - 100 - 15000
    // = 55000, or 15000 bytes into b.bin.
    const int64_t allWrites = clean.BytesWritten();

    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> arrange;
        std::string message, path, cause;
        // Byte 5000 of segment 3 is about 2 * 16384 + 5000 = 37768 bytes into the set, still
        // inside the 40000 of a.bin, so no member is complete. The same place in segment 4 is
        // about 54152, inside b.bin, so a.bin is left.
        size_t membersLeft;
    } cases[] = {
        {"disk full in the middle of the first member",
         [](FaultyFileSystem& f) { f.FailWritesAfter(20000); }, "Stream write error", outDir_ + "\\a.bin",
         kDiskFullText, 0},
        {"disk full in the middle of the second member",
         [&](FaultyFileSystem& f) { f.FailWritesAfter(allWrites - 100 - 15000); }, "Stream write error",
         outDir_ + "\\sub\\b.bin", kDiskFullText, 1},
        {"read error in the middle of segment 3",
         [&](FaultyFileSystem& f) { f.FailReadAt(SegPath(3), 5000); }, "(TSegArchiver) Stream read failed",
         SegPath(3), kReadFaultText, 0},
        {"read error in segment 4, in the second member's data",
         [&](FaultyFileSystem& f) { f.FailReadAt(SegPath(4), 5000); }, "(TSegArchiver) Stream read failed",
         SegPath(4), kReadFaultText, 1},
        {"segment 2 cannot be opened",
         [&](FaultyFileSystem& f) { f.FailOpenOfNth(NthOpenOf(clean, SegPath(2))); },
         "(TSegArchiver) Stream open failed", SegPath(2), kOpenFaultText, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stdfs::remove_all(outDir_);
        // Only the output is reset; the set itself is just read and serves all the cases.
        stdfs::create_directory(outDir_);
        FaultyFileSystem faulty(NativeFileSystem());
        c.arrange(faulty);
        const auto e = RunWith(faulty, [&] { Expand(); });
        EXPECT_STREQ(e.what(), c.message.c_str());
        // Error paths may mix backslashes and slashes, so both sides are brought to the host's
        // form first.
        EXPECT_EQ(Host(e.Path()), Host(c.path));
        EXPECT_EQ(e.Cause(), c.cause);
        ExpectOnlyCompleteMembers(c.membersLeft);
    }
}

TEST_F(SetFaults, TheToolPrintsMessagePathAndCause) {
    WriteSet();
    FaultyFileSystem faulty(NativeFileSystem());
    faulty.FailReadAt(SegPath(2), 3000);
    ScopedFileSystem use(faulty);
    std::ostringstream out, err;
    EXPECT_EQ(RunArc({"t", segDir_}, out, err, false), 1);
    // The whole error output is compared, so the tool may print this one line and nothing else.
    // The path appears as the set's code spells it, backslash included.
    EXPECT_EQ(err.str(), "pellmark-arc: (TSegArchiver) Stream read failed: " + SegPath(2) + ": " + kReadFaultText + "\n");
}

// Records where a run writes: every file opened to be written, every folder
// created, and what the set's folder and the temp folder hold whenever a file
// is opened (a temporary file removed at the end shows up in between).
class WriteRecorder : public FaultyFileSystem {
public:
    WriteRecorder(std::vector<std::string> watched) : FaultyFileSystem(NativeFileSystem()), watched_(std::move(watched)) {}

    std::unique_ptr<OpenFile> Open(const std::string& path, FileMode mode) override {
        // Whatever mode is not the plain reading one counts as writing. The path is noted before
        // the open is tried, so a failed attempt is recorded too.
        if (mode != FileMode::OpenReadDenyWrite) written.push_back(path);
        // The folders are listed before the new file is opened, so a file shows up at the next
        // open at the earliest. One made by the last open is still caught through the written
        // list.
        for (const auto& folder : watched_)
            for (const auto& file : ListTree(folder)) seen.insert(stdfs::path(folder) / file);
        // This adds folders directly inside the watched ones, so a temporary folder shows up even
        // while it is empty. The watched folders must exist, or the iterator throws.
        for (const auto& folder : watched_)
            for (const auto& entry : stdfs::directory_iterator(folder))
                if (entry.is_directory()) seen.insert(entry.path());
        return FaultyFileSystem::Open(path, mode);
    }
    FsStatus CreateFolder(const std::string& path) override {
        folders.push_back(path);
        return FaultyFileSystem::CreateFolder(path);
    }

    std::vector<std::string> written, folders;
    std::set<stdfs::path> seen;

private:
    std::vector<std::string> watched_;
};

// Points the system's temp folder (TMPDIR) elsewhere for a scope.
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::string& folder) {
        // The value is copied because the pointer from getenv may no longer be valid once setenv
        // has run.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTempFolder() {
        // An unset variable and an empty one are different: without a saved value it is removed
        // again, while an empty saved value is put back as empty.
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

TEST_F(SetFaults, ExtractingASetWritesOnlyBelowTheOutputFolder) {
    ASSERT_EQ(WriteSet().size(), 5u);
    const std::string temp = dir_.Sub("systemp");
    const auto setBefore = ListTree(segDir_);
    WriteRecorder recorder({segDir_, temp});
    std::ostringstream out, err;
    {
        // The scopes end before the checks below, and also when the ASSERT leaves the test early,
        // so neither the temp folder nor the recorder leaks into later tests.
        ScopedTempFolder useTemp(temp);
        ScopedFileSystem use(recorder);
        ASSERT_EQ(RunArc({"x", segDir_, "-o", outDir_}, out, err, false), 0) << err.str();
    }
    // x places the members below the template's folder.
    const auto written = FilesWithContents(outDir_);
    // The count is checked first; after that, at() throws if a member landed under another name.
    ASSERT_EQ(written.size(), payload_.size());
    for (const auto& [name, data] : payload_) EXPECT_EQ(written.at("Payload/" + name), data) << name;
    // One open for writing per member. A temporary file anywhere would raise the count, even
    // outside the watched folders.
    EXPECT_EQ(recorder.written.size(), 3u);
    for (const auto& path : recorder.written) EXPECT_TRUE(LiesBelowRoot(outDir_, path)) << path;
    for (const auto& path : recorder.folders) EXPECT_TRUE(LiesBelowRoot(outDir_, path)) << path;
    for (const auto& path : recorder.seen) {
        // Two conditions together: the file lies directly in the set's folder and its name was
        // there before the run. equivalent compares the folders on disk, so the spelling of the
        // path does not matter.
        const bool aSegment = stdfs::equivalent(path.parent_path(), files::HostPath(segDir_)) &&
                              std::find(setBefore.begin(), setBefore.end(), path.filename().string()) != setBefore.end();
        EXPECT_TRUE(aSegment) << "beside the set or in the temp folder during the run: " << path;
    }
    EXPECT_EQ(ListTree(segDir_), setBefore);
    EXPECT_TRUE(stdfs::is_empty(temp));
}

// ---- Writing -------------------------------------------------------------------------

TEST_F(SetFaults, WritingStopsWithPathAndCauseAndLeavesNoSegment) {
    // The clean run shows that the set can be written and records the order of opens, from which
    // the last case takes the number for segment 2.
    const FaultyFileSystem clean = CleanRun([&] { WriteSet(); });
    ASSERT_EQ(FilesWithContents(segDir_).size(), 5u);

    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> arrange;
        // A limit of 2 * 16384 + 1000 = 33768 bytes lets two segments be finished and stops 1000
        // bytes into the third.
        std::string message, path, cause;
    } cases[] = {
        {"disk full in segment 3", [](FaultyFileSystem& f) { f.FailWritesAfter(2 * kSegSize + 1000); },
         "Stream write error", SegPath(3), kDiskFullText},
        {"read error in the archive", [&](FaultyFileSystem& f) { f.FailReadAt(ArchivePath(), 30000); },
         "Stream read error", ArchivePath(), kReadFaultText},
        {"segment 2 cannot be created", [&](FaultyFileSystem& f) { f.FailOpenOfNth(NthOpenOf(clean, SegPath(2))); },
         "Cannot create file \"" + SegPath(2) + "\". " + kOpenFaultText, SegPath(2), kOpenFaultText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The clean run's five segments, or what an earlier case left, must go first, or the final
        // check would find them.
        stdfs::remove_all(segDir_);
        stdfs::create_directory(segDir_);
        FaultyFileSystem faulty(NativeFileSystem());
        c.arrange(faulty);
        const auto e = RunWith(faulty, [&] { WriteSet(); });
        EXPECT_STREQ(e.what(), c.message.c_str());
        EXPECT_EQ(Host(e.Path()), Host(c.path));
        EXPECT_EQ(e.Cause(), c.cause);
        // Segments that were already complete when the fault struck must be gone too, not just the
        // one being written.
        EXPECT_TRUE(FilesWithContents(segDir_).empty()) << "no segment of a half set stays";
    }
}

}  // namespace
}  // namespace pellmark::test
