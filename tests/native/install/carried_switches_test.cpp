#include <gtest/gtest.h>

#include "engine/install/removal_copy.h"
#include "engine/setup/product_title.h"
#include "engine/setup/run_switches.h"

namespace pellmark::install {
namespace {

// The Temp copy that does the removal gets the original's /LOG= before the
// removal switch, reads it back as the same file and still obeys the switch.
TEST(CarriedSwitches, TheCopyGetsTheSameLogFileAndStillTheRemoval) {
    const std::string copy = "C:\\Temp\\pellmark_uninstall_7_9\\setup.exe";
    const std::string folder = "C:\\Program Files\\Acme\\";
    const struct {
        std::optional<std::string> logFile;
        std::string line;  // "" when no line may be made
    } cases[] = {
        {std::nullopt, "\"" + copy + "\" /pellmark-remove \"" + folder + "\" 7"},
        {"C:\\logs\\setup.log", "\"" + copy + "\" /LOG=\"C:\\logs\\setup.log\" /pellmark-remove \"" + folder + "\" 7"},
        {"C:\\my logs\\a b.log", "\"" + copy + "\" /LOG=\"C:\\my logs\\a b.log\" /pellmark-remove \"" + folder + "\" 7"},
        {"C:\\logs\\a \"b c\".log", ""},  // quotes around a blank would not read back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logFile.value_or("no log"));
        const std::optional<std::string> carried = CarriedSwitches(c.logFile);
        if (c.line.empty()) {
            EXPECT_FALSE(carried) << *carried;
            continue;
        }
        ASSERT_TRUE(carried);
        const auto line = RemovalSwitchCommandLine(copy, folder, 7, std::nullopt, *carried);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, c.line);
        const setup::RunSwitches switches = setup::TakeRunSwitches(setup::CommandLineArguments(*line));
        EXPECT_EQ(switches.logFile, c.logFile);
        const auto request = ParseRemovalSwitch(switches.rest);
        ASSERT_TRUE(request) << switches.rest;
        EXPECT_EQ(request->installFolder, folder);
        EXPECT_EQ(request->originalProcessId, 7u);
    }
}

// Whatever stands before the removal switch must be taken off whole as run
// switches; anything else would be read as a title and the removal lost.
TEST(CarriedSwitches, OnlySwitchesMayStandBeforeTheRemoval) {
    const std::string copy = "C:\\Temp\\pellmark_uninstall_7_9\\setup.exe";
    for (const char* carried : {"Acme", "/LOG=", "/LOG=\"a\" Acme", "/D=C:\\App"})
        EXPECT_FALSE(RemovalSwitchCommandLine(copy, "C:\\App\\", 7, std::nullopt, carried)) << carried;
}

}  // namespace
}  // namespace pellmark::install
