// The command line's /D= and /LOG= paths against a process code page that
// is not UTF-8: what it cannot hold is refused naming the path and the
// character, before the ANSI command line's "?" could stand in for it.
#include "engine/setup/command_line_text.h"

#include <gtest/gtest.h>

namespace pellmark::setup {
namespace {

TEST(CommandLineText, PathsTheProcessCodePageLacksAreRefused) {
    const text::CodePageConverter& converter = text::PlatformCodePages();
    const struct Case {
        const char* what;
        std::string line;
        int process;
        std::optional<std::string> refusal;
    } cases[] = {
        {"a Cyrillic folder in 1252", "setup.exe /S /D=C:\\\xD0\x9F\xD1\x80\\App", 1252,
         "The folder \"C:\\\xD0\x9F\xD1\x80\\App\" holds the character \"\xD0\x9F\", which code page 1252 of this "
         "system cannot hold"},
        {"a Cyrillic log file in 1252", "\"C:\\m\\setup.exe\" /LOG=\"C:\\\xD0\x9F.log\" /S", 1252,
         "The log file \"C:\\\xD0\x9F.log\" holds the character \"\xD0\x9F\", which code page 1252 of this system "
         "cannot hold"},
        {"a folder 1252 holds", "setup.exe /S /D=C:\\Caf\xC3\xA9", 1252, std::nullopt},
        {"the same Cyrillic folder in 1251", "setup.exe /S /D=C:\\\xD0\x9F\xD1\x80\\App", 1251, std::nullopt},
        {"anything where the process speaks UTF-8", "setup.exe /D=C:\\\xE3\x82\xBD", 65001, std::nullopt},
        {"a title is no path", "setup.exe \xD0\x9F", 1252, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommandLinePathRefusal(converter, c.line, c.process), c.refusal);
    }
}

}  // namespace
}  // namespace pellmark::setup
