// pellmark-pack's code pages: UTF-8 media by default, legacy media with
// --code-page N, the mark in the scan header, and the names and texts either
// cannot carry refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/core/code_pages.h"
#include "engine/segment/segment.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"
#include "tools/arc/set_commands.h"
#include "tools/pack/pack.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;

constexpr const char* kBom = "\xEF\xBB\xBF";

std::string InCodePage(const std::string& utf8, int codePage) {
    return text::ConvertText(text::PlatformCodePages(), utf8, text::kUtf8CodePage, codePage).value();
}

// What a reader finds in the medium's scan record: the mark and the names.
struct ScannedArchive {
    uint16_t codePage = 0;
    std::string templ;
    std::vector<std::string> names;
};

class PackCodePages : public ::testing::Test {
public:
    ScratchDir scratch;
    std::string payload = scratch.Sub("payload");
    std::string out = scratch.At("medium");
    std::string cfg = scratch.At("install.cfg");
    std::string map = scratch.At("files.map");

    // Payload files by UTF-8 name, all listed by one folder line of the map.
    void MakePayload(const std::vector<std::string>& names) {
        for (const auto& n : names) WriteText(payload + "/" + n, "content of " + n + "\r\n");
        WriteText(map, "Installation Directory\t/\n");
    }

    int Pack(std::vector<std::string> extra, std::string* errText = nullptr) {
        extra.insert(extra.end(), {"--no-setup-exe", "--one-segment", payload, cfg, map, out});
        std::ostringstream o, e;
        const int rc = RunPack(extra, o, e, false);
        if (errText) *errText = e.str();
        return rc;
    }

    // Reads the scan record with the engine's reader; expands the payload
    // into work when given, else takes the archive out of the list.
    ScannedArchive Scan(const std::string& work = {}) {
        ScannedArchive found;
        ScratchDir tmp;
        TSegExpander reader;
        Prepare(reader, out, tmp.Sub("tmp"), work.empty() ? tmp.Sub("work") : work);
        reader.SetOnSegBeforeExpand([&](TSegArcList& list) {
            EXPECT_EQ(list.Count(), 1);
            found.codePage = list[0].CodePage;
            found.templ = list[0].Template;
            found.names = list[0].Files;
            if (work.empty()) list.ClearArcs();
        });
        reader.SegExpand();
        return found;
    }
};

TEST_F(PackCodePages, Utf8MediumByDefaultMarkedAndReadBack) {
    const std::vector<std::string> names = {"café.txt", "Łódź/plan.txt", "Ελληνικά.txt", "Кириллица.txt",
                                            "日本語/説明.txt", "\xF0\x9F\x98\x80.txt"};
    MakePayload(names);
    WriteText(cfg, std::string(kBom) + "[Setup Screen]\r\nText Line 1=Café Łódź 日本\r\n");
    std::string err;
    ASSERT_EQ(Pack({}, &err), 0) << err;

    EXPECT_EQ(ReadText(out + "/install.cfg"), "[Setup Screen]\r\nText Line 1=Café Łódź 日本\r\n") << "without the BOM";
    // Folder lines in the order of the names' UTF-8 bytes, folder by folder.
    EXPECT_EQ(ReadText(out + "/finstall.cfg"),
              "Installation Directory\tC:\\café.txt\r\n"
              "Installation Directory\tŁódź\tC:\\Łódź\\plan.txt\r\n"
              "Installation Directory\tC:\\Ελληνικά.txt\r\n"
              "Installation Directory\tC:\\Кириллица.txt\r\n"
              "Installation Directory\t日本語\tC:\\日本語\\説明.txt\r\n"
              "Installation Directory\tC:\\\xF0\x9F\x98\x80.txt\r\n");
    ScratchDir work;
    const ScannedArchive scanned = Scan(work.Sub("work"));
    EXPECT_EQ(scanned.codePage, text::kUtf8CodePage);
    EXPECT_EQ(scanned.templ, "C:\\*.*");
    EXPECT_EQ(scanned.names, (std::vector<std::string>{"café.txt", "Łódź\\plan.txt", "Ελληνικά.txt", "Кириллица.txt",
                                                       "日本語\\説明.txt", "\xF0\x9F\x98\x80.txt"}));
    for (const auto& n : names) EXPECT_EQ(ReadText(work.At("work/" + n)), "content of " + n + "\r\n") << n;
    // The checked-set reader of setup and pellmark-arc takes the mark too.
    std::ostringstream o, e;
    EXPECT_EQ(RunSetCommand('t', out, {}, o, e), 0) << e.str();
}

// A legacy medium: names, finstall.cfg lines and install.cfg in code page N,
// the mark N. Names are split into finstall.cfg fields as UTF-8: in code page
// 932 "表" (95 5C) and "ソ" (83 5C) end in the byte of "\", and "ソcon.txt"
// would read as a folder and the device name con.txt byte by byte.
TEST_F(PackCodePages, LegacyMediumConvertsNamesAndTexts) {
    struct Case {
        int codePage;
        std::vector<std::string> names;  // UTF-8, in the order of their UTF-8 bytes
        std::string cfgLine;             // UTF-8
    } cases[] = {
        {1252, {"café.txt", "Æble/øl.txt"}, "Text Line 1=Café"},
        {1250, {"Łódź/plan.txt"}, "Text Line 1=Łódź"},
        {1251, {"Кириллица.txt"}, "Text Line 1=Программа"},
        {932, {"ソcon.txt", "表/ソ.txt"}, "Text Line 1=表示ソフト"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        std::filesystem::remove_all(payload);
        std::filesystem::remove_all(out);
        MakePayload(c.names);
        std::string expectedList;
        std::vector<std::string> expectedNames;
        for (const auto& n : c.names) {
            std::string stored = n;
            std::replace(stored.begin(), stored.end(), '/', '\\');
            const size_t slash = n.find('/');
            const std::string field = slash == std::string::npos ? "" : n.substr(0, slash) + "\t";
            expectedList += InCodePage("Installation Directory\t" + field + "C:\\" + stored, c.codePage) + "\r\n";
            expectedNames.push_back(InCodePage(stored, c.codePage));
        }
        const std::string cfgText = "[Setup Screen]\r\n" + c.cfgLine + "\r\n";
        const std::string cfgInCodePage = InCodePage(cfgText, c.codePage);
        // install.cfg in UTF-8 with a BOM, in UTF-8 without one, or already
        // written in the code page: the medium's copy is in the code page.
        for (const std::string& given : {std::string(kBom) + cfgText, cfgText, cfgInCodePage}) {
            std::filesystem::remove_all(out);
            WriteText(cfg, given);
            std::string err;
            ASSERT_EQ(Pack({"--code-page", std::to_string(c.codePage)}, &err), 0) << err;
            EXPECT_EQ(ReadText(out + "/install.cfg"), cfgInCodePage);
        }
        EXPECT_EQ(ReadText(out + "/finstall.cfg"), expectedList);
        const ScannedArchive scanned = Scan();
        EXPECT_EQ(scanned.codePage, c.codePage);
        EXPECT_EQ(scanned.names, expectedNames);
    }
}

// What a medium cannot carry is refused with one line naming it, before
// anything is written.
TEST_F(PackCodePages, RefusalsNameTheTextAndWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string file;      // payload file, by its (maybe not UTF-8) name
        std::string cfgText;
        std::string mapText;   // empty: the one folder line
        std::string message;   // the start of the error line
    } cases[] = {
        {"a payload name that is not UTF-8", {}, "caf\xE9.txt", "[Setup Screen]\r\n", "",
         "pellmark-pack: file map line 1: the payload name " + payload + "/caf\xE9.txt is not UTF-8 text"},
        {"a Cyrillic name in code page 1252", {"--code-page", "1252"}, "Кириллица.txt", "[Setup Screen]\r\n", "",
         "pellmark-pack: payload path Кириллица.txt holds \"К\", which code page 1252 cannot hold"},
        {"an emoji in code page 932", {"--code-page", "932"}, "a\xF0\x9F\x98\x80.txt", "[Setup Screen]\r\n", "",
         "pellmark-pack: payload path a\xF0\x9F\x98\x80.txt holds \"\xF0\x9F\x98\x80\", which code page 932 cannot hold"},
        {"install.cfg not UTF-8 without --code-page", {}, "a.txt", "[Setup Screen]\r\nText Line 1=Caf\xE9\r\n", "",
         "pellmark-pack: install.cfg " + cfg + " line 2 is not UTF-8 text; give --code-page N"},
        {"install.cfg with a BOM but not UTF-8", {"--code-page", "1252"}, "a.txt",
         std::string(kBom) + "[Setup Screen]\r\nText Line 1=Caf\xE9\r\n", "",
         "pellmark-pack: install.cfg " + cfg + " line 2 is not UTF-8 text"},
        {"install.cfg holding what code page 1252 cannot", {"--code-page", "1252"}, "a.txt",
         "[Setup Screen]\r\n\r\nText Line 1=Программа\r\n", "",
         "pellmark-pack: install.cfg " + cfg + " line 3 holds \"П\", which code page 1252 cannot hold"},
        {"install.cfg not valid in code page 932", {"--code-page", "932"}, "a.txt",
         "[Setup Screen]\r\nText Line 1=\x81\r\n", "",
         "pellmark-pack: install.cfg " + cfg + " line 2 is not text of code page 932"},
        {"a file map that is not UTF-8", {}, "a.txt", "[Setup Screen]\r\n", "# x\nRoot\tcaf\xE9.txt\n",
         "pellmark-pack: file map line 2: not UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(payload);
        std::filesystem::remove_all(out);
        MakePayload({c.file});
        if (!c.mapText.empty()) WriteText(map, c.mapText);
        WriteText(cfg, c.cfgText);
        std::string err;
        EXPECT_EQ(Pack(c.options, &err), 1);
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Two payload files whose names differ only in case, in any script, are one
// file in a Windows folder: refused rather than one of them dropped.
TEST_F(PackCodePages, NamesThatDifferOnlyInCaseAreRefused) {
    WriteText(cfg, "[Setup Screen]\r\n");
    for (const std::vector<std::string>& names : std::vector<std::vector<std::string>>{
             {"A.txt", "a.txt"}, {"Über.txt", "über.txt"}, {"ΩMEGA.txt", "ωmega.txt"}, {"Я/x.txt", "я/x.txt"}}) {
        SCOPED_TRACE(names[0]);
        std::filesystem::remove_all(payload);
        std::filesystem::remove_all(out);
        MakePayload(names);
        std::string err;
        EXPECT_EQ(Pack({}, &err), 1);
        EXPECT_NE(err.find("differ only in case"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // One file named by two lines of the map is still one member.
    std::filesystem::remove_all(payload);
    MakePayload({"Über.txt"});
    WriteText(map, "Installation Directory\t/\nInstallation Directory\tÜber.txt\n");
    EXPECT_EQ(Pack({}), 0);
}

TEST_F(PackCodePages, FileMapMayStartWithABom) {
    MakePayload({"café.txt"});
    WriteText(map, std::string(kBom) + "Root\tcafé.txt\n");
    WriteText(cfg, "[Setup Screen]\r\n");
    std::string err;
    ASSERT_EQ(Pack({}, &err), 0) << err;
    EXPECT_EQ(ReadText(out + "/finstall.cfg"), "Root\tC:\\café.txt\r\n");
}

TEST_F(PackCodePages, OnlyTheCodePagesOfLegacyMediaAreAccepted) {
    for (const char* page : {"65001", "437", "1249", "1259", "0", "-1252", "1252x", ""}) {
        SCOPED_TRACE(page);
        std::ostringstream o, e;
        EXPECT_EQ(RunPack({"--code-page", page, "a", "b", "c", "d"}, o, e, false), 2);
        EXPECT_NE(e.str().find("pellmark-pack: --code-page needs a Windows code page"), std::string::npos) << e.str();
    }
    for (const int page : text::LegacyMediumCodePages()) {
        SCOPED_TRACE(page);
        MakePayload({"a.txt"});
        WriteText(cfg, "[Setup Screen]\r\n");
        std::filesystem::remove_all(out);
        std::string err;
        ASSERT_EQ(Pack({"--code-page", std::to_string(page)}, &err), 0) << err;
        EXPECT_EQ(Scan().codePage, page);
    }
}

}  // namespace
}  // namespace pellmark
