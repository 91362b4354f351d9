// The Win32 side of the file layer: its errors keep their fixed message and
// carry the path and the system's own text for the cause.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/fs/files.h"
#include "tests/win/support/scratch.h"

namespace pellmark {
namespace {

using test::ScratchDir;

// What the system says for an error code, as a person reads it.
std::string SystemText(DWORD code) {
    // The system's texts end in a line break, which is trimmed below so that they can be compared
    // with the cause in an error.
    char buf[512] = {0};
    // Inserts are ignored because some system messages contain placeholders such as %1 and no
    // arguments are passed. On failure the count is 0 and the result is empty.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                                   sizeof buf, nullptr);
    std::string text(buf, n);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Runs f and returns a copy of the E it throws. Another type of exception passes through to the
// test framework. Without an exception a failure is recorded and a placeholder returned, so the
// caller's checks can still run.
template <class E, class F>
E RaisedBy(F f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return E("none");
}

TEST(WinFileErrors, OpenAndCreateCarryTheSystemsText) {
    ScratchDir dir;
    test::WriteFile(dir / "held", "x");
    // Stays open to the end of the test: the sharing violation case depends on it.
    FileStream holder(dir / "held", FileMode::Create);
    struct Case {
        const char* what;
        std::string path;
        FileMode mode;
        DWORD code;
    } cases[] = {
        {"missing file", dir / "missing.bin", FileMode::OpenReadDenyWrite, ERROR_FILE_NOT_FOUND},
        {"missing folder", dir / "no\\such\\f.bin", FileMode::Create, ERROR_PATH_NOT_FOUND},
        {"being written by another", dir / "held", FileMode::OpenReadDenyWrite, ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = RaisedBy<EStreamError>([&] { FileStream f(c.path, c.mode); });
        // Without this, an empty system text could match an empty cause unnoticed.
        EXPECT_FALSE(SystemText(c.code).empty());
        EXPECT_EQ(e.Path(), c.path);
        EXPECT_EQ(e.Cause(), SystemText(c.code));
        const std::string verb = c.mode == FileMode::Create ? "create" : "open";
        EXPECT_EQ(e.Message(), "Cannot " + verb + " file \"" + c.path + "\". " + SystemText(c.code));
        EXPECT_EQ(e.FullText(), e.Message()) << "path and cause are not repeated";
    }
}

TEST(WinFileErrors, AFullDriveIsAWriteErrorWithTheSystemsText) {
    const char* small = std::getenv("PELLMARK_SMALL_DRIVE");
    if (!small || !*small) GTEST_SKIP() << "no small drive in this Wine world";
    const std::string path = std::string(small) + "\\fill.bin";
    const std::vector<char> block(64 * 1024, 'f');
    {
        // The inner scope closes the file before it is removed below.
        FileStream f(path, FileMode::Create);
        const auto e = RaisedBy<EWriteError>([&] {
            // Writes up to 64 blocks of 64 KiB, 4 MiB in all, so the drive must have less than
            // that free for the error to come.
            for (int i = 0; i < 64; ++i) f.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
        });
        EXPECT_EQ(e.Message(), "Stream write error");
        EXPECT_EQ(e.Path(), path);
        EXPECT_TRUE(e.Cause() == SystemText(ERROR_DISK_FULL) || e.Cause() == SystemText(ERROR_HANDLE_DISK_FULL))
            << e.Cause();
    }
    files::RemoveFile(path);
}

}  // namespace
}  // namespace pellmark
