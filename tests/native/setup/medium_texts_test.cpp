// The medium's text files in the process code page: configuration files in
// the medium's code page, the licence text by its byte order mark or as
// UTF-8 where it is valid UTF-8, each refused naming the line it cannot have.
#include "engine/setup/medium_texts.h"

#include <gtest/gtest.h>

#include "engine/segment/medium_text.h"

namespace pellmark::setup {
namespace {

TEST(MediumTexts, TheLicenceIsReadAsWritten) {
    const text::CodePageConverter& converter = text::PlatformCodePages();
    const struct Case {
        const char* what;
        std::string bytes;
        int mediumCodePage;
        int process;
        std::string shown;
    } cases[] = {
        {"UTF-16 LE with its mark", std::string("\xFF\xFE" "C\0a\0f\0\xE9\0\r\0\n\0\x1F\x04", 16), 1252, 65001,
         "Caf\xC3\xA9\r\n\xD0\x9F"},
        {"UTF-16 LE beyond the first plane", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), 1252, 65001,
         "\xF0\x9F\x98\x80"},
        {"UTF-8 with its mark on a 1252 medium", "\xEF\xBB\xBF" "Caf\xC3\xA9", 1252, 65001, "Caf\xC3\xA9"},
        {"valid UTF-8 without a mark", "Caf\xC3\xA9", 1252, 65001, "Caf\xC3\xA9"},
        {"anything else in the medium's code page", "Caf\xE9", 1252, 65001, "Caf\xC3\xA9"},
        {"a cp932 licence", "\x83\x5C\x83\x74\x83\x67", 932, 65001, "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88"},
        {"UTF-16 for an older Windows in 1252", std::string("\xFF\xFE" "C\0\xE9\0", 6), 1252, 1252, "C\xE9"},
        {"plain ASCII as it is", "Terms\r\n", 932, 1252, "Terms\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LicenceTextIn(converter, c.bytes, c.mediumCodePage, c.process, "license.txt"), c.shown);
    }
}

TEST(MediumTexts, WhatCannotBeHadIsRefusedNamingTheLine) {
    const text::CodePageConverter& converter = text::PlatformCodePages();
    const struct Case {
        const char* what;
        bool licence;
        std::string bytes;
        int mediumCodePage;
        int process;
        std::string refusal;
    } cases[] = {
        {"a Cyrillic line on an older Windows in 1252", false, "[Setup]\r\nTitle=\xD0\x9F\r\n", 65001, 1252,
         "Line 2 of install.cfg \"Title=\xD0\x9F\" holds the character \"\xD0\x9F\""},
        {"invalid UTF-8 in a UTF-8 medium", false, "a\nb=caf\xE9\n", 65001, 65001,
         "Line 2 of install.cfg \"b=caf\\xE9\" is not valid text of code page 65001"},
        {"a licence in half a UTF-16 character", true, std::string("\xFF\xFE" "C\0a", 5), 1252, 65001,
         "not valid UTF-16"},
        {"a lone surrogate", true, std::string("\xFF\xFE\x3D\xD8" "a\0", 6), 1252, 65001, "not valid UTF-16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            if (c.licence)
                LicenceTextIn(converter, c.bytes, c.mediumCodePage, c.process, "license.txt");
            else
                ConfigTextIn(converter, c.bytes, c.mediumCodePage, c.process, "install.cfg");
            ADD_FAILURE() << "accepted";
        } catch (const EMediumText& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace pellmark::setup
