// Windows' own conversions agree with iconv's on the same table, and the
// process code pages are read right (this test program has no manifest: its
// "...A" calls speak the system's code page).
#include "win32/os/code_pages_win32.h"

#include <gtest/gtest.h>

#include "tests/native/core/code_page_cases.h"

namespace pellmark::text {
namespace {

TEST(WindowsCodePages, AgreeWithTheNativeTable) {
    const CodePageConverter& converter = PlatformCodePages();
    for (const auto& c : cases::kConversions) {
        EXPECT_EQ(ConvertText(converter, c.legacy, c.codePage, kUtf8CodePage), c.utf8) << c.codePage;
        EXPECT_EQ(ConvertText(converter, c.utf8, kUtf8CodePage, c.codePage), c.legacy) << c.codePage;
    }
    for (const auto& c : cases::kLacking) {
        EXPECT_EQ(ConvertText(converter, c.utf8, kUtf8CodePage, c.codePage), std::nullopt) << c.utf8;
        EXPECT_EQ(FirstCharacterNotIn(converter, c.utf8, c.codePage), c.first) << c.utf8;
    }
    EXPECT_EQ(ConvertText(converter, "\x83", 932, kUtf8CodePage), std::nullopt);
}

TEST(WindowsCodePages, AProgramWithoutTheUtf8ManifestSpeaksTheSystemCodePage) {
    const ProcessCodePages pages = win32::CurrentCodePages();
    EXPECT_EQ(pages.process, 1252);
    EXPECT_EQ(pages.systemLegacy, 1252);
}

}  // namespace
}  // namespace pellmark::text
