/*
 * Checks the planning half of an installation, where strings go in and paths, flags and reasons
 * come out. Payload lines become targets below the chosen folder or Windows' folders and sources
 * below the work folder; desktop entries become shortcut files plus the keys the uninstall log
 * needs. A line or entry that cannot be used carries a reason, which the tables match by a
 * fragment. The folders are the constants kFolders, kWork and kShell, so the expected paths can be
 * read off them.
 */
#include <gtest/gtest.h>

#include "engine/install/install_plan.h"
#include "engine/setup/file_list.h"
#include "tests/native/support/corpus.h"

namespace pellmark::install {
namespace {

using Paths = std::vector<std::string>;

// Both folders stand without a final backslash; the expected targets below show that one is added.
const setup::FolderContext kFolders("C:\\Program Files\\App", "C:\\WINDOWS");
// Sources are expected as this folder plus the line's path with its drive taken off, so the final
// backslash is needed: C:\Build\app.exe is looked for as Build\app.exe below it.
const std::string kWork = "C:\\WINDOWS\\Temp\\p2000_142530\\";

TEST(InstallPlan, WindowsOwnFoldersAreRecognisedAsPaths) {
    const WindowsFolders windows("C:\\WINDOWS\\");
    // The order is part of the result: the directory itself, System, System32, Fonts, each ending
    // in a backslash.
    EXPECT_EQ(windows.Folders(), (std::array<std::string, 4>{"C:\\WINDOWS\\", "C:\\WINDOWS\\System\\",
                                                             "C:\\WINDOWS\\System32\\", "C:\\WINDOWS\\Fonts\\"}));
    const struct {
        const char* folder;
        bool contained;
    } cases[] = {
        {"C:\\WINDOWS\\", true},          {"c:\\windows\\system32\\", true}, {"C:\\Windows\\Fonts", true},
        {"C:\\WINDOWS\\System32\\drivers\\", false}, {"C:\\WINDOWS\\Temp\\", false}, {"C:\\", false},
        {"C:\\Program Files\\App\\", false}, {"", false},
    };
    // Only the four folders themselves count. A folder below them, such as System32\drivers, does
    // not, while case and a final backslash make no difference.
    for (const auto& c : cases) EXPECT_EQ(windows.Contains(c.folder), c.contained) << c.folder;
}

// FolderOf keeps the final backslash and gives an empty string where no backslash names a folder,
// as in "C:app.exe". FolderChain goes from the deepest folder up to the first, the order in which
// emptied folders can be removed.
TEST(InstallPlan, FolderPartsAndChains) {
    EXPECT_EQ(FolderOf("C:\\App\\bin\\app.exe"), "C:\\App\\bin\\");
    EXPECT_EQ(FolderOf("C:\\App\\data\\"), "C:\\App\\data\\");
    EXPECT_EQ(FolderOf("C:app.exe"), "");
    EXPECT_EQ(FolderOf("app.exe"), "");

    EXPECT_EQ(FolderChain("A\\B\\C"), (Paths{"A\\B\\C", "A\\B", "A"}));
    EXPECT_EQ(FolderChain("Acme Tools"), (Paths{"Acme Tools"}));
    EXPECT_EQ(FolderChain(""), Paths{});
}

// Both flags look forward only: an entry is marked when a later one has the same target, or reads
// the same source.
TEST(InstallPlan, LaterLinesDecideWhatHappensToEarlierCopies) {
    const std::vector<setup::FileEntry> entries = {
        {"C:\\App\\a.txt", kWork + "src\\a.txt"},
        {"C:\\App\\b.txt", kWork + "src\\shared.txt"},
        {"C:\\App\\A.TXT", kWork + "other\\a.txt"},
        {"C:\\App\\c.txt", kWork + "SRC\\Shared.txt"},
        {"C:\\App\\a.txt", kWork + "src\\last.txt"},
    };
    // Targets compare exactly, sources as paths.
    const LaterUses later = FindLaterUses(entries);
    // Entry 0 is repeated by entry 4. Entry 2 differs in case and so marks nothing, and is not
    // marked itself.
    EXPECT_EQ(later.targetRepeats, (std::vector<bool>{true, false, false, false, false}));
    // Entry 1 is marked because entry 3 reads src\shared.txt again under another case; entry 3
    // itself has no later reader.
    EXPECT_EQ(later.sourceUsed, (std::vector<bool>{false, true, false, false, false}));
    // "/" for "\" and a trailing "\" still name the same source.
    const LaterUses spelled = FindLaterUses({{"C:\\App\\x", kWork + "d/f.txt"}, {"C:\\App\\y", kWork + "D\\F.TXT\\"}});
    EXPECT_EQ(spelled.sourceUsed, (std::vector<bool>{true, false}));
    EXPECT_TRUE(FindLaterUses({}).sourceUsed.empty());
}

// Each refused row holds a fragment of the reason it must give. The first part of a line picks the
// base folder, an optional middle part is a folder below it, and the last gives the file name and
// the place below the work folder, so all three are tried.
TEST(InstallPlan, PayloadLinesThatCouldLeaveTheirFolderAreNotUsable) {
    const struct {
        const char* line;
        const char* target;
        const char* whyHolds;  // "" for a usable line
    } cases[] = {
        {"Installation Directory\tbin\tC:\\Build\\app.exe", "C:\\Program Files\\App\\bin\\app.exe", ""},
        {"System\tC:\\s.dll", "C:\\WINDOWS\\System\\s.dll", ""},
        {"Installation Directory\tdata\t", "C:\\Program Files\\App\\data\\", ""},  // a folder entry
        {"Installation Directory,a\\b,C:\\x\\f.txt", "C:\\Program Files\\App\\a\\b\\f.txt", ""},
        {"Root\tC:\\f.txt", "C:\\f.txt", ""},
        {"Installation Directory\t..\tC:\\x\\f.txt", "C:\\Program Files\\App\\..\\f.txt", "\"..\""},
        {"Installation Directory,..\\..\\Windows,C:\\x\\f.txt", "", "\"..\""},
        {"Installation Directory\tC:\\Temp\tC:\\x\\f.txt", "", "drive"},
        {"Installation Directory\t\\Temp\tC:\\x\\f.txt", "", "\"\\\""},
        {"Installation Directory\t*\tC:\\x\\f.txt", "", "wildcard"},
        {"Installation Directory\t\tC:\\x\\f.txt", "", "empty"},
        {"Installation Directory\ta|b\tC:\\x\\f.txt", "", "character"},
        {"C:\\Build\\app.exe", "app.exe", "no destination folder"},
        {"bin\tC:\\Build\\app.exe", "", "no keyword"},  // relative: the run's current folder
        // The file name and the copy's place in the work folder.
        {"Installation Directory\tC:\\x\\f?.txt", "", "wildcard"},
        {"Installation Directory\tC:\\x\\nul", "", "device"},
        {"Installation Directory\tC:\\..\\..\\boot.ini", "", "source path"},
        {"Installation Directory\tC:\\x\\..\\..\\boot.ini", "", "source path"},
        {"Installation Directory\tC:f", "", "source path"},  // the work folder itself
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.line);
    // Put in the middle so that a result counted by line, not by entry, would be off by one from
    // here on.
    lines.insert(lines.begin() + 2, "");  // empty lines are no entries
    const auto checked = CheckPayloadLines(lines, kFolders, kWork);
    // The loop below pairs results with rows by index, which holds only when the counts agree.
    ASSERT_EQ(checked.size(), std::size(cases));
    for (size_t i = 0; i < checked.size(); ++i) {
        const auto& c = cases[i];
        const std::string expectedWhy = c.whyHolds;
        EXPECT_EQ(checked[i].usable, expectedWhy.empty()) << c.line << ": " << checked[i].why;
        if (expectedWhy.empty()) {
            EXPECT_EQ(checked[i].why, "") << c.line;
            EXPECT_EQ(checked[i].entry.target, c.target) << c.line;
        } else {
            EXPECT_NE(checked[i].why.find(expectedWhy), std::string::npos) << c.line << ": " << checked[i].why;
        }
    }
    EXPECT_EQ(checked[0].entry.source, kWork + "Build\\app.exe");
}

// Two questions decide. A list with lines of which none can be used is refused whatever the
// payload holds; a list without lines is refused only when the payload has files and the
// configuration uses none of them.
TEST(InstallPlan, AMediumThatGivesNothingToInstallIsRefused) {
    const testing::Bytes noise = testing::RandomBytes(4096, 7);
    const std::string randomFile(noise.begin(), noise.end());
    const std::string usable = "Installation Directory\tC:\\Build\\app.exe";
    const std::string skipped = "bin\tC:\\Build\\app.exe";  // no keyword first
    const Paths twoFiles = {kWork + "Build\\app.exe", kWork + "Build\\s.dll"};
    // What the configuration uses of the payload besides the list.
    setup::SetupConfig plain;
    setup::SetupConfig withFollowUp;
    // Meets the payload as tools\prepare.exe below kWork: the drive is dropped as for a payload
    // line.
    withFollowUp.launchEntries = {"C:\\tools\\prepare.exe"};
    setup::SetupConfig withLogo;
    withLogo.settings.logoFile = "art\\logo.gif";
    setup::SetupConfig withIcon;
    withIcon.desktop.push_back(setup::DesktopEntry{});
    withIcon.desktop.back().iconSource = "C:\\icons\\app.ico";
    const struct {
        const char* name;
        // A reference: the four configurations above must live as long as the table.
        const setup::SetupConfig& config;
        std::vector<std::string> lines;
        Paths payload;
        const char* refusalHolds;  // "" when the run goes on
    } cases[] = {
        {"an empty list, a payload", plain, {}, twoFiles, "names no file to install, and nothing else uses the payload's 2 files"},
        {"only blank lines, a payload", plain, {"", "", ""}, {kWork + "a.txt"}, "the payload's one file"},
        {"every line skipped, a payload", plain, {skipped, "", "C:\\Build\\app.exe"}, twoFiles,
         "none of its 2 lines can be used"},
        {"one line, skipped", plain, {skipped}, twoFiles,
         "its one line cannot be used (the line names no destination folder"},
        {"random bytes, a payload", plain, setup::SplitTextLines(randomFile), twoFiles,
         "names nothing that can be installed"},
        // Lines that cannot be used are a damaged list, whatever the payload holds.
        {"random bytes, no payload", plain, setup::SplitTextLines(randomFile), {}, "names nothing that can be installed"},
        {"every line skipped, a licence", plain, {skipped}, {kWork + "license.txt"}, "its one line cannot be used"},
        {"a normal list", plain, {usable, "System\tC:\\Build\\s.dll"}, twoFiles, ""},
        {"one usable line among skipped ones", plain, {skipped, usable, skipped}, twoFiles, ""},
        {"only a folder to create", plain, {"Installation Directory\tdata\t"}, twoFiles, ""},
        // Nothing expanded and nothing named: a product of settings alone.
        {"an empty list, an empty payload", plain, {}, {}, ""},
        {"only blank lines, an empty payload", plain, {"", ""}, {}, ""},
        // An empty list with a payload the configuration uses otherwise.
        {"an empty list, a licence", plain, {}, {kWork + "LICENSE.TXT"}, ""},
        {"an empty list, a follow-up program", withFollowUp, {}, {kWork + "tools\\prepare.exe"}, ""},
        {"an empty list, the logo", withLogo, {}, {kWork + "art\\logo.gif", kWork + "a.txt"}, ""},
        // The shortcut page's icon is of a file meant to be installed.
        {"an empty list, only a shortcut's icon", withIcon, {}, {kWork + "icons\\app.ico"}, "the payload's one file"},
        {"an empty list, a follow-up program not in the payload", withFollowUp, {}, twoFiles, "the payload's 2 files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = NothingToInstallReason(c.config, c.lines, kFolders, kWork, c.payload);
        const std::string holds = c.refusalHolds;
        if (holds.empty()) {
            EXPECT_EQ(reason, "");
        } else {
            // Position 0 means the reason begins with these words, whichever rule gave it.
            EXPECT_EQ(reason.rfind("finstall.cfg names ", 0), 0u) << reason;
            EXPECT_NE(reason.find(holds), std::string::npos) << reason;
        }
    }
}

TEST(InstallPlan, QuickLaunchLiesBelowTheWindowsDirectory) {
    // With and without the final backslash the same path must come out, with no doubled one.
    for (const char* windows : {"C:\\WINDOWS", "C:\\WINDOWS\\"})
        EXPECT_EQ(QuickLaunchFolder(windows),
                  "C:\\WINDOWS\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\");
}

// In order: desktop, Programs group, Start menu, Quick Launch. Each ends in a backslash, and the
// planned names follow it directly.
const ShortcutFolders kShell = {"C:\\Desk\\", "C:\\Prog\\", "C:\\Start\\", "C:\\QL\\"};

// Builds a configuration line and lets the parser take it apart, so neither argument may hold a
// comma. Program and icon are the same for each entry; tests that need others change the parsed
// fields.
setup::DesktopEntry Entry(const std::string& name, const std::string& folder) {
    return setup::ParseDesktopEntry(name + ",<InstallDir>\\bin\\app.exe,,,,C:\\app.exe," + folder + ",C:\\icons\\app.ico");
}

// <InstallDir> in the target is replaced by the install folder, and the working folder is the
// target's own. The icon keeps only its file name: C:\icons\app.ico is expected straight in the
// install folder as app.ico.
TEST(InstallPlan, ShortcutsHoldTheProgramItsFolderAndTheInstalledIcon) {
    const ShortcutPlan plan = PlanShortcuts(Entry("App", "Acme"), {}, kShell, kFolders);
    EXPECT_EQ(plan.link.target, "C:\\Program Files\\App\\bin\\app.exe");
    EXPECT_EQ(plan.link.workingFolder, "C:\\Program Files\\App\\bin\\");
    EXPECT_EQ(plan.link.iconFile, "C:\\Program Files\\App\\app.ico");

    setup::DesktopEntry plain = Entry("App", "Acme");
    // With no icon file the link's icon stays empty and nothing is put in its place.
    plain.iconFile.clear();
    plain.target = "C:\\Tools\\tool.exe";  // no macro: used as it stands
    const ShortcutPlan noIcon = PlanShortcuts(plain, {}, kShell, kFolders);
    EXPECT_EQ(noIcon.link.target, "C:\\Tools\\tool.exe");
    EXPECT_EQ(noIcon.link.workingFolder, "C:\\Tools\\");
    EXPECT_EQ(noIcon.link.iconFile, "");
}

// The two folder check boxes and the entry's three rows decide the files;
// the log always covers the group under Programs.
TEST(InstallPlan, ShortcutFilesAndLogKeysFollowTheChoices) {
    // All rows use the name N and the group A\B. The folder keys run from the deepest folder up,
    // and those below the Start menu are there even when no link is placed in it. The second and
    // third row differ in the Programs group: a folder on the desktop is made besides it, one on
    // the Start menu instead of it, yet the log names its file in both.
    const struct {
        ShortcutChoice choice;
        Paths linkFiles, logFolders, logFiles;
    } cases[] = {
        {{},
         {"C:\\Prog\\A\\B\\N.lnk"},
         {"C:\\Start\\A\\B", "C:\\Start\\A", "C:\\Prog\\A\\B", "C:\\Prog\\A"},
         {"C:\\Prog\\A\\B\\N.lnk"}},
        {{.folderOnDesktop = true},
         {"C:\\Desk\\A\\B\\N.lnk", "C:\\Prog\\A\\B\\N.lnk"},
         {"C:\\Start\\A\\B", "C:\\Start\\A", "C:\\Desk\\A\\B", "C:\\Desk\\A", "C:\\Prog\\A\\B", "C:\\Prog\\A"},
         {"C:\\Desk\\A\\B\\N.lnk", "C:\\Prog\\A\\B\\N.lnk"}},
        {{.folderOnStartMenu = true},
         {"C:\\Start\\A\\B\\N.lnk"},
         {"C:\\Start\\A\\B", "C:\\Start\\A", "C:\\Prog\\A\\B", "C:\\Prog\\A"},
         {"C:\\Start\\A\\B\\N.lnk", "C:\\Prog\\A\\B\\N.lnk"}},
        {{.startMenu = true, .desktop = true, .quickLaunch = true, .folderOnDesktop = true, .folderOnStartMenu = true},
         {"C:\\Desk\\A\\B\\N.lnk", "C:\\Prog\\A\\B\\N.lnk", "C:\\Start\\A\\B\\N.lnk", "C:\\Desk\\N.lnk",
          "C:\\Start\\N.lnk", "C:\\QL\\N.lnk"},
         {"C:\\Start\\A\\B", "C:\\Start\\A", "C:\\Desk\\A\\B", "C:\\Desk\\A", "C:\\Prog\\A\\B", "C:\\Prog\\A"},
         {"C:\\Start\\N.lnk", "C:\\Desk\\N.lnk", "C:\\QL\\N.lnk", "C:\\Desk\\A\\B\\N.lnk", "C:\\Start\\A\\B\\N.lnk",
          "C:\\Prog\\A\\B\\N.lnk"}},
        {{.desktop = true},
         {"C:\\Prog\\A\\B\\N.lnk", "C:\\Desk\\N.lnk"},
         {"C:\\Start\\A\\B", "C:\\Start\\A", "C:\\Prog\\A\\B", "C:\\Prog\\A"},
         {"C:\\Desk\\N.lnk", "C:\\Prog\\A\\B\\N.lnk"}},
        {{.startMenu = true, .quickLaunch = true},
         {"C:\\Prog\\A\\B\\N.lnk", "C:\\Start\\N.lnk", "C:\\QL\\N.lnk"},
         {"C:\\Start\\A\\B", "C:\\Start\\A", "C:\\Prog\\A\\B", "C:\\Prog\\A"},
         {"C:\\Start\\N.lnk", "C:\\QL\\N.lnk", "C:\\Prog\\A\\B\\N.lnk"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const ShortcutPlan plan = PlanShortcuts(Entry("N", "A\\B"), c.choice, kShell, kFolders);
        EXPECT_EQ(plan.why, "") << "case " << i;
        EXPECT_EQ(plan.linkFiles, c.linkFiles) << "case " << i;
        EXPECT_EQ(plan.logFolders, c.logFolders) << "case " << i;
        EXPECT_EQ(plan.logFiles, c.logFiles) << "case " << i;
    }
}

// Without a group folder the group is the shell folder itself: no folder
// keys, and a file planned twice is planned once.
TEST(InstallPlan, AnEmptyGroupFolderPutsTheShortcutStraightIntoTheShellFolder) {
    // In the last row the single Start menu link and the group's link are both C:\Start\N.lnk, so
    // it stands once in the files and once in the log.
    const struct {
        ShortcutChoice choice;
        Paths linkFiles, logFiles;
    } cases[] = {
        {{}, {"C:\\Prog\\N.lnk"}, {"C:\\Prog\\N.lnk"}},
        {{.desktop = true, .folderOnDesktop = true},
         {"C:\\Desk\\N.lnk", "C:\\Prog\\N.lnk"},
         {"C:\\Desk\\N.lnk", "C:\\Prog\\N.lnk"}},
        {{.startMenu = true, .folderOnStartMenu = true}, {"C:\\Start\\N.lnk"}, {"C:\\Start\\N.lnk", "C:\\Prog\\N.lnk"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ShortcutPlan plan = PlanShortcuts(Entry("N", ""), cases[i].choice, kShell, kFolders);
        EXPECT_EQ(plan.why, "") << "case " << i;
        EXPECT_EQ(plan.linkFiles, cases[i].linkFiles) << "case " << i;
        // An empty group has no folder of its own, and the shell folder must not get a key that
        // would have it removed.
        EXPECT_EQ(plan.logFolders, Paths{}) << "case " << i;
        EXPECT_EQ(plan.logFiles, cases[i].logFiles) << "case " << i;
    }
}

// An entry is refused whole: name, group and target must each hold, and a "=" in a name or folder
// is refused because a log key ends there.
TEST(InstallPlan, ShortcutsThatCouldLeaveTheirFolderAreSkipped) {
    const struct {
        const char* name;
        const char* folder;
        const char* target;
        const char* whyHolds;
    } cases[] = {
        {"..\\..\\evil", "Acme", "<InstallDir>\\app.exe", "shortcut name"},
        {"A\\B", "Acme", "<InstallDir>\\app.exe", "shortcut name"},
        {"", "Acme", "<InstallDir>\\app.exe", "shortcut name"},
        {"App", "..\\..\\Startup", "<InstallDir>\\app.exe", "shortcut folder"},
        {"App", "C:\\Temp", "<InstallDir>\\app.exe", "shortcut folder"},
        {"App", "\\Acme", "<InstallDir>\\app.exe", "shortcut folder"},
        {"App", "Acme\\", "<InstallDir>\\app.exe", "shortcut folder"},
        {"App", "Ac*me", "<InstallDir>\\app.exe", "shortcut folder"},
        {"App", "Acme", "", "names no program"},
        {"a=b", "Acme", "<InstallDir>\\app.exe", "uninstall log"},
        {"App", "x=y", "<InstallDir>\\app.exe", "uninstall log"},
    };
    // Each place is chosen, so a check missed for one of them would show as a planned file.
    const ShortcutChoice all = {true, true, true, true, true};
    for (const auto& c : cases) {
        setup::DesktopEntry entry = Entry(c.name, c.folder);
        // Set after parsing, as Entry writes a fixed program; one row needs an empty one.
        entry.target = c.target;
        const ShortcutPlan plan = PlanShortcuts(entry, all, kShell, kFolders);
        EXPECT_NE(plan.why.find(c.whyHolds), std::string::npos) << c.name << " / " << c.folder << ": " << plan.why;
        // A refused plan holds no file, folder or log key, so a caller that missed the reason
        // would create nothing.
        EXPECT_TRUE(plan.linkFiles.empty() && plan.logFolders.empty() && plan.logFiles.empty()) << c.name;
        EXPECT_EQ(plan.link.target, "") << c.name;
    }
}

}  // namespace
}  // namespace pellmark::install
