/*
 * Checks how run switches are taken off the front of the argument text and what remains as the
 * title or source folder. One table drives one call per row, and every field of the result is
 * compared, so a row also shows that the switches it does not name stayed off.
 */
#include "engine/setup/run_switches.h"

#include <gtest/gtest.h>

namespace pellmark::setup {
namespace {

struct SwitchCase {
    const char* arguments;
    bool silent, noRestart, launch;
    // nullopt means the switch was not given, or not in a usable form, as with "/LOG=" and no
    // path.
    std::optional<std::string> destination, logFile;
    // Blanks between switches are dropped, but those inside and after the remaining text stay, as
    // in "My  App ".
    const char* rest;
};

// Parsing stops at the first token that is not an exact, case-sensitive match: "/S /Stored Title"
// sets silent, then leaves "/Stored Title" whole.
TEST(RunSwitches, LeadingExactTokensAreSwitchesAndTheRestKeepsItsMeaning) {
    const SwitchCase cases[] = {
        {"", false, false, false, std::nullopt, std::nullopt, ""},
        {"My App", false, false, false, std::nullopt, std::nullopt, "My App"},
        {"/S My App", true, false, false, std::nullopt, std::nullopt, "My App"},
        {"  /S   /NORESTART  /LAUNCH  My  App ", true, true, true, std::nullopt, std::nullopt, "My  App "},
        // /D= is last and takes the rest of the line, blanks and all.
        {"/S /D=C:\\Program Files\\My App", true, false, false, "C:\\Program Files\\My App", std::nullopt, ""},
        {"/S /D=\"C:\\Program Files\\My App\" ", true, false, false, "C:\\Program Files\\My App", std::nullopt, ""},
        {"/D=C:\\A /S", false, false, false, "C:\\A /S", std::nullopt, ""},
        {"/LOG=C:\\setup.log /S", true, false, false, std::nullopt, "C:\\setup.log", ""},
        {"/LOG=\"C:\\my logs\\setup.log\" /S Title", true, false, false, std::nullopt, "C:\\my logs\\setup.log",
         "Title"},
        // Not exactly a switch: a title or a source folder as before, and
        // nothing after it is a switch either.
        {"/Silent Product", false, false, false, std::nullopt, std::nullopt, "/Silent Product"},
        {"/s", false, false, false, std::nullopt, std::nullopt, "/s"},
        {"/SX", false, false, false, std::nullopt, std::nullopt, "/SX"},
        {"/LOG=", false, false, false, std::nullopt, std::nullopt, "/LOG="},
        {"Title /S", false, false, false, std::nullopt, std::nullopt, "Title /S"},
        {"/S /Stored Title", true, false, false, std::nullopt, std::nullopt, "/Stored Title"},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunSwitches s = TakeRunSwitches(c.arguments);
        EXPECT_EQ(s.silent, c.silent);
        EXPECT_EQ(s.noRestart, c.noRestart);
        EXPECT_EQ(s.launch, c.launch);
        EXPECT_EQ(s.destination, c.destination);
        EXPECT_EQ(s.logFile, c.logFile);
        EXPECT_EQ(s.rest, c.rest);
    }
}

}  // namespace
}  // namespace pellmark::setup
