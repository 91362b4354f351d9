// Segment file names, the writing rules of the properties, the defaults, the
// record layouts and the progress percentage.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/segment/seg_names.h"
#include "engine/segment/seg_records.h"
#include "engine/segment/segment.h"

namespace pellmark {
namespace {

// An empty extension puts the number in its place, padded with zeros to at least three digits: 7
// gives "disk.007" and 1000 grows to "disk.1000". With an extension set the number drops out, so
// segments 1 and 65535 share one file name.
TEST(SegmentNaming, FileNames) {
    struct Case {
        const char* base;
        const char* ext;
        uint32_t n;
        const char* name;
    } cases[] = {
        {"disk", "", 1, "disk.001"},   {"disk", "", 7, "disk.007"},     {"disk", "", 42, "disk.042"},
        {"disk", "", 999, "disk.999"}, {"disk", "", 1000, "disk.1000"}, {"disk", "", 1234, "disk.1234"},
        {"disk", "bin", 1, "disk.bin"}, {"disk", "bin", 65535, "disk.bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(SegmentFileName(c.base, c.ext, c.n), c.name) << c.n;
}

TEST(SegmentNaming, PathDropsOneTrailingSeparator) {
    EXPECT_EQ(SegmentFilePath("a:\\", "disk.002"), "a:\\disk.002");
    EXPECT_EQ(SegmentFilePath("a:", "disk.002"), "a:\\disk.002");
    EXPECT_EQ(SegmentFilePath("c:\\set\\", "disk.001"), "c:\\set\\disk.001");
    // A trailing forward slash is dropped like a backslash, but the joint is a backslash and the
    // slashes further left stay as they are.
    EXPECT_EQ(SegmentFilePath("/tmp/set/", "disk.001"), "/tmp/set\\disk.001");
}

// A new object has mounted nothing, which is why the number is 0 and the mode idle. The temp
// folder is derived from the current folder at run time, so the test compares it with the
// normalised current folder and not with a fixed path.
TEST(SegmentProperties, DefaultsAfterConstruction) {
    TSegExpander e;
    EXPECT_EQ(e.SegBaseName(), "SegData");
    EXPECT_EQ(e.SegDir(), "a:\\");
    EXPECT_EQ(e.SegExt(), "");
    EXPECT_TRUE(e.SegPopUp());
    EXPECT_EQ(e.SegSize(), 1440000);
    EXPECT_EQ(e.SegTmpDir(), NormaliseSegTmpDir(CurrentFolder()));
    EXPECT_EQ(e.SegNumber(), 0);
    EXPECT_EQ(e.SegMode(), smIdle);
    EXPECT_FALSE(e.Aborted());
    EXPECT_EQ(e.SegBuildMode(), bmRecursive);
    EXPECT_EQ(e.SegCompType(), coLZH);
    EXPECT_FALSE(e.SegMultiArc());
    EXPECT_TRUE(e.SegSource().empty());
    EXPECT_EQ(e.SegArcList().Count(), 0);
}

TEST(SegmentProperties, WritingRules) {
    TSegArchiver a;
    // 16384 is a floor and not a step: 1000 and 16383 are raised to it, while 16385 is kept and
    // not rounded to a multiple.
    a.SetSegSize(1000);
    EXPECT_EQ(a.SegSize(), 16384);
    a.SetSegSize(16383);
    EXPECT_EQ(a.SegSize(), 16384);
    a.SetSegSize(16385);
    EXPECT_EQ(a.SegSize(), 16385);

    a.SetSegExt("data");
    EXPECT_EQ(a.SegExt(), "dat");
    a.SetSegExt("bi");
    EXPECT_EQ(a.SegExt(), "bi");

    // Folder and drive are cut off and the rest is put in lower case. An empty name brings back
    // the default, which keeps its capitals.
    a.SetSegBaseName("C:\\Files\\Disk");
    EXPECT_EQ(a.SegBaseName(), "disk");
    a.SetSegBaseName("B:Setup");
    EXPECT_EQ(a.SegBaseName(), "setup");
    a.SetSegBaseName("");
    EXPECT_EQ(a.SegBaseName(), "SegData");

    // An empty segment folder goes back to "a:\", unlike an empty temp folder further down, which
    // becomes the current folder. Parent steps are resolved when the value is set, and a relative
    // folder is tied to the folder current at that moment.
    a.SetSegDir("");
    EXPECT_EQ(a.SegDir(), "a:\\");
    a.SetSegDir("/tmp/x/../y");
    EXPECT_EQ(a.SegDir(), "/tmp/y");
    a.SetSegDir("rel");
    EXPECT_EQ(a.SegDir(), NormaliseSegDir(CurrentFolder() + "/rel"));

    a.SetSegTmpDir("/tmp/work/");
    EXPECT_EQ(a.SegTmpDir(), "/tmp/work");
    a.SetSegTmpDir("/tmp/work\\");
    EXPECT_EQ(a.SegTmpDir(), "/tmp/work");
    a.SetSegTmpDir("");
    EXPECT_EQ(a.SegTmpDir(), NormaliseSegTmpDir(CurrentFolder()));
}

TEST(SegmentProperties, AnsiLowerCase) {
    EXPECT_EQ(AnsiLowerCase("ABC xyz 09"), "abc xyz 09");
    // Adding 0x20 takes 0xC4 to 0xE4, but the same step on 0xD7 would give 0xF7, which is a
    // different sign and not a small letter. That byte has to be left out of the range.
    EXPECT_EQ(AnsiLowerCase("\xC4\xD6\xDC\xD7\xDF"), "\xE4\xF6\xFC\xD7\xDF");  // umlauts; x and sharp s stay
}

// The questions a name list and a member listing ask of each other: equal
// but for the ANSI case, and nothing else.
TEST(SegmentNaming, CaseBlindNamesHoldWhatDiffersOnlyInCase) {
    // The literal "\x8A" "a.txt" is split because a hex escape takes in every hex digit after it,
    // and the letter a is one. The list also holds a duplicate and an empty name, neither of which
    // may upset the lookup.
    const CaseBlindNames held({"readme.txt", "SUB\\B.TXT", "\xC9t\xE9.txt", "\xD7.txt", "\x8A" "a.txt",
                               "\x9F.txt", "readme.txt", ""});
    const struct Case {
        const char* asked;
        bool held;
    } cases[] = {
        {"readme.txt", true},
        {"README.TXT", true},
        {"ReadMe.Txt", true},
        {"sub\\b.txt", true},
        {"\xE9T\xC9.TXT", true},     // accented capitals and small letters of the code page
        {"\x9A" "A.TXT", true},      // S with caron
        {"\xFF.txt", true},          // y with diaeresis
        {"\xF7.txt", false},         // division sign is no small multiplication sign
        {"", true},                  // held once added
        {"readme.txt ", false},      // blanks count
        {"readme", false},
        {"sub/b.txt", false},        // separators are not folded
        {"sub\\c.txt", false},
        {"\xC9t\xE9.txt\\", false},
    };
    for (const auto& c : cases) EXPECT_EQ(held.Contains(c.asked), c.held) << c.asked;
    // An empty name is held just when it was added, so a list without entries must deny even that
    // one.
    EXPECT_FALSE(CaseBlindNames().Contains(""));
    EXPECT_FALSE(CaseBlindNames().Contains("readme.txt"));
}

TEST(SegmentProperties, ExpanderSourceIsCopied) {
    TSegExpander e;
    std::vector<std::string> v{"C:\\a\\*.*", "C:\\b\\"};
    e.SetSegSource(v);
    // Clearing the caller's vector would empty the property too if the expander kept a reference
    // to it.
    v.clear();
    EXPECT_EQ(e.SegSource().size(), 2u);
}

TEST(SegmentPaths, TemplateFolderAndSafety) {
    // The folder is everything up to and including the last backslash; a template without one has
    // no folder part.
    EXPECT_EQ(TemplateFolder("C:\\Payload\\*.*"), "C:\\Payload\\");
    EXPECT_EQ(TemplateFolder("C:\\"), "C:\\");
    EXPECT_EQ(TemplateFolder("name"), "");

    for (const char* ok : {"C:\\Payload\\*.*", "C:\\", "\\data\\", "rel\\x", "", "C:\\a..b\\"}) {
        EXPECT_TRUE(IsSafeTemplate(ok)) << ok;
    }
    // These cover parent steps, a colon outside the drive position, a drive without a backslash
    // behind it, an empty part between two backslashes, and a part made of dots and a blank.
    for (const char* bad : {"C:\\..\\x\\", "C:\\a\\..\\..\\", "..\\x", "C:\\a\\b:c\\", "C:a\\", "C:\\\\x",
                            "C:\\... \\x"}) {
        EXPECT_FALSE(IsSafeTemplate(bad)) << bad;
    }
    for (const char* ok : {"a.txt", "sub\\a.txt", "", "a..b"}) EXPECT_TRUE(IsContainedName(ok)) << ok;
    // Member names are held to stricter rules than templates: a leading separator is refused here
    // though "\data\" passes as a template, and so is a drive. Parent steps count with either kind
    // of slash.
    for (const char* bad : {"..\\a", "sub\\..\\..\\a", "\\etc\\passwd", "/etc/passwd", "C:\\x", "a:b", "sub/../../x"}) {
        EXPECT_FALSE(IsContainedName(bad)) << bad;
    }
}

TEST(SegmentRecords, LayoutsAreExact) {
    // Numbers are stored low byte first, so 0x0102 must come out as 02 01 behind the identifier
    // and two zero bytes.
    const auto seg = EncodeSegmentHeader(0x0102);
    EXPECT_EQ(std::vector<uint8_t>(seg.begin(), seg.end()),
              (std::vector<uint8_t>{'S', 'S', 'e', 'g', 0, 0, 0x02, 0x01}));

    const auto set = EncodeSetHeader(3);
    std::vector<uint8_t> expectSet(21, 0);
    std::memcpy(expectSet.data(), "SHdr", 4);
    expectSet[6] = 3;
    EXPECT_EQ(std::vector<uint8_t>(set.begin(), set.end()), expectSet);

    // Each field gets bytes that differ from one another, so a swapped order shows. Code page
    // 65001 is 0xFDE9 and is expected as E9 FD right behind the identifier; the size of -2 checks
    // that the sign survives the round trip.
    ScanHeader scan;
    scan.TemplateLength = 0x0203;
    scan.ScanInfo = 0x7F;
    scan.CodePage = 65001;
    scan.RecordWidth = 0x01020304;
    scan.NameListSize = -2;
    const auto scanBytes = EncodeScanHeader(scan);
    EXPECT_EQ(std::vector<uint8_t>(scanBytes.begin(), scanBytes.end()),
              (std::vector<uint8_t>{'S', 'c', 'a', 'n', 0xE9, 0xFD, 0x03, 0x02, 0x7F, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
    const ScanHeader back = DecodeScanHeader(scanBytes.data());
    EXPECT_EQ(back.ID, kScanId);
    EXPECT_EQ(back.TemplateLength, 0x0203);
    EXPECT_EQ(back.ScanInfo, 0x7F);
    EXPECT_EQ(back.CodePage, 65001);
    EXPECT_EQ(back.RecordWidth, 0x01020304);
    EXPECT_EQ(back.NameListSize, -2);

    // The largest values of both fields are used, so a narrower or signed reading of the sequence
    // would show up when decoded.
    const auto arc = EncodeArcHeader(0xFFFF, 0x7FFFFFFF);
    EXPECT_EQ(std::vector<uint8_t>(arc.begin(), arc.end()),
              (std::vector<uint8_t>{'S', 'A', 'r', 'c', 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}));
    const TSegArcHeader arcBack = DecodeArcHeader(arc.data());
    EXPECT_EQ(arcBack.Sequence, 0xFFFF);
    EXPECT_EQ(arcBack.ArcSize, 0x7FFFFFFF);

    // Bytes the reader does not examine are ignored.
    uint8_t noisy[8] = {'S', 'S', 'e', 'g', 0xAA, 0xBB, 5, 0};
    EXPECT_EQ(DecodeSegmentHeader(noisy).Number, 5);
}

TEST(SegmentProgress, Percentages) {
    // 300000 / 100 is 3000, and 8192 / 3000 rounds down to 2.
    EXPECT_EQ(SegPercentage(8192, 300000), 2);
    EXPECT_EQ(SegPercentage(300000, 300000), 100);
    EXPECT_EQ(SegPercentage(8192, 30000000), 0);
    EXPECT_EQ(SegPercentage(30000000, 30000000), 100);
    EXPECT_EQ(SegPercentage(8192, 100000), 8);
    // A total below 100 cannot be divided by 100 first, since that gives 0 as the divisor; 1 of 3
    // still has to yield 33. A total of 0 must yield 0 without dividing by it.
    EXPECT_EQ(SegPercentage(1, 3), 33);
    EXPECT_EQ(SegPercentage(0, 0), 0);
    // Multiplying this amount by 100 would overflow 32 bits.
    EXPECT_EQ(SegPercentage(2147483647, 2147483647), 100);
}

}  // namespace
}  // namespace pellmark
