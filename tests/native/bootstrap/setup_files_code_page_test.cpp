// The work folder's install.cfg and finstall.cfg after the expansion: in
// the process code page, whatever code page the medium's mark names; a line
// the process code page cannot hold fails the expansion like a damaged disk.
#include <gtest/gtest.h>

#include "engine/archive/archive_writer.h"
#include "engine/bootstrap/bootstrap.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;

// Stands in for the user interface so that a run needs no person: mount questions are answered
// with GiveUp at once, and message texts are kept in order for the test to compare as a whole
// list.
struct QuietBox : BootstrapUi {
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    MountReply ConfirmMount(const std::string&) override { return MountReply::GiveUp; }
    void SetProgress(int, int) override {}
    void ProcessMessages() override {}
};

// Each case builds a one-file medium in its own scratch folder, puts the two setup files on it as
// raw bytes, runs the expansion and compares the bytes that arrive in the work folder. The byte
// escapes matter: 0xE9 in 1252 has to come out as C3 A9 in a UTF-8 process.
TEST(BootstrapCodePage, TheSetupFilesAreRewrittenInTheProcessCodePage) {
    const struct Case {
        const char* what;
        // 0 means the medium carries no mark; its text is then read in the system's legacy code
        // page, 1252 in the first case.
        uint16_t mark;
        text::ProcessCodePages pages;
        // In the cp932 case the character 83 5C ends in the byte of a backslash. It must be
        // converted as a pair to E3 82 BD, while the 5C after it stays a path separator.
        std::string installCfg, fileList;          // on the medium
        std::string installAfter, fileListAfter;   // in the work folder; "" with refusal
        // Empty selects the success checks below; otherwise this is a fragment that r.Error must
        // contain. D0 9F is a Cyrillic letter with no place in 1252, and it stands on the second
        // line, after "[S]".
        std::string refusal;
    } cases[] = {
        {"an unmarked 1252 medium, UTF-8 process", 0, {65001, 1252}, "[S]\r\nText Line 1=Caf\xE9\r\n",
         "C:\\Caf\xE9\\a.txt\tInstallation Directory\r\n", "[S]\r\nText Line 1=Caf\xC3\xA9\r\n",
         "C:\\Caf\xC3\xA9\\a.txt\tInstallation Directory\r\n", ""},
        {"a UTF-8 medium, its byte order mark dropped", 65001, {65001, 1252}, "\xEF\xBB\xBF[S]\r\nA=\xD0\x9F\r\n",
         "a.txt\tX\r\n", "[S]\r\nA=\xD0\x9F\r\n", "a.txt\tX\r\n", ""},
        {"a cp932 medium", 932, {65001, 1252}, "[S]\r\nA=\x83\x5C\r\n", "C:\\\x83\x5C\\a.txt\tX\r\n",
         "[S]\r\nA=\xE3\x82\xBD\r\n", "C:\\\xE3\x82\xBD\\a.txt\tX\r\n", ""},
        {"a UTF-8 medium on an older Windows in 1252", 65001, {1252, 1252}, "[S]\r\nA=Caf\xC3\xA9\r\n", "a.txt\tX\r\n",
         "[S]\r\nA=Caf\xE9\r\n", "a.txt\tX\r\n", ""},
        {"a line an older Windows in 1252 cannot hold", 65001, {1252, 1252}, "[S]\r\nA=\xD0\x9F\r\n", "a.txt\tX\r\n",
         "", "", "Line 2 of install.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string media = dir.Sub("media");
        WriteFile(dir / "a.txt", TextBytes("payload"));
        BuildArchive({{dir.At("a.txt"), "a.txt"}}, dir.At("a.arc"), coNone, 0);
        SegmentSetWriter writer(media);
        SetArchiveInput input;
        input.Template = "C:\\App\\*.*";
        input.Names = {"a.txt"};
        input.ArchivePath = dir.At("a.arc");
        input.CodePage = c.mark;
        writer.Write({input});
        WriteText(media + "/install.cfg", c.installCfg);
        WriteText(media + "/finstall.cfg", c.fileList);
        WriteFile(dir / "setup.exe", TextBytes("MZ"));

        BootstrapRequest request;
        request.SourceDir = media + "/";
        request.WorkDir = dir.Sub("work") + "/";
        request.ProgramPath = dir.At("setup.exe");
        request.CodePages = c.pages;
        bool configured = false;
        // Records whether the run got as far as the step after the expansion, which a refused
        // conversion must not reach.
        request.AfterExpansion = [&](const BootstrapResult&) { configured = true; };
        QuietBox box;
        const BootstrapResult r = RunBootstrapExpansion(request, box);
        if (c.refusal.empty()) {
            EXPECT_FALSE(r.ExpandFailed) << r.Error;
            EXPECT_TRUE(configured);
            EXPECT_EQ(ReadText(dir / "work/install.cfg"), c.installAfter);
            EXPECT_EQ(ReadText(dir / "work/finstall.cfg"), c.fileListAfter);
            EXPECT_EQ(r.TextCodePage, c.mark == 0 ? c.pages.systemLegacy : c.mark);
        } else {
            EXPECT_TRUE(r.ExpandFailed);
            EXPECT_FALSE(configured);
            EXPECT_NE(r.Error.find(c.refusal), std::string::npos) << r.Error;
            // Comparing the whole list checks the number of messages too: the user sees one
            // general text, while the line at fault is named only in r.Error.
            EXPECT_EQ(box.messages, std::vector<std::string>{kExpandFailedMessage});
        }
    }
}

}  // namespace
}  // namespace pellmark::test
