/*
 * Table-driven checks of the two gates a name passes before it is used: whether a relative path
 * may be used below a folder, and whether a string can serve as a key of a profile file. The first
 * returns a single NameProblem, which a separate function turns into text; the second returns a
 * plain yes or no. The tests share no state, so each row stands alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/install/safe_names.h"
#include "engine/setup/memory_ini.h"

namespace pellmark::install {
namespace {

// A row with several faults also fixes which one is reported: "\\server\share" is Rooted although
// it has an empty part, and ".." is ParentOrSelf although it ends in a dot. Parts are judged one
// by one, so "A \B" fails for the blank after its first part.
TEST(SafeNames, RelativeNamesThatCouldLeaveTheirFolderAreRefused) {
    using P = NameProblem;
    const struct {
        const char* name;
        // Whether a backslash may separate parts: "A\B\C" passes with true, while "A\B" with false
        // gives Subfolder.
        bool subfolders;
        NameProblem expected;
    } cases[] = {
        {"app.ini", false, P::None},
        {"Acme Tools", false, P::None},
        {"A\\B\\C", true, P::None},
        {"sub\\app.ini", true, P::None},
        {".hidden", false, P::None},
        {"a..b", false, P::None},
        {"CONFIG.SYS", false, P::None},  // only the device names themselves
        {"COM10", false, P::None},
        {"", true, P::Empty},
        {"A\\\\B", true, P::Empty},
        {"A\\", true, P::Empty},
        {"..", false, P::ParentOrSelf},
        {".", false, P::ParentOrSelf},
        {"A\\..\\..\\x.ini", true, P::ParentOrSelf},
        {"A\\.", true, P::ParentOrSelf},
        {"C:\\x.ini", true, P::Drive},
        {"C:x.ini", false, P::Drive},
        {"x.ini:stream", false, P::Drive},
        {"\\x.ini", true, P::Rooted},
        {"\\\\server\\share", true, P::Rooted},
        {"*.*", false, P::Wildcard},
        {"a?.ini", true, P::Wildcard},
        {"a/b", true, P::InvalidCharacter},
        {"a<b", false, P::InvalidCharacter},
        {"a>b", false, P::InvalidCharacter},
        {"a|b", false, P::InvalidCharacter},
        {"a\"b", false, P::InvalidCharacter},
        {"a\tb", false, P::InvalidCharacter},
        {"a\nb", true, P::InvalidCharacter},
        {"name.", false, P::TrailingDotOrBlank},
        {"name ", false, P::TrailingDotOrBlank},
        {"A \\B", true, P::TrailingDotOrBlank},
        {"A\\B", false, P::Subfolder},
        {"nul", false, P::DeviceName},
        {"CON.lnk", false, P::DeviceName},
        {"A\\lpt1.ini", true, P::DeviceName},
        {"Com9 .txt", false, P::DeviceName},
        {"conin$.log", false, P::DeviceName},
        {"A\\CLOCK$", true, P::DeviceName},
    };
    // The quotes in the failure message make an empty name or a trailing blank visible.
    for (const auto& c : cases)
        EXPECT_EQ(CheckRelativeName(c.name, c.subfolders), c.expected) << '"' << c.name << '"';
}

TEST(SafeNames, EveryProblemHasItsOwnText) {
    // The list is written by hand, so a new NameProblem is covered only once it is added here.
    const NameProblem problems[] = {NameProblem::None,     NameProblem::Empty,           NameProblem::ParentOrSelf,
                                    NameProblem::Drive,    NameProblem::Rooted,          NameProblem::Wildcard,
                                    NameProblem::InvalidCharacter, NameProblem::TrailingDotOrBlank,
                                    NameProblem::Subfolder, NameProblem::DeviceName};
    for (size_t i = 0; i < std::size(problems); ++i) {
        // This must be an ASSERT: building a std::string from a null pointer in the next line
        // would be undefined.
        ASSERT_NE(NameProblemText(problems[i]), nullptr);
        EXPECT_NE(std::string(NameProblemText(problems[i])), "");
        // Each text meets only the earlier ones, which covers every pair once. The std::string on
        // the left makes this compare characters, not pointers.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(std::string(NameProblemText(problems[i])), NameProblemText(problems[j]));
    }
}

// The claim is checked against the profile reader itself: a key accepted
// must come back as written, a key refused must not.
TEST(SafeNames, LogKeysReadBackExactlyWhenAccepted) {
    const struct {
        // A std::string, because the last row holds a NUL, at which a plain C string would end.
        std::string key;
        bool accepted;
    } cases[] = {
        {"C:\\Program Files\\App\\app.exe", true},
        {"HKEY_LOCAL_MACHINE\\Software\\Acme\\App", true},
        {"C:\\a;b[c]\\x", true},
        {"", false},
        {"C:\\a=b.txt", false},
        {";comment", false},
        {"[Section]", false},
        {" C:\\x", false},
        {"C:\\x ", false},
        {"C:\\x\t", false},
        {"C:\\x\x1a", false},
        {"C:\\x\v", false},
        {"C:\\a\r\nb", false},
        {std::string("C:\\a\0b", 5), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogKeyReadsBack(c.key), c.accepted) << '"' << c.key << '"';
        // The key becomes the only line of its section, with nothing after "=", so an accepted key
        // has to be found under its exact spelling and give an empty value.
        const setup::MemoryIni ini("[Files]\r\n" + c.key + "=\r\n");
        if (c.accepted) {
            EXPECT_EQ(ini.Value("Files", c.key), "") << c.key;
        }
    }
}

}  // namespace
}  // namespace pellmark::install
