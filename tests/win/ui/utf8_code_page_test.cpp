// This program carries the setup program's manifest: its "...A" calls speak
// UTF-8, while the system's own code page stays the legacy one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/win/support/scratch.h"
#include "win32/os/code_pages_win32.h"

namespace pellmark {
namespace {

TEST(Utf8CodePage, TheManifestMakesTheAnsiCallsSpeakUtf8) {
    const text::ProcessCodePages pages = win32::CurrentCodePages();
    EXPECT_EQ(pages.process, text::kUtf8CodePage);
    EXPECT_EQ(pages.systemLegacy, 1252);

    test::ScratchDir scratch;
    const std::string folder = scratch.Path() + "\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD1\x8B";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    std::wstring wide(folder.size() + 1, L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, wide.data(),
                                                        static_cast<int>(wide.size()))) - 1);
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(wide.substr(wide.size() - 9), L"\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x043C\x044B");
}

}  // namespace
}  // namespace pellmark
