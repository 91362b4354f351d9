/*
 * Checks that an install journal survives the trip to text and back, and that text no installation
 * could have written is refused as a whole. EveryKind supplies the sample journal;
 * JournalFileText, or a header line followed by record and retract lines, turns entries into text,
 * and ReadJournalFile reads it against the run's backups folder. An empty refusal means the text
 * was accepted, and tornTail tells that a record at the end was cut off. The last test leaves the
 * reader out and checks the undo steps RestoreListText lists for the same journal.
 */
#include "engine/install/journal_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

namespace pellmark::install {
namespace {

using Kind = JournalEntry::Kind;
using setup::RegistryRoot;

// The reader accepts a record's backup directly in this folder and nowhere else; the closing
// backslash lets a bare name be appended.
constexpr const char* kBackups = "C:\\ProgramData\\Pellmark\\Runs\\r1\\backups\\";
constexpr const char* kFolder = "C:\\Program Files\\Acme\\";

// Every field, so a field the file leaves out shows as a difference.
auto Tied(const JournalEntry& e) {
    // std::tie holds references, so both entries have to outlive the comparison. A field added to
    // JournalEntry has to be added here too, or its loss would go unnoticed.
    return std::tie(e.kind, e.path, e.section, e.name, e.existedBefore, e.before, e.value, e.numberValue, e.root,
                    e.backup, e.registryBefore, e.staged);
}

JournalEntry Entry(Kind kind, std::string path) {
    JournalEntry entry;
    entry.kind = kind;
    entry.path = std::move(path);
    return entry;
}

// One entry of each kind, each field away from its default somewhere, with
// the characters the format escapes in the texts.
Journal EveryKind() {
    Journal journal;
    journal.push_back(Entry(Kind::FolderCreated, "C:\\Program Files\\Acme\\"));
    // A semicolon parts fields, an equals sign parts a name from its value and a percent sign
    // starts an escape, so this path would be misread if it were written unescaped.
    JournalEntry file = Entry(Kind::FileWritten, "C:\\Program Files\\Acme\\app; 100%=.exe");
    file.existedBefore = true;
    file.backup = std::string(kBackups) + "1";
    journal.push_back(file);
    JournalEntry link = Entry(Kind::ShortcutWritten, "C:\\Users\\u\\Desktop\\Acme.lnk");
    link.value = "C:\\Program Files\\Acme\\app.exe";
    journal.push_back(link);
    JournalEntry ini = Entry(Kind::IniValueWritten, "C:\\Windows\\win.ini");
    ini.section = "Acme;=%";
    ini.name = "Installed\r";
    // An earlier value that was present but empty. The copy below resets before instead, so the
    // reader has to keep empty and absent apart.
    ini.before = "";
    ini.value = "1\t2";
    ini.existedBefore = true;
    ini.backup = std::string(kBackups) + "2";
    journal.push_back(ini);
    JournalEntry noBefore = ini;
    noBefore.before.reset();
    noBefore.backup.clear();
    journal.push_back(noBefore);
    JournalEntry key = Entry(Kind::RegistryKeyCreated, "Software\\Acme");
    key.root = RegistryRoot::LocalMachine;
    journal.push_back(key);
    JournalEntry value = Entry(Kind::RegistryValueWritten, "Software\\Acme");
    value.root = RegistryRoot::CurrentUser;
    value.name = "Count";
    value.value = "7";
    value.numberValue = true;
    value.existedBefore = true;
    value.before = "six";
    // The length is given because the data holds zero bytes; without it the string would end after
    // the first byte.
    value.registryBefore = RegistryData{4, std::string("\x06\x00\x00\xff", 4)};
    journal.push_back(value);
    JournalEntry emptyData = value;
    emptyData.registryBefore = RegistryData{1, ""};
    journal.push_back(emptyData);
    journal.push_back(Entry(Kind::FileRemoved, "C:\\Temp\\p2000_1\\build\\a.txt"));
    JournalEntry staged = Entry(Kind::FileReplacedAtRestart, "C:\\Windows\\System\\tool.dll");
    staged.existedBefore = true;
    // The staged name is the target with a suffix, in the same folder; the reader refuses a staged
    // file that does not belong to its target.
    staged.staged = "C:\\Windows\\System\\tool.dll.pellmark-restart2";
    journal.push_back(staged);
    return journal;
}

TEST(JournalFile, EveryKindAndFieldReadsBackAsWritten) {
    const Journal journal = EveryKind();
    const JournalReadBack read = ReadJournalFile(JournalFileText(kFolder, journal), kBackups);
    ASSERT_EQ(read.refusal, "");
    EXPECT_FALSE(read.tornTail);
    EXPECT_EQ(read.installFolder, kFolder);
    ASSERT_EQ(read.journal.size(), journal.size());
    for (size_t i = 0; i < journal.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Tied(read.journal[i]) == Tied(journal[i]));
    }
}

// Killed while a record was written: whatever part of it reached the disk,
// the records before it stand and it is left out.
TEST(JournalFile, ARecordCutOffWhileWrittenIsLeftOut) {
    const Journal journal = EveryKind();
    const std::string whole = JournalFileText(kFolder, Journal(journal.begin(), journal.end() - 1));
    const std::string last = JournalRecordLine(journal.back());
    // Starts at 1, since 0 would leave a complete file with no torn tail. The longest cut lacks
    // just the line feed, and even then the record does not count.
    for (size_t cut = 1; cut < last.size(); ++cut) {
        SCOPED_TRACE(cut);
        const JournalReadBack read = ReadJournalFile(whole + last.substr(0, cut), kBackups);
        ASSERT_EQ(read.refusal, "");
        EXPECT_TRUE(read.tornTail);
        EXPECT_EQ(read.journal.size(), journal.size() - 1);
    }
    // Cut off in the header, or before anything was written: nothing to undo.
    const std::string header = JournalHeaderLine(kFolder);
    // Cut 0 is an empty text. Unlike a complete first line that names no folder, a header that
    // never got its line end is no reason for refusal.
    for (size_t cut = 0; cut < header.size(); ++cut) {
        const JournalReadBack read = ReadJournalFile(header.substr(0, cut), kBackups);
        EXPECT_EQ(read.refusal, "") << cut;
        EXPECT_TRUE(read.journal.empty());
    }
}

TEST(JournalFile, ARetractTakesBackTheRecordBeforeIt) {
    const Journal journal = EveryKind();
    // Records 0 and 1, a retract, then record 2: the retract drops record 1 alone, so 0 and 2 are
    // left.
    const std::string text = JournalHeaderLine(kFolder) + JournalRecordLine(journal[0]) +
                             JournalRecordLine(journal[1]) + JournalRetractLine() + JournalRecordLine(journal[2]);
    const JournalReadBack read = ReadJournalFile(text, kBackups);
    ASSERT_EQ(read.refusal, "");
    ASSERT_EQ(read.journal.size(), 2u);
    EXPECT_EQ(read.journal[0].path, journal[0].path);
    EXPECT_EQ(read.journal[1].path, journal[2].path);
}

// A record with a checksum that holds is still only what an installation
// could have written; anything else refuses the whole file.
TEST(JournalFile, ADamagedOrForgedRecordRefusesTheFile) {
    const std::string header = JournalHeaderLine(kFolder);
    // JournalRecordLine works out a checksum that fits the entry it is given, so these records get
    // past the checksum and are refused for what they say.
    const auto record = [](Kind kind, const std::string& path, const std::string& backup = "",
                           const std::string& staged = "") {
        JournalEntry entry = Entry(kind, path);
        entry.backup = backup;
        entry.staged = staged;
        return JournalRecordLine(entry);
    };
    const std::string good = record(Kind::FileWritten, "C:\\Program Files\\Acme\\app.exe");
    std::string flipped = good;
    // Position 20 lies behind the 11 characters that end with the checksum, so the content changes
    // while the checksum stays as it was.
    flipped[20] ^= 1;
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"a changed byte in a record before the last", header + flipped + good, "line 2 of the journal is damaged"},
        {"a changed byte in the header", std::string("R 00000000 run=C:\\A\r\n") + good, "line 1 of the journal is damaged"},
        {"no header", good + good, "does not name the installation folder"},
        {"a path that climbs out", header + record(Kind::FileWritten, "C:\\Program Files\\Acme\\..\\..\\boot.ini") + good,
         "names the path"},
        {"a relative path", header + record(Kind::FolderCreated, "Acme\\") + good, "names the path"},
        {"a registry key with an empty part", header + record(Kind::RegistryKeyCreated, "Software\\\\Acme") + good,
         "names the path"},
        {"a backup outside the run's backups",
         header + record(Kind::FileWritten, "C:\\Windows\\win.ini", "C:\\Users\\evil\\win.ini") + good, "names the backup"},
        {"a backup below a subfolder of the backups",
         header + record(Kind::FileWritten, "C:\\Windows\\win.ini", std::string(kBackups) + "a\\..\\..\\x") + good,
         "names the backup"},
        {"a staged file away from its target",
         header + record(Kind::FileReplacedAtRestart, "C:\\Windows\\a.dll", "", "C:\\Windows\\b.dll") + good,
         "names the staged file"},
        {"a replacement with no staged file", header + record(Kind::FileReplacedAtRestart, "C:\\Windows\\a.dll") + good,
         "no staged file"},
        {"a retract with nothing before it", header + JournalRetractLine() + good, "takes back a record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalReadBack read = ReadJournalFile(c.text, kBackups);
        EXPECT_NE(read.refusal.find(c.says), std::string::npos) << read.refusal;
        // The good record after the bad one is not handed over either: a refused file yields no
        // entries to undo.
        EXPECT_TRUE(read.journal.empty());
    }
}

// Fields the reader does not know, twice, or with values of no meaning:
// refused, with the checksum right (a forger can compute it).
TEST(JournalFile, RecordsWithUnknownRepeatedOrMeaninglessFieldsAreRefused) {
    const std::string header = JournalHeaderLine(kFolder);
    const std::string line = JournalRecordLine(Entry(Kind::FolderCreated, "C:\\A\\"));
    // The letter R, a blank, eight checksum digits and another blank make 11 characters; with the
    // two of the line end, 13 come off the length.
    const std::string fields = line.substr(11, line.size() - 13);  // between "R <crc> " and CRLF
    struct Case {
        const char* name;
        std::string replace, with;
        const char* says;
    };
    const Case cases[] = {
        {"an unknown field", "kind=FolderCreated", "kind=FolderCreated;colour=red", "unknown field \"colour\""},
        {"a field twice", "kind=FolderCreated", "kind=FolderCreated;kind=FileWritten", "twice"},
        {"an unknown kind", "kind=FolderCreated", "kind=DiskFormatted", "bad kind"},
        {"a flag that is not 0 or 1", "kind=FolderCreated", "kind=FolderCreated;existed=2", "bad existed"},
        {"an unknown registry root", "kind=FolderCreated", "kind=FolderCreated;root=HKEY_USERS", "bad root"},
        {"a registry value of no type", "kind=FolderCreated", "kind=FolderCreated;registryBefore=x:00", "bad registryBefore"},
        {"a bad escape", "path=C:\\A\\", "path=C:\\A%G1\\", "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string changed = fields;
        const size_t at = changed.find(c.replace);
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, c.replace.size(), c.with);
        // JournalLine puts a fresh checksum before the changed fields but adds no line end. The
        // unchanged record comes after it so that the bad one is not the tail.
        const JournalReadBack read = ReadJournalFile(header + JournalLine(changed) + "\r\n" + line, kBackups);
        EXPECT_NE(read.refusal.find(c.says), std::string::npos) << read.refusal;
    }
}

TEST(JournalFile, TheRestoreListSaysWhatGoesBackWhereNewestFirst) {
    const Journal journal = EveryKind();
    const std::string list = RestoreListText(journal);
    // Ten entries give nine lines: the entry for the removed file is passed over. The INI entry
    // with a backup is restored from it, while its copy without backup or earlier value becomes a
    // delete. The carriage return in the INI name appears unescaped here, hence two of them before
    // the line feed.
    const std::string expected =
        "call off the replacement of C:\\Windows\\System\\tool.dll and remove "
        "C:\\Windows\\System\\tool.dll.pellmark-restart2\r\n"
        "set HKEY_CURRENT_USER\\Software\\Acme Count (its earlier value)\r\n"
        "set HKEY_CURRENT_USER\\Software\\Acme Count (its earlier value)\r\n"
        "remove HKEY_LOCAL_MACHINE\\Software\\Acme\r\n"
        "delete C:\\Windows\\win.ini [Acme;=%] Installed\r\r\n"
        "C:\\ProgramData\\Pellmark\\Runs\\r1\\backups\\2 -> C:\\Windows\\win.ini\r\n"
        "remove C:\\Users\\u\\Desktop\\Acme.lnk\r\n"
        "C:\\ProgramData\\Pellmark\\Runs\\r1\\backups\\1 -> C:\\Program Files\\Acme\\app; 100%=.exe\r\n"
        "remove C:\\Program Files\\Acme\\\r\n";
    EXPECT_EQ(list, expected);
}

}  // namespace
}  // namespace pellmark::install
