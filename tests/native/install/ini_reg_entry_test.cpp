/*
 * Checks how a comma-separated entry is cut into fields and then becomes an INI value, a registry
 * value or a skipped entry with a reason. SplitIniRegEntry does the cutting alone;
 * ParseIniRegEntry takes the same kind of text with the Windows directory and fills in either the
 * INI file or the root, key path and log key. The tables go from the plain cut through the two
 * accepted kinds to the refusals.
 */
#include <gtest/gtest.h>

#include "engine/install/ini_reg_entry.h"

namespace pellmark::install {
namespace {

using setup::RegistryRoot;

// Serves the tests where the directory itself is not in question; the INI test brings its own,
// with and without a closing backslash.
const std::string kWindows = "C:\\WINDOWS";

TEST(IniRegEntry, FieldsAreCutAtCommasFromTheLeft) {
    const struct {
        const char* text;
        const char* target;
        const char* section;
        const char* name;
        const char* value;
        // Counts the fields in the text, not those kept: with a,b,c after the name it is 6, though
        // the value is a and the rest is dropped. Three commas alone make 4 empty fields, while an
        // empty text has none.
        int count;
    } cases[] = {
        {"app.ini,Options,Path,C:\\App", "app.ini", "Options", "Path", "C:\\App", 4},
        {"app.ini,Options,Path,a,b", "app.ini", "Options", "Path", "a", 5},  // a value ends at a comma
        {"app.ini,Options,Path,a,b,c", "app.ini", "Options", "Path", "a", 6},
        {"app.ini,Options,Path", "app.ini", "Options", "Path", "", 3},
        {"app.ini,Options", "app.ini", "Options", "", "", 2},
        {"app.ini", "app.ini", "", "", "", 1},
        {"", "", "", "", "", 0},
        {",,,", "", "", "", "", 4},
        {"a = b,c d, e ,", "a = b", "c d", " e ", "", 4},  // nothing is trimmed
    };
    for (const auto& c : cases) {
        const IniRegFields f = SplitIniRegEntry(c.text);
        EXPECT_EQ(f.target, c.target) << c.text;
        EXPECT_EQ(f.section, c.section) << c.text;
        EXPECT_EQ(f.name, c.name) << c.text;
        EXPECT_EQ(f.value, c.value) << c.text;
        // The count is what tells a missing field from an empty one: app.ini,Options,Path has an
        // empty value and 3 fields, and a closing comma would make it 4.
        EXPECT_EQ(f.fieldCount, c.count) << c.text;
    }
}

TEST(IniRegEntry, IniEntriesLieBelowTheWindowsDirectory) {
    const struct {
        const char* text;
        const char* windowsDir;
        // The directory and the target are joined by one backslash whether or not the directory
        // ends with one. Subfolders and letter case stay as the entry has them.
        const char* file;
        const char* section;
        const char* name;
        // A placeholder such as <InstallDir> comes through unchanged, so whoever uses the value
        // still has to replace it.
        const char* value;
    } cases[] = {
        {"app.ini,Options,Path,C:\\App", "C:\\WINDOWS", "C:\\WINDOWS\\app.ini", "Options", "Path", "C:\\App"},
        {"APP.INI,Options,Path,x", "C:\\WINDOWS\\", "C:\\WINDOWS\\APP.INI", "Options", "Path", "x"},
        {"sub\\my.Ini,S,K,a,b", "C:\\WINDOWS", "C:\\WINDOWS\\sub\\my.Ini", "S", "K", "a"},
        {"app.ini.bak,S,K,", "C:\\WINDOWS", "C:\\WINDOWS\\app.ini.bak", "S", "K", ""},  // ".INI" anywhere
        {"app.ini,S,K,<InstallDir>\\x", "C:\\WINDOWS", "C:\\WINDOWS\\app.ini", "S", "K", "<InstallDir>\\x"},
    };
    for (const auto& c : cases) {
        const IniRegEntry e = ParseIniRegEntry(c.text, c.windowsDir);
        // The fields below belong to this kind only, so another kind ends the test here and prints
        // the reason for it.
        ASSERT_EQ(e.kind, IniRegKind::Ini) << c.text << ": " << e.why;
        EXPECT_EQ(e.iniFile, c.file) << c.text;
        EXPECT_EQ(e.section, c.section) << c.text;
        EXPECT_EQ(e.name, c.name) << c.text;
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_EQ(e.why, "") << c.text;
    }
}

TEST(IniRegEntry, RegistryEntriesTakeExactlyTheRootOff) {
    const struct {
        const char* text;
        RegistryRoot root;
        // The target without its root, then the section: HKEY_CURRENT_USER\Software with Acme\App
        // gives Software\Acme\App. An empty section or a lone root adds no backslash, which would
        // otherwise leave an empty key name in the path.
        const char* keyPath;
        // In each row this is the full name of the root, a backslash and keyPath, so the log names
        // the same key that root and keyPath lead to.
        const char* logKey;
        const char* name;
        // The value ends at the next comma, as for INI entries, so x,y gives x. Three fields are
        // enough: without a fourth the entry is accepted with an empty value.
        const char* value;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\Acme,App,Dir,C:\\App", RegistryRoot::LocalMachine, "Software\\Acme\\App",
         "HKEY_LOCAL_MACHINE\\Software\\Acme\\App", "Dir", "C:\\App"},
        {"HKEY_CURRENT_USER\\Software\\Acme,App,Dir,x", RegistryRoot::CurrentUser, "Software\\Acme\\App",
         "HKEY_CURRENT_USER\\Software\\Acme\\App", "Dir", "x"},
        // The root in any case; the log holds the canonical name.
        {"hkey_local_machine\\Software\\Acme,App,Dir,x", RegistryRoot::LocalMachine, "Software\\Acme\\App",
         "HKEY_LOCAL_MACHINE\\Software\\Acme\\App", "Dir", "x"},
        {"Hkey_Current_User\\Acme,App,Dir,x", RegistryRoot::CurrentUser, "Acme\\App", "HKEY_CURRENT_USER\\Acme\\App",
         "Dir", "x"},
        // An empty section: the key is the target's path alone.
        {"HKEY_CURRENT_USER\\Software\\Acme,,Dir,x", RegistryRoot::CurrentUser, "Software\\Acme",
         "HKEY_CURRENT_USER\\Software\\Acme", "Dir", "x"},
        // A section with levels of its own; an empty name is the key's default value.
        {"HKEY_CURRENT_USER\\Software,Acme\\App,,x,y", RegistryRoot::CurrentUser, "Software\\Acme\\App",
         "HKEY_CURRENT_USER\\Software\\Acme\\App", "", "x"},
        // The root alone: the section is the whole key.
        {"HKEY_CURRENT_USER,Software\\Acme Notes,Version,1.0", RegistryRoot::CurrentUser, "Software\\Acme Notes",
         "HKEY_CURRENT_USER\\Software\\Acme Notes", "Version", "1.0"},
        {"HKEY_LOCAL_MACHINE\\Software\\Acme,App,Dir", RegistryRoot::LocalMachine, "Software\\Acme\\App",
         "HKEY_LOCAL_MACHINE\\Software\\Acme\\App", "Dir", ""},
    };
    for (const auto& c : cases) {
        const IniRegEntry e = ParseIniRegEntry(c.text, kWindows);
        ASSERT_EQ(e.kind, IniRegKind::Registry) << c.text << ": " << e.why;
        EXPECT_EQ(e.root, c.root) << c.text;
        EXPECT_EQ(e.keyPath, c.keyPath) << c.text;
        EXPECT_EQ(e.logKey, c.logKey) << c.text;
        EXPECT_EQ(e.name, c.name) << c.text;
        EXPECT_EQ(e.value, c.value) << c.text;
    }
}

TEST(IniRegEntry, EntriesThatCannotBeWrittenAndRemovedSafelyAreSkipped) {
    // Near misses show where each rule starts. HKEY_CURRENT_USER with an empty section names only
    // a root, but one backslash after it already makes an empty key name. An INI key a=b would be
    // read back as key a with the value b=x, and a line starting with a semicolon counts as a
    // comment.
    const struct {
        const char* text;
        // Only a fragment is compared, so the sentence around it may be reworded. For a wrong root
        // the fragment is an accepted root's name, which the reason must mention even for
        // HKLM\Software.
        const char* whyHolds;  // a part of the reason
    } cases[] = {
        {"", "fewer than three fields"},
        {"HKEY_CURRENT_USER\\Software\\Acme,App", "fewer than three fields"},
        {"app.ini,Options", "fewer than three fields"},
        {",App,Dir,x", "names no INI file or registry key"},
        // Roots: only the two, only whole, only first.
        {"HKEY_CLASSES_ROOT\\.txt,App,Dir,x", "HKEY_LOCAL_MACHINE"},
        {"HKEY_USERS\\S-1-5,App,Dir,x", "HKEY_LOCAL_MACHINE"},
        {"Software\\Acme,App,Dir,x", "HKEY_LOCAL_MACHINE"},
        {"HKEY_LOCAL_MACHINEX\\Software,App,Dir,x", "HKEY_LOCAL_MACHINE"},
        {"HKLM\\Software,App,Dir,x", "HKEY_LOCAL_MACHINE"},
        {"\\HKEY_LOCAL_MACHINE\\Software,App,Dir,x", "HKEY_LOCAL_MACHINE"},
        {"Acme\\HKEY_LOCAL_MACHINE\\Software,App,Dir,x", "HKEY_LOCAL_MACHINE"},
        {"HKEY_CURRENT_USER,,Dir,x", "names only a root"},
        // Empty key names anywhere in the key.
        {"HKEY_CURRENT_USER\\,App,Dir,x", "empty key name"},
        {"HKEY_CURRENT_USER\\,,Dir,x", "empty key name"},
        {"HKEY_CURRENT_USER\\Software\\\\Acme,App,Dir,x", "empty key name"},
        {"HKEY_CURRENT_USER\\Software\\,App,Dir,x", "empty key name"},
        {"HKEY_CURRENT_USER\\Software,App\\,Dir,x", "empty key name"},
        {"HKEY_CURRENT_USER\\Software,\\App,Dir,x", "empty key name"},
        // Keys the uninstall log could not hold.
        {"HKEY_CURRENT_USER\\Software\\a=b,App,Dir,x", "uninstall log"},
        {"HKEY_CURRENT_USER\\Software\\Acme,App ,Dir,x", "uninstall log"},
        // INI files that would leave the Windows directory.
        {"..\\boot.ini,S,K,x", "\"..\""},
        {"C:\\boot.ini,S,K,x", "drive"},
        {"\\boot.ini,S,K,x", "\\"},
        {"*.ini,S,K,x", "wildcard"},
        {"a|b.ini,S,K,x", "character"},
        {"sub\\\\x.ini,S,K,x", "empty"},
        // INI entries the profile functions would not write back as asked.
        {"app.ini,,K,x", "no section"},
        {"app.ini,S,,x", "INI key"},
        {"app.ini,S,a=b,x", "INI key"},
        {"app.ini,S,;K,x", "INI key"},
    };
    for (const auto& c : cases) {
        const IniRegEntry e = ParseIniRegEntry(c.text, kWindows);
        EXPECT_EQ(e.kind, IniRegKind::Skipped) << c.text;
        EXPECT_NE(e.why.find(c.whyHolds), std::string::npos) << c.text << ": " << e.why;
        // The joined text is empty only if all three parts are, so a skipped entry must not carry
        // a half-built file or key that a caller could act on.
        EXPECT_EQ(e.iniFile + e.keyPath + e.logKey, "") << c.text;
    }
}

}  // namespace
}  // namespace pellmark::install
