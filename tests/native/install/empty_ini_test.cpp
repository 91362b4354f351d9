#include "engine/install/empty_ini.h"

#include <gtest/gtest.h>

#include <string>

namespace pellmark::install {
namespace {

TEST(EmptyIni, OnlyBlankLinesAndSectionHeadersAreEmpty) {
    const struct {
        std::string text;
        bool empty;
    } cases[] = {
        {"", true},
        {"\r\n\r\n", true},
        {"[Settings]\r\n\r\n[Paths]\r\n", true},
        {"  [Settings]  \t\n\n", true},
        {"[Settings]\rKey=\r", false},  // an empty value is still an entry
        {"[Settings]\r\nKey=Value\r\n", false},
        {"[Settings]\r\nBareLine\r\n", false},
        {"; a comment\r\n[Settings]\r\n", false},
        {"Key=Value\r\n[Settings]\r\n", false},  // before any section
        {"[A]\r\n[B]\r\n[A]\r\nHidden=1\r\n", false},  // a second section of the same name
        {"[Unclosed\r\n", false},
        {std::string("[A]\r\n\0\r\n", 8), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IniTextIsEmpty(c.text), c.empty) << c.text;
}

}  // namespace
}  // namespace pellmark::install
