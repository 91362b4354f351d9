// The in-memory reader used by the native tests and the fuzzer must read an
// INI file exactly as the system's profile functions do.
#include <gtest/gtest.h>

#include "engine/setup/memory_ini.h"
#include "engine/setup/setup_config.h"
#include "tests/win/support/scratch.h"
#include "win32/setup/profile_ini.h"

namespace pellmark::win32 {
namespace {

using test::ScratchDir;

// Collects the cases on which two INI readers could differ: keys before any section, quotes in and
// out of balance, a key repeated in other case, lone carriage returns, a header without its
// closing bracket, a section that appears twice, and a last line without a line end. The order of
// the lines is part of the test, so new cases should not split existing ones.
std::string EdgeCaseFile() {
    const std::string longValue(70000, 'L');  // more than 64 KiB
    return "; comment before any section\r\n"
           "Orphan=1\r\n"
           "[Setup Screen]\r\n"
           "  Text Line 1 =   My App  \r\n"
           "Quoted=\"  spaced  \"\r\n"
           "Single='x'\r\n"
           "Unbalanced=\"x\r\n"
           "OneQuote=\"\r\n"
           "EmptyQuotes=\"\"\r\n"
           "Inner=a \"b\" c\r\n"
           "Eq=a=b\r\n"
           "NoValue\r\n"
           "Blank=\r\n"
           "dup=first\r\n"
           "DUP=second\r\n"
           "Long=" + longValue + "\r\n"
           "Tabbed\t=\tvalue\t\r\n"
           "Mid\rCR=1\r\n"
           "\r\n"
           "[desktop]\r\n"
           "; a comment\r\n"
           "Calc,<InstallDir>\\calc.exe,X,,X,C:\\calc.exe,Tools,\r\n"
           "   Spaced  =  value  \r\n"
           "[Broken\r\n"
           "=NoName\r\n"
           "[INI\\Registry]\r\n"
           "Count=2\r\n"
           "INIREG 0=app.ini,S,N,V\r\n"
           "[Big]\r\n" +
           [] {
               // A line has 20 characters plus the digits of its number, so the section comes to
               // 210 + 1980 + 20700 + 48000 = 70890 bytes, more than 64 KiB as well.
               std::string lines;
               for (int i = 0; i < 3000; ++i) lines += "Entry number " + std::to_string(i) + ",X,,X\r\n";
               return lines;
           }() +
           "[Setup Screen]\r\n"
           "Second=2\r\n"
           "[Last]\r\n"
           "K=1\r[CrSection]\rX=2";
}

// Long lines are shown by their start and length only.
std::string Shown(const std::optional<std::string>& text) {
    // An absent value and an empty one must look different in a failure message: the empty one
    // shows as two quotes.
    if (!text) return "(absent)";
    return text->size() <= 60 ? "\"" + *text + "\"" : "\"" + text->substr(0, 60) + "...\" (" + std::to_string(text->size()) + ")";
}

void ExpectSameLines(const std::vector<std::string>& real, const std::vector<std::string>& memory,
                     const std::string& context) {
    EXPECT_EQ(real.size(), memory.size()) << context;
    // Stops at the shorter list, so a difference in length, already reported above, does not lead
    // to reading past an end.
    for (size_t i = 0; i < std::min(real.size(), memory.size()); ++i)
        EXPECT_TRUE(real[i] == memory[i]) << context << " line " << i << ": " << Shown(real[i]) << " vs " << Shown(memory[i]);
}

TEST(ProfileIni, AgreesWithTheInMemoryReader) {
    // "A" exists only in the second file, so each file is also asked for sections it does not
    // have.
    const char* const sections[] = {"Setup Screen", "SETUP SCREEN", "desktop", "Desktop", "INI\\Registry",
                                    "Big",          "Last",         "CrSection", "Missing", "Broken", "", "A"};
    // Some of these are not ordinary keys: "Orphan" stands before the first section, and "[Broken"
    // and "Entry number 7,X,,X" are whole lines without an equals sign.
    const char* const keys[] = {"Text Line 1", "TEXT LINE 1", "Quoted", "Single", "Unbalanced", "OneQuote",
                                "EmptyQuotes", "Inner", "Eq", "NoValue", "Blank", "dup", "Long", "Tabbed",
                                "Mid", "CR", "Second", "Spaced", "Orphan", "Count", "INIREG 0", "INIREG 1", "K",
                                "X", "Missing", "[Broken", "Entry number 7,X,,X"};
    // The second file starts with the UTF-8 byte order mark directly in front of its only section
    // header.
    const std::string files[] = {EdgeCaseFile(), "\xEF\xBB\xBF[A]\r\nK=v\r\n"};
    for (const auto& text : files) {
        ScratchDir dir;
        test::WriteFile(dir / "install.cfg", text);
        const ProfileIni real(dir / "install.cfg");
        const setup::MemoryIni memory(text);
        // Each of the 27 keys is looked up in each of the 12 sections, 324 lookups per file, so a
        // key found in the wrong section shows up too. The readers are compared only with each
        // other.
        for (const char* section : sections) {
            for (const char* key : keys)
                EXPECT_TRUE(real.Value(section, key) == memory.Value(section, key))
                    << "[" << section << "] " << key << ": " << Shown(real.Value(section, key)) << " vs "
                    << Shown(memory.Value(section, key));
            ExpectSameLines(real.SectionLines(section), memory.SectionLines(section),
                            std::string("[") + section + "]");
        }
    }
}

// The comparison above would not notice both readers cutting at the same length, so the sizes are
// checked here against the numbers the file was built with.
TEST(ProfileIni, ReadsLongValuesAndSectionsWhole) {
    ScratchDir dir;
    test::WriteFile(dir / "install.cfg", EdgeCaseFile());
    const ProfileIni real(dir / "install.cfg");
    EXPECT_EQ(real.Value("Setup Screen", "Long")->size(), 70000u);
    EXPECT_EQ(real.SectionLines("Big").size(), 3000u);
}

TEST(ProfileIni, AMissingFileReadsAsEmpty) {
    ScratchDir dir;
    const ProfileIni missing(dir / "none.cfg");
    EXPECT_EQ(missing.Value("Setup Screen", "Text Line 1"), std::nullopt);
    EXPECT_TRUE(missing.SectionLines("Desktop").empty());
    // With nothing to read, the configuration must consist of its defaults.
    const setup::SetupConfig config = setup::ReadSetupConfig(missing, false);
    EXPECT_EQ(config.settings.mainDirectory, "PLM");
    EXPECT_TRUE(config.desktop.empty());
}

TEST(ProfileIni, AValueEqualToTheAbsenceMarkerIsStillAValue) {
    ScratchDir dir;
    // The literal is split because a hex escape takes in all hex digits that follow: joined up,
    // the "ab" of "absent" would become part of the escape.
    test::WriteFile(dir / "a.ini", "[S]\r\nK=\x01" "absent-a\r\n");
    // The profile functions report a missing key only by returning the caller's default text, so a
    // stored value equal to such a text must still count as present.
    EXPECT_EQ(ProfileIni(dir / "a.ini").Value("S", "K"), "\x01" "absent-a");
}

}  // namespace
}  // namespace pellmark::win32
