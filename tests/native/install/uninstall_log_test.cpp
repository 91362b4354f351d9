/*
 * Pins down the text format of the uninstall log and the rules for its keys. Keys come in through
 * Add or Parse, keep their writing order within a section and leave through Render as a profile
 * file; Merge joins an earlier log with a new one. The tests compare whole key lists and rendered
 * text, because order is part of the contract: rendered text that is parsed must render the same
 * again.
 */
#include <gtest/gtest.h>

#include "engine/install/uninstall_log.h"

namespace pellmark::install {
namespace {

using Keys = std::vector<std::string>;

// Filled by position with created last, so the brace groups in a test have to follow this order.
struct Expected {
    Keys files, folder, registry, created;
};

void ExpectKeys(const UninstallLog& log, const Expected& expected) {
    EXPECT_EQ(log.Keys(LogSection::Files), expected.files);
    EXPECT_EQ(log.Keys(LogSection::Folder), expected.folder);
    EXPECT_EQ(log.Keys(LogSection::Registry), expected.registry);
    EXPECT_EQ(log.Keys(LogSection::Created), expected.created);
}

// Adds the second Files key after the Folder keys, so the rendered text shows that a key joins its
// own section instead of opening another.
UninstallLog SampleLog() {
    UninstallLog log;
    log.Add(LogSection::Created, "C:\\Program Files\\App\\");
    log.Add(LogSection::Files, "C:\\Program Files\\App\\app.exe");
    log.Add(LogSection::Folder, "C:\\Menu\\Acme\\Tools");
    log.Add(LogSection::Folder, "C:\\Menu\\Acme");
    log.Add(LogSection::Files, "C:\\Menu\\Acme\\Tools\\App.lnk");
    log.Add(LogSection::Registry, "HKEY_CURRENT_USER\\Software\\Acme\\App");
    log.SetTitle("My App");
    return log;
}

TEST(UninstallLog, RendersAProfileFileSectionsInFirstWritingOrderNameLast) {
    EXPECT_EQ(SampleLog().Render(),
              "[Created]\r\n"
              "C:\\Program Files\\App\\=\r\n"
              "[Files]\r\n"
              "C:\\Program Files\\App\\app.exe=\r\n"
              "C:\\Menu\\Acme\\Tools\\App.lnk=\r\n"
              "[Folder]\r\n"
              "C:\\Menu\\Acme\\Tools=\r\n"
              "C:\\Menu\\Acme=\r\n"
              "[Registry]\r\n"
              "HKEY_CURRENT_USER\\Software\\Acme\\App=\r\n"
              "[Name]\r\n"
              "Title=My App\r\n");
    // A log without keys or title renders to nothing, not even a [Name] header.
    EXPECT_EQ(UninstallLog().Render(), "");
}

TEST(UninstallLog, KeysAreUniqueWithoutRegardToCaseAndMustReadBack) {
    UninstallLog log;
    EXPECT_TRUE(log.Empty());
    EXPECT_TRUE(log.Add(LogSection::Files, "C:\\App\\a.exe"));
    EXPECT_TRUE(log.Add(LogSection::Files, "C:\\App\\b.exe"));
    EXPECT_TRUE(log.Add(LogSection::Files, "c:\\app\\A.EXE"));  // already there: keeps its place and spelling
    EXPECT_TRUE(log.Add(LogSection::Folder, "C:\\App\\a.exe"));  // sections are separate
    // These are the ways a key would be misread: empty, "=" inside, a comment or section mark in
    // front, a blank at either end, a line break.
    for (const char* refused : {"", "C:\\a=b", ";C:\\x", "[Files]", " C:\\x", "C:\\x\t", "C:\\a\nb"})
        EXPECT_FALSE(log.Add(LogSection::Registry, refused)) << refused;
    EXPECT_FALSE(log.Add(LogSection::Name, "Title"));  // the title has its own setter
    ExpectKeys(log, {{"C:\\App\\a.exe", "C:\\App\\b.exe"}, {"C:\\App\\a.exe"}, {}, {}});
    EXPECT_TRUE(log.Contains(LogSection::Files, "C:\\APP\\B.EXE"));
    EXPECT_FALSE(log.Contains(LogSection::Created, "C:\\App\\a.exe"));
    EXPECT_FALSE(log.Empty());
    EXPECT_EQ(log.Render().find("Registry"), std::string::npos);  // a section without keys is not written

    UninstallLog titled;
    EXPECT_TRUE(titled.SetTitle("App"));
    // A title alone does not make the log non-empty.
    EXPECT_TRUE(titled.Empty());
    // The length 3 keeps the NUL and the b after it in the string. A refused title leaves the
    // earlier one in place.
    for (const std::string& refused : {std::string("a\r\nb"), std::string("a\nb"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(titled.SetTitle(refused));
        EXPECT_EQ(titled.Title(), "App");
    }
}

TEST(UninstallLog, ParseReadsLikeTheProfileFunctions) {
    // Mixes \n, \r and \r\n, since each of them ends a line. Stray stands before any section and
    // [Other] is unknown, so both are dropped. Of the title, the outer blanks and one pair of
    // quotes go while the blanks inside the quotes stay, and the first of the two titles wins.
    const UninstallLog log = UninstallLog::Parse(
        "; written by hand\n"
        "Stray=1\n"
        "[Folder]\r"
        "  C:\\Menu\\Acme  =  \r"
        "[files]\r\n"
        "C:\\App\\a.exe=anything\r\n"
        "C:\\App\\b.exe\r\n"        // no "=": still a key
        "; C:\\App\\comment.exe=\r\n"
        "c:\\app\\A.EXE=\r\n"       // the same key again
        "[Other]\r\n"
        "C:\\Windows\\win.ini=\r\n"
        "[Files]\r\n"               // a second section of a name is not read
        "C:\\late.exe=\r\n"
        "[NAME]\r\n"
        "title=  \"  My App  \"  \r\n"
        "Title=Second\r\n");
    ExpectKeys(log, {{"C:\\App\\a.exe", "C:\\App\\b.exe"}, {"C:\\Menu\\Acme"}, {}, {}});
    EXPECT_EQ(log.Title(), "  My App  ");
    // Folder was read first, so it stays first.
    EXPECT_EQ(log.Render().find("[Folder]"), 0u);

    // An empty title is still a title. Without "=" there is none, unlike a key in [Files], which
    // counts even without it.
    EXPECT_EQ(UninstallLog::Parse("[Name]\r\nTitle=\r\n").Title(), "");
    EXPECT_EQ(UninstallLog::Parse("[Name]\r\nTitle\r\n").Title(), std::nullopt);
    EXPECT_EQ(UninstallLog::Parse("[Files]\r\n").Render(), "");
}

TEST(UninstallLog, ParseOfRenderGivesTheLogBack) {
    // Parse trims blanks and strips a pair of quotes, so padded or quoted titles come back only if
    // Render protects them.
    const std::string titles[] = {"My App", "", "  padded  ", "\"quoted\"", "'single'", "\"", "\"\"", "\"half",
                                  "a=b;c[d]", "tab\t", "\x1a"};
    for (const auto& title : titles) {
        UninstallLog log = SampleLog();
        ASSERT_TRUE(log.SetTitle(title));
        const UninstallLog back = UninstallLog::Parse(log.Render());
        EXPECT_EQ(back.Title(), title);
        EXPECT_EQ(back.Render(), log.Render()) << title;
    }
    UninstallLog untitled;
    untitled.Add(LogSection::Registry, "HKEY_LOCAL_MACHINE\\Software\\Acme");
    // A ";" or "[" spoils a key only at its start.
    untitled.Add(LogSection::Files, "C:\\a;b\\[x]");
    const UninstallLog back = UninstallLog::Parse(untitled.Render());
    EXPECT_EQ(back.Title(), std::nullopt);
    EXPECT_EQ(back.Render(), untitled.Render());
    ExpectKeys(back, {{"C:\\a;b\\[x]"}, {}, {"HKEY_LOCAL_MACHINE\\Software\\Acme"}, {}});
}

TEST(UninstallLog, MergeKeepsTheEarlierKeysInPlaceAndAddsTheNewOnes) {
    UninstallLog earlier;
    earlier.Add(LogSection::Files, "C:\\App\\old.dll");
    earlier.Add(LogSection::Files, "C:\\App\\app.exe");
    earlier.Add(LogSection::Folder, "C:\\Menu\\Acme");
    earlier.SetTitle("App");
    UninstallLog now;
    now.Add(LogSection::Created, "C:\\App\\new\\");
    // The same file in other case: the earlier spelling and place win, and no second key appears.
    now.Add(LogSection::Files, "C:\\APP\\APP.EXE");
    now.Add(LogSection::Files, "C:\\App\\new\\new.dll");
    now.SetTitle("App");

    const UninstallLog merged = UninstallLog::Merge(earlier, now);
    ExpectKeys(merged,
               {{"C:\\App\\old.dll", "C:\\App\\app.exe", "C:\\App\\new\\new.dll"}, {"C:\\Menu\\Acme"}, {}, {"C:\\App\\new\\"}});
    EXPECT_EQ(merged.Title(), "App");
    // The earlier sections keep their order; a new one follows them.
    const std::string text = merged.Render();
    EXPECT_LT(text.find("[Files]"), text.find("[Folder]"));
    EXPECT_LT(text.find("[Folder]"), text.find("[Created]"));
    EXPECT_LT(text.find("[Created]"), text.find("[Name]"));

    // An empty log on either side changes nothing: it neither erases the title nor disturbs the
    // order.
    UninstallLog untitled;
    EXPECT_EQ(UninstallLog::Merge(earlier, untitled).Title(), "App");
    EXPECT_EQ(UninstallLog::Merge(untitled, earlier).Render(), earlier.Render());
}

}  // namespace
}  // namespace pellmark::install
