/*
 * Exercises the uninstall log as a value that is filled, rendered to profile-file text, parsed
 * back and merged with the log of an earlier installation. Keys are held per section in the order
 * they were added, next to an optional title, an optional code page mark and two kinds of records:
 * kept files and written values. Most tests go round the same loop, Add or Set, then Render, then
 * Parse, and compare either the parts or the rendered text. Comparing text also catches a changed
 * section order, which the per-section key lists can't show.
 */
#include <gtest/gtest.h>

#include "engine/install/uninstall_log.h"

namespace pellmark::install {
namespace {

using Keys = std::vector<std::string>;

// Brace lists fill this by position: files, folder, registry, created. That is not the order in
// which a log renders its sections.
struct Expected {
    Keys files, folder, registry, created;
};

// Compares whole vectors, so the order within a section counts as well as its content. The title
// is not covered and needs its own check.
void ExpectKeys(const UninstallLog& log, const Expected& expected) {
    EXPECT_EQ(log.Keys(LogSection::Files), expected.files);
    EXPECT_EQ(log.Keys(LogSection::Folder), expected.folder);
    EXPECT_EQ(log.Keys(LogSection::Registry), expected.registry);
    EXPECT_EQ(log.Keys(LogSection::Created), expected.created);
}

// The calls are interleaved on purpose: a Files key follows the Folder keys, yet it must render
// under the [Files] section already begun. The title is set last here, but [Name] comes last in
// the text by rule.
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
    // With neither keys nor title there is no [Name] section either.
    EXPECT_EQ(UninstallLog().Render(), "");
}

TEST(UninstallLog, KeysAreUniqueWithoutRegardToCaseAndMustReadBack) {
    UninstallLog log;
    EXPECT_TRUE(log.Empty());
    EXPECT_TRUE(log.Add(LogSection::Files, "C:\\App\\a.exe"));
    EXPECT_TRUE(log.Add(LogSection::Files, "C:\\App\\b.exe"));
    // True means the key is in the log, not that it was newly added.
    EXPECT_TRUE(log.Add(LogSection::Files, "c:\\app\\A.EXE"));  // already there: keeps its place and spelling
    EXPECT_TRUE(log.Add(LogSection::Folder, "C:\\App\\a.exe"));  // sections are separate
    // Each of these would be lost or altered on reading: "C:\a=b" would end at its "=", and
    // ";C:\x" would be a comment.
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
    // Empty asks about keys only; a title alone doesn't count.
    EXPECT_TRUE(titled.Empty());
    // The explicit length 3 carries the NUL and the "b" into the string; without it the title
    // would be just "a", which has nothing to refuse.
    for (const std::string& refused : {std::string("a\r\nb"), std::string("a\nb"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(titled.SetTitle(refused));
        // A refused title leaves the earlier one standing.
        EXPECT_EQ(titled.Title(), "App");
    }
}

TEST(UninstallLog, ParseReadsLikeTheProfileFunctions) {
    // The text mixes "\n", "\r" and "\r\n", and each ends a line. "Stray=1" stands before any
    // section and is dropped, blanks around a key are trimmed, and section names match in any
    // case, so "[files]" opens Files.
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
    // Blanks outside the quotes go first, then one pair of quotes, so the blanks inside them
    // survive. Of two titles the first wins.
    EXPECT_EQ(log.Title(), "  My App  ");
    // Folder was read first, so it stays first.
    EXPECT_EQ(log.Render().find("[Folder]"), 0u);

    // An "=" with nothing after it is an empty title, while a bare "Title" is no title at all.
    EXPECT_EQ(UninstallLog::Parse("[Name]\r\nTitle=\r\n").Title(), "");
    EXPECT_EQ(UninstallLog::Parse("[Name]\r\nTitle\r\n").Title(), std::nullopt);
    EXPECT_EQ(UninstallLog::Parse("[Files]\r\n").Render(), "");
}

TEST(UninstallLog, ParseOfRenderGivesTheLogBack) {
    // Titles a reader would change if they were written bare: "  padded  " would lose its blanks
    // and "\"quoted\"" its quotes. Render has to protect them so that Parse gives back the same
    // characters.
    const std::string titles[] = {"My App", "", "  padded  ", "\"quoted\"", "'single'", "\"", "\"\"", "\"half",
                                  "a=b;c[d]", "tab\t", "\x1a"};
    for (const auto& title : titles) {
        UninstallLog log = SampleLog();
        ASSERT_TRUE(log.SetTitle(title));
        const UninstallLog back = UninstallLog::Parse(log.Render());
        EXPECT_EQ(back.Title(), title);
        // Equal text shows that the keys and the section order came back too, not just the title.
        EXPECT_EQ(back.Render(), log.Render()) << title;
    }
    // Registry is filled before Files, so the round trip must keep an unusual section order, and a
    // missing title must stay missing, not become "".
    UninstallLog untitled;
    untitled.Add(LogSection::Registry, "HKEY_LOCAL_MACHINE\\Software\\Acme");
    untitled.Add(LogSection::Files, "C:\\a;b\\[x]");
    const UninstallLog back = UninstallLog::Parse(untitled.Render());
    EXPECT_EQ(back.Title(), std::nullopt);
    EXPECT_EQ(back.Render(), untitled.Render());
    ExpectKeys(back, {{"C:\\a;b\\[x]"}, {}, {"HKEY_LOCAL_MACHINE\\Software\\Acme"}, {}});
}

TEST(UninstallLog, TheCodePageMarkReadsBackAndALogWithoutOneIsInTheSystems) {
    UninstallLog log = SampleLog();
    log.SetCodePage(65001);
    const std::string text = log.Render();
    EXPECT_NE(text.find("[Name]\r\nTitle=My App\r\nCode Page=65001\r\n"), std::string::npos) << text;
    EXPECT_EQ(UninstallLog::Parse(text).CodePage(), 65001);
    EXPECT_EQ(UninstallLog::Parse(text).Render(), text);

    // The code page is looked up in the raw text, as it must be known before the bytes can be read
    // as characters. The byte E9 in the second row is no valid UTF-8 in that place.
    const struct {
        std::string log;
        int codePage;
    } cases[] = {
        {text, 65001},
        {"[Files]\r\nC:\\Caf\xE9=\r\n[Name]\r\nTitle=My App\r\n", 1252},  // an earlier version's
        {"[name]\r\ncode page = 1251\r\n", 1251},
        {"[Name]\r\nCode Page=utf-8\r\n", 1252},  // not a number: no mark
        {"[Name]\r\nCode Page=0\r\n", 1252},
        {"[Name]\r\nCode Page=9999999\r\n", 1252},
        {"[Files]\r\nCode Page=65001\r\n", 1252},  // not in [Name]
    };
    // The 1252 passed here stands for the system's code page and is the answer whenever there is
    // no usable mark, as with 0 or 9999999.
    for (const auto& c : cases) EXPECT_EQ(LogCodePageOf(c.log, 1252), c.codePage) << c.log;
}

TEST(UninstallLog, MergeKeepsTheEarlierKeysInPlaceAndAddsTheNewOnes) {
    UninstallLog earlier;
    earlier.Add(LogSection::Files, "C:\\App\\old.dll");
    earlier.Add(LogSection::Files, "C:\\App\\app.exe");
    earlier.Add(LogSection::Folder, "C:\\Menu\\Acme");
    earlier.SetTitle("App");
    UninstallLog now;
    now.Add(LogSection::Created, "C:\\App\\new\\");
    // Same file as the earlier app.exe in another case: it must not appear twice, and the earlier
    // spelling and place stay.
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

    UninstallLog untitled;
    // A newer log without a title doesn't erase the earlier one.
    EXPECT_EQ(UninstallLog::Merge(earlier, untitled).Title(), "App");
    // Merging into an empty log must give the other log whole, section order included.
    EXPECT_EQ(UninstallLog::Merge(untitled, earlier).Render(), earlier.Render());
}

// Records whose fields hold what a profile value cannot carry as it is:
// separators, blanks at the ends, quotes, "%", line ends, any byte.
TEST(UninstallLog, RecordsReadBackWholeAndTheOldReaderIgnoresThem) {
    UninstallLog log = SampleLog();
    log.AddKeptFile({"C:\\Program Files\\App\\a,b = c.txt", "C:\\Program Files\\App\\uninstaller.kept\\a,b = c.txt",
                     std::string(64, 'a'), std::string(64, 'b')});
    WrittenValue ini;
    ini.iniFile = "C:\\Windows\\win.ini";
    ini.section = "Desk;top";
    ini.name = " Wall=paper ";
    ini.written = {0, "\"quoted\", 100%"};
    // An earlier value that was there but empty. It must not read back as "no earlier value",
    // since an uninstall restores the one and removes the other.
    ini.before = RegistryData{0, ""};
    log.AddWrittenValue(ini);
    WrittenValue reg;
    reg.place = WrittenValue::Place::Registry;
    reg.root = setup::RegistryRoot::LocalMachine;
    reg.keyPath = "Software\\Acme\\App";
    reg.name = "";  // the key's default value
    // Length 7 takes the six characters of the path and the NUL after them, so the stored bytes
    // include the terminator.
    reg.written = {kRegistryString, std::string("C:\\App\0", 7)};
    // The length 10 is six characters, CR, LF, a NUL and the byte FF. The earlier type 2 differs
    // from the written one and has to survive as well.
    reg.before = RegistryData{2, std::string("%PATH%\r\n\0\xff", 10)};
    log.AddWrittenValue(reg);
    WrittenValue created = reg;
    created.name = "Lang";
    // No earlier state: this value was new when the installation wrote it.
    created.before.reset();
    log.AddWrittenValue(created);

    const std::string text = log.Render();
    const UninstallLog back = UninstallLog::Parse(text);
    // Whole records are compared, so one altered byte, type or missing field fails here.
    EXPECT_EQ(back.KeptFiles(), log.KeptFiles());
    EXPECT_EQ(back.WrittenValues(), log.WrittenValues());
    EXPECT_EQ(back.Render(), text);
    // The key sections read as before, the records' sections add no keys.
    ExpectKeys(back, {{"C:\\Program Files\\App\\app.exe", "C:\\Menu\\Acme\\Tools\\App.lnk"},
                      {"C:\\Menu\\Acme\\Tools", "C:\\Menu\\Acme"},
                      {"HKEY_CURRENT_USER\\Software\\Acme\\App"},
                      {"C:\\Program Files\\App\\"}});
    EXPECT_LT(text.find("[Values]"), text.find("[Name]"));
    EXPECT_EQ(back.Title(), "My App");
}

TEST(UninstallLog, ARecordThatDoesNotReadAsOneIsLeftOut) {
    // Long enough to pass as a digest, so that each line below fails for the one fault noted
    // beside it.
    const std::string digest(64, 'a');
    const std::string bad[] = {
        "1=C:\\a.txt,C:\\kept\\a.txt," + digest,                      // a field short
        "1=C:\\a.txt,C:\\kept\\a.txt," + digest + "," + digest + ",x",  // one too many
        "1=C:\\a%2.txt,C:\\kept\\a.txt," + digest + "," + digest,     // a broken escape
        "1=,C:\\kept\\a.txt," + digest + "," + digest,                // no path
    };
    // A bad record is left out without any error, and the rest of the log can still be read.
    for (const std::string& line : bad)
        EXPECT_TRUE(UninstallLog::Parse("[Kept Files]\r\n" + line + "\r\n").KeptFiles().empty()) << line;
    // The second field says whether a value existed before: "new" ends after what was written,
    // "was" needs the earlier data as well. Registry data is a type number followed by hex bytes,
    // two digits each, so "0" is not a whole byte; 99999999999 is beyond 32 bits.
    const std::string badValues[] = {
        "1=INI,was,C:\\Windows\\win.ini,Desktop,Wallpaper,new",             // "was" without what it was
        "1=INI,maybe,C:\\Windows\\win.ini,Desktop,Wallpaper,new",
        "1=REG,new,HKEY_CLASSES_ROOT\\Acme,Dir,1,00",                       // a root never written
        "1=REG,new,HKEY_CURRENT_USER\\Acme,Dir,1,0",                        // half a byte
        "1=REG,was,HKEY_CURRENT_USER\\Acme,Dir,1,00,99999999999,00",        // no type number
        "1=XYZ,new,a,b,c,d",
    };
    for (const std::string& line : badValues)
        EXPECT_TRUE(UninstallLog::Parse("[Values]\r\n" + line + "\r\n").WrittenValues().empty()) << line;
}

// A re-install: what was there before the first installation stays the
// earlier state, and what the newer one installed is what the uninstall
// compares with.
TEST(UninstallLog, MergeKeepsTheEarliestStateAndTheNewestInstalled) {
    UninstallLog earlier;
    // The last two fields stand for the digests of the installed file and of the file it replaced;
    // short words keep the merge easy to follow.
    earlier.AddKeptFile({"C:\\App\\a.txt", "C:\\App\\uninstaller.kept\\a.txt", "v1", "mine"});
    WrittenValue value;
    value.iniFile = "C:\\Windows\\win.ini";
    value.section = "Acme";
    value.name = "Path";
    value.written = {0, "C:\\App v1"};
    value.before = RegistryData{0, "C:\\Mine"};
    earlier.AddWrittenValue(value);
    UninstallLog now;
    // What this run replaced, "v1", is what the earlier run installed, so it is the product's own
    // file and not the user's.
    now.AddKeptFile({"c:\\app\\A.TXT", "C:\\App\\uninstaller.kept\\1.a.txt", "v2", "v1"});
    // The same object is reused: section and name stay, and only the path's case differs, so both
    // logs speak of one value.
    value.iniFile = "C:\\WINDOWS\\WIN.INI";
    value.written = {0, "C:\\App v2"};
    value.before = RegistryData{0, "C:\\App v1"};
    now.AddWrittenValue(value);

    const UninstallLog merged = UninstallLog::Merge(earlier, now);
    // Stops here if the two entries weren't joined; the next line indexes the first.
    ASSERT_EQ(merged.KeptFiles().size(), 1u);
    // Path, kept copy and "mine" come from the earlier log, and only "v2" from the newer one.
    // Taking "v1" as the earlier state would make the uninstall put back an old version of the
    // product in place of the user's file.
    EXPECT_EQ(merged.KeptFiles()[0], (KeptFile{"C:\\App\\a.txt", "C:\\App\\uninstaller.kept\\a.txt", "v2", "mine"}));
    ASSERT_EQ(merged.WrittenValues().size(), 1u);
    EXPECT_EQ(merged.WrittenValues()[0].written.bytes, "C:\\App v2");
    EXPECT_EQ(merged.WrittenValues()[0].before->bytes, "C:\\Mine");
}

}  // namespace
}  // namespace pellmark::install
