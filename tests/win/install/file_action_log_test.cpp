#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "tests/win/support/scratch.h"
#include "win32/install/file_action_log.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {
namespace {

// The file as a log viewer reads it while the run still writes.
std::string ReadShared(const std::string& path) {
    // FILE_SHARE_WRITE is needed because the log may still have the file open for writing; without
    // it this open would then fail with a sharing violation.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error text has no CR LF, so Lines reports it as a failure rather than as a log line.
    if (file == INVALID_HANDLE_VALUE) return "<cannot open: " + std::to_string(GetLastError()) + ">";
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line ends with CR LF";
    return lines;
}

// A dot does not match CR or LF, so a message with a lone CR or LF in it fails the match and shows
// up as "<no stamp>".
const std::regex kStamped(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (.*))");

// The lines' texts after their time stamps; "<no stamp>" for a line without one.
std::vector<std::string> Texts(const std::string& path) {
    std::vector<std::string> texts;
    for (const std::string& line : Lines(ReadShared(path))) {
        std::smatch match;
        texts.push_back(std::regex_match(line, match, kStamped) ? match[1].str() : "<no stamp> " + line);
    }
    return texts;
}

TEST(FileActionLog, EachLineIsInTheFileAtOnceStampedAndOnOneLine) {
    test::ScratchDir dir;
    const std::string path = dir / "setup.log";
    FileActionLog log(path);
    log.Write("Created folder C:\\App\\");
    // Readable by others while open, with nothing held back in the program.
    EXPECT_EQ(Texts(path), std::vector<std::string>{"Created folder C:\\App\\"});
    // A line break inside a message is written as visible marks, which keeps one entry to one
    // line.
    log.Write("Error: one\r\ntwo");
    EXPECT_EQ(Texts(path), (std::vector<std::string>{"Created folder C:\\App\\", "Error: one<CR><LF>two"}));
    EXPECT_FALSE(log.WriteError());
}

TEST(FileActionLog, AppendsToWhatIsThere) {
    test::ScratchDir dir;
    const std::string path = dir / "setup.log";
    test::WriteFile(path, "earlier run\r\n");
    { FileActionLog(path).Write("first"); }
    { FileActionLog(path).Write("second"); }
    const std::vector<std::string> lines = Lines(ReadShared(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier run");
    // Index 0 would read "<no stamp> earlier run", as that line was there before the log.
    EXPECT_EQ(Texts(path)[1], "first");
    EXPECT_EQ(Texts(path)[2], "second");
}

// The uninstaller hands its log to its Temp copy: while it holds the file,
// no other program can append; once released, the other's lines land after
// its own, and a later line of its own opens the file again.
TEST(FileActionLog, AReleasedLogIsFreeForAnotherWriterAndTheNextLineAppends) {
    test::ScratchDir dir;
    const std::string path = dir / "setup.log";
    FileActionLog original(path);
    original.Write("original's first");
    EXPECT_THROW(FileActionLog{path}, Exception) << "held for writing by one program only";
    original.Release();
    {
        FileActionLog copy(path);
        copy.Write("copy's line");
        original.Write("lost while the copy holds it");
        ASSERT_TRUE(original.WriteError());
        EXPECT_EQ(original.WriteError()->rfind("Cannot open the log file " + path + ": ", 0), 0u) << *original.WriteError();
    }
    original.Write("original's last");
    EXPECT_EQ(Texts(path), (std::vector<std::string>{"original's first", "copy's line", "original's last"}));
}

TEST(FileActionLog, APlaceThatCannotHoldTheLogIsAClearErrorAndNothingIsMade) {
    test::ScratchDir dir;
    test::MakeDir(dir / "folder");
    const struct {
        const char* name;
        std::string path;
        DWORD error;  // whose system text is the cause
    } cases[] = {
        {"missing folder", dir / "missing\\setup.log", ERROR_PATH_NOT_FOUND},
        {"a folder, not a file", dir / "folder", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FileActionLog log(c.path);
            ADD_FAILURE() << "opened";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "Cannot open the log file " + c.path);
            EXPECT_EQ(error.Path(), c.path);
            EXPECT_EQ(error.Cause(), SystemErrorText(c.error));
            EXPECT_EQ(error.FullText(), "Cannot open the log file " + c.path + ": " + SystemErrorText(c.error));
        }
    }
    EXPECT_FALSE(test::Exists(dir / "missing")) << "the missing folder is not created";
}

// On a disk that fills up while the run writes (the harness's tiny drive,
// when it has one), the first line that does not fit is kept as an error
// that says the disk is full.
TEST(FileActionLog, ALineThatDoesNotFitSaysTheDiskIsFull) {
    const char* drive = std::getenv("PELLMARK_SMALL_DRIVE");
    if (!drive || !*drive || GetDriveTypeA((std::string(drive) + "\\").c_str()) == DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no small drive S: (see scripts/wine-env.sh)";
    const std::string path = std::string(drive) + "\\setup.log";
    {
        FileActionLog log(path);
        const std::string line(1000, 'x');
        for (int i = 0; i < 1000 && !log.WriteError(); ++i) log.Write(line);
        ASSERT_TRUE(log.WriteError()) << "256 KiB took a megabyte";
        EXPECT_EQ(*log.WriteError(), "Cannot write the log file " + path + ": " + SystemErrorText(ERROR_DISK_FULL));
    }
    DeleteFileA(path.c_str());
}

TEST(FileActionLog, ARelativePathIsFixedAgainstTheCurrentFolder) {
    test::ScratchDir dir;
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, before);
    SetCurrentDirectoryA(dir.Path().c_str());
    const std::string full = FullLogPath("logs\\setup.log");
    // The current folder belongs to the whole process, so it is put back before the check; Windows
    // also cannot remove a folder that is current.
    SetCurrentDirectoryA(before);
    EXPECT_EQ(full, dir / "logs\\setup.log");
}

}  // namespace
}  // namespace pellmark::win32
