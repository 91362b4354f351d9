// Copying the setup files: exact contents, and errors that name the file
// they are about without leaving a copy behind.
#include "engine/bootstrap/file_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/fs/files.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;

// The error CopyWholeFile raised, or none.
template <class E>
std::string CopyError(const std::string& source, const std::string& target) {
    // Only E and types derived from it are caught. Any other exception leaves the helper and fails
    // the test, so each call checks the error's type as well as its path.
    try {
        CopyWholeFile(source, target);
    } catch (const E& e) {
        // An error without a path gets a prefix that can never equal an expected path, and its
        // full text then appears in the failure output.
        return e.Path().empty() ? "(no path) " + e.FullText() : e.Path();
    }
    return "(no error)";
}

TEST(FileCopy, CopiesEveryByteAndReplacesAnOlderTarget) {
    ScratchDir dir;
    for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{300000}}) {
        const Bytes data = RandomBytes(size, static_cast<uint32_t>(size));
        WriteFile(dir.Path().string() + "/source", data);
        // The old target is longer than any of the sources, so a copy that did not cut it down
        // would leave old bytes at the end and fail the comparison.
        WriteFile(dir.Path().string() + "/target", RandomBytes(400000, 1));
        CopyWholeFile(dir.Path().string() + "/source", dir.Path().string() + "/target");
        EXPECT_EQ(ReadFile(dir.Path().string() + "/target"), data) << size;
    }
}

TEST(FileCopy, FailuresNameTheirFileAndLeaveNoTarget) {
    ScratchDir dir;
    const std::string source = dir.Path().string() + "/install.cfg";
    WriteFile(source, RandomBytes(1000, 2));
    const std::string missing = dir.Path().string() + "/finstall.cfg";
    const std::string target = dir.Sub("work") + "/install.cfg";

    EXPECT_EQ(CopyError<EFOpenError>(missing, target), missing);
    EXPECT_FALSE(stdfs::exists(target));

    // The folder "none" is never made, so the source opens but the target cannot be created, and
    // the error must name the target.
    const std::string noFolder = dir.Path().string() + "/none/install.cfg";
    EXPECT_EQ(CopyError<EFCreateError>(source, noFolder), noFolder);

    // A folder where the source should be.
    EXPECT_EQ(CopyError<EFOpenError>(dir.Sub("folder"), target), dir.Path().string() + "/folder");
    EXPECT_FALSE(stdfs::exists(target));
}

TEST(FileCopy, SourceWhoseBytesDoNotMatchItsSizeFailsAndLeavesNoTarget) {
    // A /proc file reports size 0 and yields its text: as a file that
    // changed while it was copied.
    ScratchDir dir;
    const std::string target = dir.Path().string() + "/copy";
    try {
        CopyWholeFile("/proc/self/status", target);
        // FAIL returns from the test, so the check for a leftover target is reached only after an
        // EReadError.
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Path(), "/proc/self/status");
        EXPECT_NE(e.Cause().find("size changed while copying"), std::string::npos) << e.FullText();
    }
    EXPECT_FALSE(stdfs::exists(target));
}

TEST(FileCopy, OntoItselfIsRefusedAndTheFileKept) {
    ScratchDir dir;
    const Bytes data = RandomBytes(5000, 3);
    const std::string path = dir.Path().string() + "/setup.exe";
    WriteFile(path, data);
    // The "/./" spells the same file differently, so comparing the two strings would not notice
    // it. The error must give the target as it was passed in.
    EXPECT_EQ(CopyError<EFCreateError>(path, dir.Path().string() + "/./setup.exe"), dir.Path().string() + "/./setup.exe");
    // Opening the target for writing first would have emptied the source.
    EXPECT_EQ(ReadFile(path), data);
}

}  // namespace
}  // namespace pellmark::test
