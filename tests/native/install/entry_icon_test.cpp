/*
 * Runs ResolveEntryIcon over a table of icon texts for one installation folder. An accepted text
 * comes back as a full path with its index kept as written; a refused one comes back as an empty
 * path with a reason.
 */
#include <gtest/gtest.h>

#include "engine/install/entry_icon.h"

namespace pellmark::install {
namespace {

constexpr const char* kFolder = "C:\\Program Files\\Acme\\";

TEST(EntryIcon, AFileOfTheInstallationWithItsIndexElseARefusalWithAReason) {
    const struct {
        const char* icon;
        const char* path;  // "" when refused
    } cases[] = {
        {"app.exe", "C:\\Program Files\\Acme\\app.exe"},
        {"app.exe,0", "C:\\Program Files\\Acme\\app.exe,0"},
        {"bin\\tool.dll,-101", "C:\\Program Files\\Acme\\bin\\tool.dll,-101"},
        {"app.exe,2147483647", "C:\\Program Files\\Acme\\app.exe,2147483647"},
        // Outside the installation folder.
        {"..\\other\\app.exe", ""},
        {"C:\\Windows\\explorer.exe", ""},
        {"\\app.exe", ""},
        {"\\\\server\\share\\app.exe", ""},
        {"bin\\..\\..\\app.exe", ""},
        {"NUL", ""},
        {"*.exe", ""},
        // No name, or an index that is no whole number.
        {"", ""},
        {",0", ""},
        {"app.exe,", ""},
        {"app.exe,x", ""},
        {"app.exe,1.5", ""},
        {"app.exe,--1", ""},
        {"app.exe, 0", ""},
        {"app.exe,99999999999", ""},
        {"app.exe,2147483648", ""},
    };
    for (const auto& c : cases) {
        const EntryIcon icon = ResolveEntryIcon(kFolder, c.icon);
        EXPECT_EQ(icon.path, c.path) << c.icon;
        // Both sides are true for an accepted icon and both false for a refused one, so a refusal
        // without a reason fails here, and so does a reason given beside a path.
        EXPECT_EQ(icon.why.empty(), *c.path != '\0') << c.icon << ": " << icon.why;
    }
}

}  // namespace
}  // namespace pellmark::install
