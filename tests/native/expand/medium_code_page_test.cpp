// The medium's names in its code page: a set's mark (or the system's code
// page for an unmarked one) says what its template paths, name lists and
// member names are in; they are converted into the process code page
// before any check or path is made of them, and a name the process cannot
// hold fails the run with nothing written.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/expand/expansion.h"
#include "engine/segment/medium_text.h"
#include "tests/native/support/archive_fixture.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;

constexpr text::ProcessCodePages kUtf8Process{text::kUtf8CodePage, 1252};
constexpr text::ProcessCodePages kWestern1252{1252, 1252};  // an older Windows

// One archive of a set: its template, its list names (the members' own
// names unless given) and its members, all as bytes of the mark's code page.
struct ArcLayout {
    ArcLayout(std::string templ, std::vector<std::string> members, std::vector<std::string> names = {})
        : templ(std::move(templ)), members(std::move(members)), names(std::move(names)) {}
    std::string templ;
    std::vector<std::string> members;
    std::vector<std::string> names;
};

ExpansionResult ExpandSet(const ScratchDir& dir, uint16_t mark, const std::vector<ArcLayout>& arcs,
                          text::ProcessCodePages pages, ExpansionAction action = ExpansionAction::Extract) {
    RawStream s;
    s.SetHeader(static_cast<uint16_t>(arcs.size()));
    for (const ArcLayout& a : arcs) s.ScanNames(a.templ, a.names.empty() ? a.members : a.names, 0, mark);
    for (size_t i = 0; i < arcs.size(); ++i) {
        // Laid out by hand: the archive writer refuses the hostile names.
        RawArchive archive;
        for (const auto& name : arcs[i].members) {
            RawMember member;
            member.name = name;
            member.data = TextBytes("data of " + name);
            archive.members.push_back(member);
        }
        s.Archive(static_cast<uint16_t>(i), archive.Build());
    }
    WriteSegments(dir.Sub("media"), s.Data, {});
    ExpansionRequest request;
    request.Action = action;
    request.Source = ExpansionSource::SegmentSet;
    request.SetFolder = dir.At("media");
    request.TargetRoot = dir.Sub("out");
    request.CodePages = pages;
    ExpansionObserver observer;
    return RunExpansion(request, observer);
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Names that the process code page can hold land as they were written,
// whichever code page the medium is in; a cp932 "ソ", whose second byte is
// the byte of "\", stays one file.
TEST(MediumCodePage, NamesLandAsWrittenWhateverTheMediumsCodePage) {
    const struct Case {
        const char* what;
        uint16_t mark;
        text::ProcessCodePages pages;
        ArcLayout arc;
        std::vector<std::string> landed;  // below the target
        int textCodePage;
    } cases[] = {
        {"UTF-8 medium, UTF-8 process", 65001, kUtf8Process,
         {"C:\\Caf\xC3\xA9\\*.*", {"caf\xC3\xA9.txt", "sub\\\xD0\x9F.txt"}},
         {"Caf\xC3\xA9/caf\xC3\xA9.txt", "Caf\xC3\xA9/sub/\xD0\x9F.txt"}, 65001},
        {"unmarked medium in the system's 1252, UTF-8 process", 0, kUtf8Process,
         {"C:\\Caf\xE9\\*.*", {"caf\xE9.txt"}}, {"Caf\xC3\xA9/caf\xC3\xA9.txt"}, 1252},
        {"unmarked medium in the system's 1251, UTF-8 process", 0, {65001, 1251},
         {"C:\\App\\*.*", {"\xCF.txt"}}, {"App/\xD0\x9F.txt"}, 1251},
        {"cp932 medium: the trail byte 0x5C is no separator", 932, kUtf8Process,
         {"C:\\\x83\x5C\\*.*", {"\x83\x5C.txt", "\x83\x5C..\x5Cx.txt"}},
         {"\xE3\x82\xBD/\xE3\x82\xBD.txt", "\xE3\x82\xBD/\xE3\x82\xBD../x.txt"}, 932},
        {"UTF-8 medium on an older Windows in 1252", 65001, kWestern1252,
         {"C:\\Caf\xC3\xA9\\*.*", {"caf\xC3\xA9.txt"}}, {"Caf\xE9/caf\xE9.txt"}, 65001},
        {"list names match members without regard to case, in UTF-8", 65001, kUtf8Process,
         {"C:\\App\\*.*", {"caf\xC3\xA9.txt", "\xD0\x9F\xD1\x80.txt"}, {"CAF\xC3\x89.TXT", "\xD0\xBF\xD0\xA0.TXT"}},
         {"App/caf\xC3\xA9.txt", "App/\xD0\x9F\xD1\x80.txt"}, 65001},
        {"a drive in a converted template is dropped", 65001, kUtf8Process,
         {"D:\\\xD0\x9F\\*.*", {"a.txt"}}, {"\xD0\x9F/a.txt"}, 65001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const ExpansionResult r = ExpandSet(dir, c.mark, {c.arc}, c.pages);
        EXPECT_EQ(r.Outcome, ExpansionOutcome::Done) << r.Error;
        EXPECT_EQ(Sorted(ListTree(dir.At("out"))), Sorted(c.landed));
        EXPECT_EQ(r.TextCodePage, c.textCodePage);
        const ExpansionResult listed = ExpandSet(dir, c.mark, {c.arc}, c.pages, ExpansionAction::List);
        EXPECT_EQ(listed.Outcome, ExpansionOutcome::Done) << listed.Error;
        if (!listed.Archives.empty()) {
            EXPECT_EQ(listed.Archives[0].Members.size(), c.arc.members.size());
        }
    }
}

// A name that cannot be had in the process code page, bytes that are not
// text of the medium's code page, an unknown mark and names that convert
// into a way out of the target: the run fails naming the name (as UTF-8),
// before the first member is written, whichever archive holds it.
TEST(MediumCodePage, RefusesWhatCannotBeReadBeforeWritingAnything) {
    const struct Case {
        const char* what;
        uint16_t mark;
        text::ProcessCodePages pages;
        std::vector<ArcLayout> arcs;
        std::vector<std::string> errorHolds;
    } cases[] = {
        {"a Cyrillic member name on an older Windows in 1252", 65001, kWestern1252,
         {{"C:\\App\\*.*", {"a.txt"}}, {"C:\\App\\*.*", {"\xD0\x9F\xD1\x80.txt"}}},
         {"The name \"\xD0\x9F\xD1\x80.txt\"", "\"\xD0\x9F\"", "code page 1252"}},
        {"a Cyrillic template on an older Windows in 1252", 65001, kWestern1252,
         {{"C:\\App\\*.*", {"a.txt"}}, {"C:\\\xD0\x9F\\*.*", {"b.txt"}}},
         {"\"C:\\\xD0\x9F\\*.*\"", "\"\xD0\x9F\""}},
        {"invalid UTF-8 in a marked set", 65001, kUtf8Process,
         {{"C:\\App\\*.*", {"a.txt"}}, {"C:\\App\\*.*", {"caf\xE9.txt"}}},
         {"\"caf\\xE9.txt\" is not valid text of code page 65001"}},
        {"bytes that are no cp932 text", 932, kUtf8Process,
         {{"C:\\App\\*.*", {"\x83.txt"}}}, {"is not valid text of code page 932"}},
        {"an unknown code page in the mark", 437, kUtf8Process,
         {{"C:\\App\\*.*", {"a.txt"}}}, {"marked as code page 437, which this program cannot read"}},
        {"a converted template that climbs out", 65001, kUtf8Process,
         {{"C:\\App\\*.*", {"a.txt"}}, {"C:\\\xD0\x9F\\..\\..\\*.*", {"b.txt"}}},
         {"C:\\\xD0\x9F\\..\\..\\*.*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const ExpansionResult r = ExpandSet(dir, c.mark, c.arcs, c.pages);
        EXPECT_EQ(r.Outcome, ExpansionOutcome::Failed);
        for (const auto& part : c.errorHolds) EXPECT_NE(r.Error.find(part), std::string::npos) << r.Error;
        EXPECT_TRUE(ListTree(dir.At("out")).empty());
    }
}

// A member name that converts into a way out (or a drive path) is still
// refused by the member checks, which see the converted name.
TEST(MediumCodePage, ConvertedMemberNamesStillMeetTheSafetyChecks) {
    for (const std::string name : {"..\\\xD0\x9F.txt", "C:\\\xD0\x9F.txt", "\xD0\x9F\\..\\..\\x.txt"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        const ExpansionResult r = ExpandSet(dir, 65001, {{"C:\\App\\*.*", {name}}}, kUtf8Process);
        EXPECT_EQ(r.Outcome, ExpansionOutcome::Failed);
        EXPECT_NE(r.Error.find("nsafe"), std::string::npos) << r.Error;
        EXPECT_TRUE(ListTree(dir.At("out")).empty());
    }
}

// An archive file has no mark: its names are in ArchiveCodePage (the
// system's code page when 0), and every one is converted before the first
// member is written.
TEST(MediumCodePage, AnArchiveFilesNamesAreAllCheckedBeforeTheFirstWrite) {
    const struct Case {
        const char* what;
        int archiveCodePage;
        text::ProcessCodePages pages;
        std::vector<std::string> members;
        std::vector<std::string> landed;  // none: the run fails
    } cases[] = {
        {"the system's 1252", 0, kUtf8Process, {"a.txt", "caf\xE9.txt"}, {"a.txt", "caf\xC3\xA9.txt"}},
        {"said to be UTF-8", 65001, kUtf8Process, {"caf\xC3\xA9.txt"}, {"caf\xC3\xA9.txt"}},
        {"the second name lacks in 1252", 65001, kWestern1252, {"a.txt", "\xD0\x9F.txt"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::vector<Member> members;
        for (const auto& name : c.members) members.push_back({name, TextBytes("x")});
        WriteFile(dir / "a.arc", MakeArchive(members));
        ExpansionRequest request;
        request.Source = ExpansionSource::Archive;
        request.ArchivePath = dir.At("a.arc");
        request.TargetRoot = dir.Sub("out");
        request.ArchiveCodePage = c.archiveCodePage;
        request.CodePages = c.pages;
        ExpansionObserver observer;
        const ExpansionResult r = RunExpansion(request, observer);
        EXPECT_EQ(r.Outcome, c.landed.empty() ? ExpansionOutcome::Failed : ExpansionOutcome::Done) << r.Error;
        EXPECT_EQ(Sorted(ListTree(dir.At("out"))), Sorted(c.landed));
    }
}

}  // namespace
}  // namespace pellmark::test
