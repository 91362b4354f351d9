// The expansion session: results, cancellation, placement below the target,
// refused members, the segment questions and the member loop's checks.
#include "engine/expand/expansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/archive/archive_writer.h"
#include "engine/fs/files.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;

// Records what the session asks and answers from a script.
struct Recorder : ExpansionObserver {
    std::vector<std::pair<uint16_t, std::string>> mounts;
    std::vector<std::pair<uint16_t, MountProblem>> needed;
    std::vector<std::string> done;
    // Each callback may stay unset. Progress then lets the run go on, a member is written to the
    // proposed path, and a needed segment cancels the run.
    std::function<bool(const std::string&, int32_t)> onProgress;
    std::function<MountAnswer(uint16_t, std::string&)> onNeeded;
    std::function<MemberChoice(const ExpansionMember&, std::string&)> onMember;
    std::function<void(uint16_t)> onMount;
    int64_t progressCalls = 0;

    bool Progress(const std::string& member, int32_t percent) override {
        ++progressCalls;
        return onProgress ? onProgress(member, percent) : true;
    }
    bool BeforeMount(uint16_t number, const std::string& path) override {
        mounts.emplace_back(number, path);
        // Called after the mount is recorded. An exception thrown here passes through BeforeMount
        // into the session, which is how a test plays a drive that fails.
        if (onMount) onMount(number);
        return true;
    }
    MountAnswer SegmentNeeded(uint16_t number, const std::string&, MountProblem problem,
                              std::string& folder) override {
        needed.emplace_back(number, problem);
        // Cancel is the answer without a script, so a question that a test did not expect shows up
        // as a Cancelled outcome instead of an endless retry.
        return onNeeded ? onNeeded(number, folder) : MountAnswer::Cancel;
    }
    MemberChoice BeforeMember(const ExpansionMember& member, std::string& path) override {
        return onMember ? onMember(member, path) : MemberChoice::Write;
    }
    void MemberDone(const ExpansionMember& member, const std::string&) override {
        done.push_back(member.StoredPath);
    }
};

std::string WriteArchive(const std::string& path, const std::vector<Member>& members,
                         TCompressionMethod method = coLZH5) {
    // Codes all members with the one method and hands the path back, ready for ExtractArchive.
    WriteFile(path, MakeArchive(members, method));
    return path;
}

// Leaves the action at its default, which the tests use as extraction; a test that wants another
// action sets it on the returned request.
ExpansionRequest ExtractArchive(const std::string& archive, const std::string& target) {
    ExpansionRequest r;
    r.Source = ExpansionSource::Archive;
    r.ArchivePath = archive;
    r.TargetRoot = target;
    return r;
}

// Tells whether the run failed with an E or a class derived from it, by rethrowing the stored
// exception and seeing which handler takes it.
template <class E>
bool FailedWith(const ExpansionResult& r) {
    // The null check has to come first, because rethrowing an empty exception pointer is
    // undefined. A failure that carries no exception therefore matches no type.
    if (r.Outcome != ExpansionOutcome::Failed || !r.Failure) return false;
    try {
        std::rethrow_exception(r.Failure);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A set of three archives with noise members, cut into small segments.
struct SetFixture {
    // Must stay the first member: the initializers of media and out call it, and members are
    // initialized in the order of their declaration.
    ScratchDir dir;
    std::string media = dir.Sub("media");
    std::string out = dir.Sub("out");
    std::vector<std::string> segments;
    std::vector<std::string> before;  // what the scratch folder holds besides out

    // Random bytes hardly shrink under lh5, so with 40000-byte segments f00.bin (30000 bytes) fits
    // into segment 1 and f01.bin (31000 bytes) runs on into segment 2. Several tests below depend
    // on that layout, so the default size and the member sizes belong together.
    explicit SetFixture(int32_t segSize = 40000) {
        const std::string src = dir.Sub("src");
        std::vector<SetArchiveInput> archives;
        for (int a = 0; a < 3; ++a) {
            std::vector<SetMemberInput> members;
            std::vector<std::string> names;
            for (int m = 0; m < 3; ++m) {
                const std::string name = "f" + std::to_string(a) + std::to_string(m) + ".bin";
                // Size and seed both follow from the two indexes, so a test can rebuild a member's
                // contents from its name: f21.bin has a = 2 and m = 1, which gives
                // RandomBytes(31000, 21).
                WriteFile(src + "/" + name, RandomBytes(30000 + 1000 * m, static_cast<uint32_t>(a * 10 + m)));
                members.push_back({src + "/" + name, name});
                names.push_back(name);
            }
            const std::string arc = dir.At("a" + std::to_string(a) + ".arc");
            BuildArchive(members, arc, coLZH5, 0);
            // The template's folder decides where the members land. Its drive is dropped, so
            // archive 2 is extracted to Payload/d2 below the target.
            archives.push_back({"C:\\Payload\\d" + std::to_string(a) + "\\*.*", names, arc});
        }
        SegmentSetWriter writer(media);
        writer.SetSegSize(segSize);
        for (const auto& s : writer.Write(archives)) segments.push_back(files::HostPath(s));
        // Taken last, so the sources, archives and segments made above count as present. A file
        // that a test moves or adds afterwards would show up as stray.
        before = ListTree(dir.Path());
    }

    // Files the run left outside out: beside the set, the sources or the scratch folder.
    std::vector<std::string> Stray() const {
        std::vector<std::string> stray;
        // Only names are compared. A segment that a test damages in place is not stray, and
        // neither is one that it removes.
        for (const auto& file : ListTree(dir.Path()))
            if (file.rfind("out/", 0) != 0 && std::find(before.begin(), before.end(), file) == before.end())
                stray.push_back(file);
        return stray;
    }

    ExpansionRequest Request(ExpansionAction action = ExpansionAction::Extract) const {
        ExpansionRequest r;
        r.Action = action;
        r.Source = ExpansionSource::SegmentSet;
        r.SetFolder = media;
        // Set for listing and testing too, so that a test can look there and show that these
        // actions wrote nothing.
        r.TargetRoot = out;
        return r;
    }
};

TEST(ExpansionSet, ExtractsEveryNamedMemberBelowTheTargetAndReportsTheRun) {
    SetFixture set;
    Recorder observer;
    const ExpansionResult r = RunExpansion(set.Request(), observer);
    ASSERT_EQ(r.Outcome, ExpansionOutcome::Done) << r.Error;
    EXPECT_EQ(r.Members, 9);
    // The expanded sizes of three archives with 93000 bytes each, 279000 in all.
    EXPECT_EQ(r.Bytes, 3 * (30000 + 31000 + 32000));
    EXPECT_EQ(r.Segments, static_cast<int>(set.segments.size()));
    EXPECT_EQ(ReadFile(set.out + "/Payload/d2/f21.bin"), RandomBytes(31000, 21));
    EXPECT_EQ(ListTree(set.out).size(), 9u);
    EXPECT_TRUE(set.Stray().empty());
    // Every mount is announced with its number and expected path.
    ASSERT_EQ(observer.mounts.size(), set.segments.size());
    // Segment numbers count from 1 and the index from 0. Together with the equal counts this shows
    // that each segment is mounted once, in ascending order.
    for (size_t i = 0; i < set.segments.size(); ++i) {
        EXPECT_EQ(observer.mounts[i].first, i + 1);
        EXPECT_EQ(files::HostPath(observer.mounts[i].second), set.segments[i]);
    }
}

TEST(ExpansionSet, CancelHalfWayIsCancelledAndLeavesNoPartialFile) {
    SetFixture set;
    // Cancel in the middle of the fifth member (about half of the set).
    int membersStarted = 0;
    std::string last;
    Recorder observer;
    observer.onProgress = [&](const std::string& member, int32_t percent) {
        // Some reports carry no member name; they must neither count as a new member nor cancel
        // the run.
        if (member.empty()) return true;
        // A change of name marks the start of the next member. After the run, last names the
        // member in which the cancel fell.
        if (member != last) ++membersStarted, last = member;
        // Returning false cancels. At the fifth member's halfway mark four members are complete,
        // hence the counts of 4 below.
        return !(membersStarted == 5 && percent >= 50);
    };
    const ExpansionResult r = RunExpansion(set.Request(), observer);
    EXPECT_EQ(r.Outcome, ExpansionOutcome::Cancelled) << r.Error;
    // A cancel is told by the outcome alone and leaves no error text.
    EXPECT_TRUE(r.Error.empty());
    EXPECT_EQ(r.Members, 4);
    // The four complete members stay; the fifth left nothing, nor did the reader.
    EXPECT_EQ(ListTree(set.out).size(), 4u);
    EXPECT_FALSE(stdfs::exists(files::HostPath(last)));
    EXPECT_TRUE(set.Stray().empty());
}

TEST(ExpansionSet, CancelWhileAMemberIsReadFromTheSegmentsKeepsOnlyWholeMembers) {
    SetFixture set;
    Recorder observer;
    // The second member of the first archive, halfway: its data runs on from segment 1 into 2.
    observer.onProgress = [](const std::string& member, int32_t percent) {
        // The length check comes first because the name may be empty: size() - 7 would wrap around
        // and substr would throw.
        return !(member.size() >= 7 && member.substr(member.size() - 7) == "f01.bin" && percent >= 50);
    };
    const ExpansionResult r = RunExpansion(set.Request(), observer);
    EXPECT_EQ(r.Outcome, ExpansionOutcome::Cancelled);
    EXPECT_EQ(ListTree(set.out), std::vector<std::string>{"Payload/d0/f00.bin"});
    EXPECT_EQ(ReadFile(set.out + "/Payload/d0/f00.bin"), RandomBytes(30000, 0));
    // Written names only the finished file, f00.bin, not f01.bin, which was under way.
    EXPECT_EQ(r.Written.size(), 1u);
    EXPECT_TRUE(set.Stray().empty());
}

// The medium breaks off while a member's data runs from segment 1 into 2:
// the run fails with the medium's error, not one about the member's file,
// and only whole members stay.
TEST(ExpansionSet, AMediumThatFailsInsideAMemberIsTheErrorAndOnlyWholeMembersStay) {
    const struct Case {
        const char* what;
        ExpansionAction action;
        // Chooses how the medium fails: true takes the segment's file away and gives up when asked
        // for it, false lets the observer throw at the mount.
        bool removeSegment2;
        // Only the start of the message is compared, since more text may follow it.
        std::string error;
    } cases[] = {
        {"the observer fails the mount, extracting", ExpansionAction::Extract, false, "drive not ready"},
        {"the observer fails the mount, testing", ExpansionAction::Test, false, "drive not ready"},
        {"nobody can put segment 2 in place, extracting", ExpansionAction::Extract, true, "Segment 2 is missing"},
        {"nobody can put segment 2 in place, testing", ExpansionAction::Test, true, "Segment 2 is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because a case may remove a segment from it.
        SetFixture set;
        Recorder observer;
        if (c.removeSegment2) {
            stdfs::remove(set.segments[1]);
            // GiveUp ends the run as a failure that names the missing segment. Cancel would end it
            // as Cancelled, without an error.
            observer.onNeeded = [](uint16_t, std::string&) { return MountAnswer::GiveUp; };
        } else {
            observer.onMount = [](uint16_t number) {
                // Segment 1 has to mount normally, so that f00.bin is complete and f01.bin is in
                // progress when the break comes.
                if (number == 2) throw Exception("drive not ready");
            };
        }
        const ExpansionResult r = RunExpansion(set.Request(c.action), observer);
        EXPECT_EQ(r.Outcome, ExpansionOutcome::Failed);
        EXPECT_EQ(r.Error.substr(0, c.error.size()), c.error) << r.Error;
        // The target's path in the message would mean that the medium's error had been turned into
        // one about the member's file.
        EXPECT_EQ(r.Error.find(set.out), std::string::npos) << r.Error;
        // Problems is for members found bad. A failing medium says nothing about a member, so the
        // list stays empty even for the test action.
        EXPECT_TRUE(r.Problems.empty());
        const auto written = FilesWithContents(set.out);
        EXPECT_EQ(written.size(), r.Written.size());
        if (c.action == ExpansionAction::Extract) {
            EXPECT_EQ(written.size(), 1u) << "f00.bin lies in segment 1";
        }
        for (const auto& [name, data] : written) {
            // Names end in two digits and ".bin", so the fifth character from the end is the
            // member and the sixth the archive. "Payload/d0/f00.bin" gives 0 and 0, and thus
            // RandomBytes(30000, 0).
            const int member = name[name.size() - 5] - '0', archive = name[name.size() - 6] - '0';
            EXPECT_EQ(data, RandomBytes(30000 + 1000 * member, static_cast<uint32_t>(archive * 10 + member))) << name;
        }
        EXPECT_TRUE(set.Stray().empty());
    }
}

TEST(ExpansionSet, MissingSegmentIsAskedForAndFoundInAnotherFolder) {
    SetFixture set;
    const std::string elsewhere = set.dir.Sub("elsewhere");
    // Index 1 is segment 2. The later segments stay in place until the question comes, and the
    // callback then moves them, starting at index 2.
    stdfs::rename(set.segments[1], elsewhere + "/disk.002");
    Recorder observer;
    observer.onNeeded = [&](uint16_t, std::string& folder) {
        // Every segment from here on lies in the other folder.
        for (size_t i = 2; i < set.segments.size(); ++i)
            stdfs::rename(set.segments[i], elsewhere + "/" + stdfs::path(set.segments[i]).filename().string());
        folder = elsewhere;
        return MountAnswer::OtherFolder;
    };
    const ExpansionResult r = RunExpansion(set.Request(), observer);
    ASSERT_EQ(r.Outcome, ExpansionOutcome::Done) << r.Error;
    // One question is enough: the folder given for segment 2 is used for the following segments as
    // well.
    ASSERT_EQ(observer.needed.size(), 1u);
    EXPECT_EQ(observer.needed[0], std::make_pair(uint16_t{2}, MountProblem::Missing));
    EXPECT_EQ(r.Members, 9);
}

TEST(ExpansionSet, WrongSegmentIsReportedAsSuchAndCancelEndsTheRun) {
    SetFixture set;
    // Puts segment 1's contents under segment 2's name, so the file is there and can be opened but
    // is not the segment wanted.
    stdfs::copy_file(set.segments[0], set.segments[1], stdfs::copy_options::overwrite_existing);
    Recorder observer;
    int asked = 0;
    // The first question is answered with Retry and the second with Cancel. Nothing changes on the
    // disk in between, so the retry meets the same wrong segment and exactly two questions are
    // recorded.
    observer.onNeeded = [&](uint16_t, std::string&) { return ++asked < 2 ? MountAnswer::Retry : MountAnswer::Cancel; };
    const ExpansionResult r = RunExpansion(set.Request(), observer);
    EXPECT_EQ(r.Outcome, ExpansionOutcome::Cancelled);
    ASSERT_EQ(observer.needed.size(), 2u);
    EXPECT_EQ(observer.needed[1], std::make_pair(uint16_t{2}, MountProblem::WrongSegment));
    EXPECT_TRUE(set.Stray().empty());
}

TEST(ExpansionSet, ListAndTestReadEverythingAndWriteNothing) {
    SetFixture set;
    Recorder observer;
    const ExpansionResult listed = RunExpansion(set.Request(ExpansionAction::List), observer);
    ASSERT_EQ(listed.Outcome, ExpansionOutcome::Done) << listed.Error;
    ASSERT_EQ(listed.Archives.size(), 3u);
    // The template comes back as it was stored, with its drive and wildcard, not as a path below
    // the target.
    EXPECT_EQ(listed.Archives[1].Template, "C:\\Payload\\d1\\*.*");
    EXPECT_EQ(listed.Archives[1].Names, (std::vector<std::string>{"f10.bin", "f11.bin", "f12.bin"}));
    EXPECT_EQ(listed.Archives[1].Members.size(), 3u);
    EXPECT_EQ(listed.Members, 9);

    const ExpansionResult tested = RunExpansion(set.Request(ExpansionAction::Test), observer);
    ASSERT_EQ(tested.Outcome, ExpansionOutcome::Done) << tested.Error;
    EXPECT_EQ(tested.Members, 9);
    // Looks at the folder after both runs, so it covers the listing as well as the test.
    EXPECT_TRUE(ListTree(set.out).empty());
    EXPECT_TRUE(set.Stray().empty());
}

// A name list names the members whatever their case, in the code page's
// accented letters too; each of its names is looked for on its own.
TEST(ExpansionSet, NameListNamesMembersWithoutRegardToCase) {
    // In code page 1252 \xC9 and \xE9 are the two cases of one letter. \xD7 and \xF7 are also 32
    // apart but are the multiplication and division signs, so the name "\xF7.txt" must not find
    // the member "\xD7.txt".
    const std::vector<Member> members = {{"readme.txt", TextBytes("r")},  {"\xC9t\xE9.txt", TextBytes("e")},
                                         {"sub\\b.txt", TextBytes("b")},  {"skip.txt", TextBytes("s")},
                                         {"\xD7.txt", TextBytes("x")}};
    const std::string missing = "named by the name list but not in the archive";
    const struct Case {
        const char* what;
        ExpansionAction action;
        // The name list as recorded in the set. It may hold blank records, repeats and names that
        // no member has.
        std::vector<std::string> names;
        ExpansionOutcome outcome;
        std::vector<std::string> written;                     // below the target, sorted
        std::vector<std::pair<std::string, std::string>> problems;  // the test's
    } cases[] = {
        {"other case, a blank record, a name twice", ExpansionAction::Extract,
         {"README.TXT", "\xE9T\xC9.TXT", "SUB\\B.txt", "", "readme.txt"}, ExpansionOutcome::Done,
         {"App/readme.txt", "App/sub/b.txt", "App/\xC9t\xE9.txt"}, {}},
        {"a name no member bears fails the extraction", ExpansionAction::Extract,
         {"readme.txt", "\xF7.txt"}, ExpansionOutcome::Failed, {"App/readme.txt"}, {}},
        {"the test reports every such name, in list order", ExpansionAction::Test,
         {"\xF7.txt", "README.TXT", "NOTHERE.TXT", "nothere.txt"}, ExpansionOutcome::Failed, {},
         {{"\xF7.txt", missing}, {"NOTHERE.TXT", missing}, {"nothere.txt", missing}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // The set is put together by hand so that its name list can differ from the archive's
        // members. "skip.txt" is in the archive but in none of the lists.
        RawStream s;
        s.SetHeader(1);
        s.ScanNames("C:\\App\\*.*", c.names);
        s.Archive(0, MakeArchive(members));
        WriteSegments(dir.Sub("media"), s.Data, {});
        ExpansionRequest request;
        request.Action = c.action;
        request.Source = ExpansionSource::SegmentSet;
        request.SetFolder = dir.Sub("media");
        request.TargetRoot = dir.Sub("out");
        // The names are in code page 1252 and so is the process.
        request.CodePages = {1252, 1252};
        Recorder observer;
        const ExpansionResult r = RunExpansion(request, observer);
        EXPECT_EQ(r.Outcome, c.outcome) << r.Error;
        std::vector<std::string> written = ListTree(request.TargetRoot);
        // Both sides are sorted because only which files exist matters here, not the order in
        // which the folder is listed.
        std::sort(written.begin(), written.end());
        std::vector<std::string> expected = c.written;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(written, expected);
        std::vector<std::pair<std::string, std::string>> problems;
        for (const auto& p : r.Problems) problems.emplace_back(p.Member, p.Text);
        // Compared unsorted, since the order of the name list is part of the rule. "NOTHERE.TXT"
        // and "nothere.txt" differ only in case, yet each is reported in its own spelling.
        EXPECT_EQ(problems, c.problems);
        // An extraction fails with the exception for a missing member, while the test action
        // gathers such names as problems. The file already extracted, readme.txt, stays.
        if (c.action == ExpansionAction::Extract && c.outcome == ExpansionOutcome::Failed) {
            EXPECT_TRUE(FailedWith<EMemberMissing>(r)) << r.Error;
        }
    }
}

TEST(ExpansionSet, DamagedSegmentFailsBothTestAndExtractWithTheMemberNamed) {
    SetFixture set;
    Bytes seg = ReadFile(set.segments[1]);
    // Byte 5000 of segment 2 is roughly byte 45000 of the set. That lies inside f01.bin, which
    // runs from about 30000 to 61000, so just one member is spoiled and one problem is expected.
    for (size_t i = 5000; i < 5100; ++i) seg[i] ^= 0x5A;
    WriteFile(set.segments[1], seg);
    Recorder observer;
    const ExpansionResult tested = RunExpansion(set.Request(ExpansionAction::Test), observer);
    EXPECT_EQ(tested.Outcome, ExpansionOutcome::Failed);
    ASSERT_EQ(tested.Problems.size(), 1u);
    const ExpansionResult extracted = RunExpansion(set.Request(), observer);
    EXPECT_EQ(extracted.Outcome, ExpansionOutcome::Failed);
    // Only the file name after the last backslash is looked for, so the two messages may give
    // different folders. Without a backslash rfind returns npos, npos + 1 is 0, and the whole name
    // is used.
    EXPECT_NE(extracted.Error.find(tested.Problems[0].Member.substr(tested.Problems[0].Member.rfind('\\') + 1)),
              std::string::npos)
        << extracted.Error;
    EXPECT_TRUE(set.Stray().empty());
}

// ---- Placement and refused members ---------------------------------------------

TEST(ExpansionPlacement, StoredPathsWithTheirOwnRootLandBelowTheTarget) {
    struct Case {
        const char* stored;
        const char* below;  // "" = refused
    } cases[] = {
        {"a.txt", "a.txt"},
        {"sub\\a.txt", "sub\\a.txt"},
        {"\\abs\\a.txt", "abs\\a.txt"},
        {"\\\\server\\share\\dir\\a.txt", "dir\\a.txt"},
        {"C:\\Payload\\a.txt", "Payload\\a.txt"},
        {"d:a.txt", "a.txt"},
        {"\\\\server\\share", ""},
        {"\\..\\a.txt", ""},
        {"C:\\Payload\\..\\..\\a.txt", ""},
        {"sub\\con.txt", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A drive or a server and share is cut off and the rest is put below the root. An empty
        // result means refused: nothing is left after the share, ".." climbs out, or a part is a
        // device name, which "con.txt" is despite its extension.
        const std::string placed = PlaceBelowRoot("T:\\root", c.stored);
        EXPECT_EQ(placed, *c.below ? std::string("T:\\root\\") + c.below : std::string()) << c.stored;
        if (!placed.empty()) {
            EXPECT_TRUE(LiesBelowRoot("T:\\root", placed)) << c.stored;
        }
    }
    // Comparing the beginning alone is not enough, because "T:\\rootx" starts with "T:\\root" but
    // is a folder beside it. The root itself does not count as below either.
    EXPECT_FALSE(LiesBelowRoot("T:\\root", "T:\\rootx\\a.txt"));
    EXPECT_FALSE(LiesBelowRoot("T:\\root", "T:\\root"));
    // This root already ends in its separator, so the check must not ask for a second one after
    // it.
    EXPECT_TRUE(LiesBelowRoot("/", "/a"));
}

TEST(ExpansionPlacement, RootedAndShareMembersOfAnArchiveLandBelowTheTarget) {
    ScratchDir dir;
    const std::string out = dir.Sub("out");
    const std::string arc = WriteArchive(dir.At("rooted.arc"),
                                         {{"\\abs\\a.txt", TextBytes("rooted")},
                                          {"\\\\server\\share\\dir\\b.txt", TextBytes("unc")},
                                          {"plain.txt", TextBytes("plain")}});
    Recorder observer;
    const ExpansionResult r = RunExpansion(ExtractArchive(arc, out), observer);
    ASSERT_EQ(r.Outcome, ExpansionOutcome::Done) << r.Error;
    // "server" and "share" do not appear as folders; they are dropped like a drive.
    EXPECT_EQ(ListTree(out), (std::vector<std::string>{"abs/a.txt", "dir/b.txt", "plain.txt"}));
    EXPECT_EQ(ReadText(out + "/dir/b.txt"), "unc");
}

TEST(ExpansionPlacement, ObserverMayRenameOrSkipButNotLeaveTheTarget) {
    ScratchDir dir;
    const std::string out = dir.Sub("out");
    const std::string arc =
        WriteArchive(dir.At("a.arc"), {{"keep.txt", TextBytes("k")}, {"skip.txt", TextBytes("s")}});
    Recorder observer;
    observer.onMember = [](const ExpansionMember& m, std::string& path) {
        // StoredPath is the name in the archive, while path is the proposed target file. Changing
        // path renames only what is written.
        if (m.StoredPath == "skip.txt") return MemberChoice::Skip;
        path += ".renamed";
        return MemberChoice::Write;
    };
    ExpansionResult r = RunExpansion(ExtractArchive(arc, out), observer);
    ASSERT_EQ(r.Outcome, ExpansionOutcome::Done) << r.Error;
    EXPECT_EQ(ListTree(out), (std::vector<std::string>{"keep.txt.renamed"}));

    observer.onMember = [&](const ExpansionMember&, std::string& path) {
        // Lies in the scratch folder beside the target, so it could well be written; only the
        // check on the path the observer hands back stops it.
        path = dir.At("escaped.txt");
        return MemberChoice::Write;
    };
    r = RunExpansion(ExtractArchive(arc, dir.Sub("out2")), observer);
    EXPECT_TRUE(FailedWith<EUnsafeMemberName>(r)) << r.Error;
    EXPECT_FALSE(stdfs::exists(dir.At("escaped.txt")));
}

TEST(ExpansionPlacement, NothingIsWrittenThroughALinkInTheTarget) {
    ScratchDir dir;
    const std::string out = dir.Sub("out");
    const std::string outside = dir.Sub("outside");
    stdfs::create_directory_symlink(outside, out + "/sub");
    // The link points to a file that does not exist. Writing through it would create victim.txt in
    // the outside folder, which the last check would then find.
    stdfs::create_symlink(outside + "/victim.txt", out + "/file.txt");
    // Three ways through a link: a file in a linked folder, a linked file, and a new folder that
    // would have to be made below a linked one.
    for (const char* name : {"sub\\x.txt", "file.txt", "sub\\deeper\\y.txt"}) {
        const std::string arc = WriteArchive(dir.At("l.arc"), {{name, TextBytes("attack")}});
        Recorder observer;
        const ExpansionResult r = RunExpansion(ExtractArchive(arc, out), observer);
        EXPECT_TRUE(FailedWith<ELinkInTarget>(r)) << name << ": " << r.Error;
    }
    EXPECT_TRUE(ListTree(outside).empty());
}

TEST(ExpansionMembers, UnknownMethodIsRefusedBeforeAnyFileIsCreated) {
    ScratchDir dir;
    const std::string out = dir.Sub("out");
    Bytes arc = MakeArchive({{"m.txt", TextBytes("data")}}, coNone);
    arc[kArchiveHeaderSize + 16] = 7;  // method byte of the only member
    const std::string path = dir.At("m.arc");
    WriteFile(path, arc);
    for (ExpansionAction action : {ExpansionAction::Extract, ExpansionAction::Test}) {
        Recorder observer;
        ExpansionRequest request = ExtractArchive(path, out);
        request.Action = action;
        const ExpansionResult r = RunExpansion(request, observer);
        EXPECT_EQ(r.Outcome, ExpansionOutcome::Failed);
        // The method has no name to show, so the message gives its number.
        EXPECT_NE(r.Error.find("Unrecognized compression method: \"#7\""), std::string::npos) << r.Error;
    }
    // Not even an empty file may be there, which is why the method has to be checked before the
    // output is opened.
    EXPECT_TRUE(ListTree(out).empty());
}

TEST(ExpansionMembers, TruncatedMemberFailsAndLeavesNoFile) {
    ScratchDir dir;
    const std::string out = dir.Sub("out");
    const Bytes text = TextBytes(std::string(200000, 'x') + "tail");
    Bytes arc = MakeArchive({{"big.txt", RandomBytes(50000, 3)}, {"cut.txt", text}}, coLZH5);
    // Takes the end off the coded data of cut.txt, the last member, while its header still states
    // the full size. big.txt before it is whole and has to stay.
    arc.resize(arc.size() - 20);
    const std::string path = dir.At("cut.arc");
    WriteFile(path, arc);
    Recorder observer;
    const ExpansionResult r = RunExpansion(ExtractArchive(path, out), observer);
    EXPECT_TRUE(FailedWith<ECodedDataTruncated>(r)) << r.Error;
    EXPECT_NE(r.Error.find("cut.txt"), std::string::npos) << r.Error;
    EXPECT_EQ(ListTree(out), (std::vector<std::string>{"big.txt"}));
}

TEST(ExpansionMembers, EmptyLastFileOfAPayloadIsExpanded) {
    ScratchDir dir;
    const std::string src = dir.Sub("src");
    WriteFile(src + "/a.txt", TextBytes("first"));
    // Empty and last in the input: a reader that stops once the archive's total size is reached
    // would miss such a member if it were also stored last.
    WriteFile(src + "/z.txt", Bytes{});
    const std::string arc = dir.At("e.arc");
    BuildArchive({{src + "/a.txt", "a.txt"}, {src + "/z.txt", "z.txt"}}, arc, coLZH5, 0);
    const std::string out = dir.Sub("out");
    Recorder observer;
    const ExpansionResult r = RunExpansion(ExtractArchive(arc, out), observer);
    ASSERT_EQ(r.Outcome, ExpansionOutcome::Done) << r.Error;
    EXPECT_EQ(ListTree(out), (std::vector<std::string>{"a.txt", "z.txt"}));
}

TEST(ExpansionMembers, MemberBehindTheTotalSizeIsReportedNotSilentlyDropped) {
    // An archive laid out by an older writer: the empty member comes last,
    // where readers stop before it.
    ScratchDir dir;
    Bytes arc = MakeArchive({{"a.txt", TextBytes("first")}}, coNone);
    const Bytes empty = MakeArchive({{"z.txt", Bytes{}}}, coNone);
    // Appends the second archive without its header. The first header still gives a total for
    // a.txt alone, so that total is reached before z.txt.
    arc.insert(arc.end(), empty.begin() + kArchiveHeaderSize, empty.end());
    const std::string path = dir.At("old.arc");
    WriteFile(path, arc);
    for (ExpansionAction action : {ExpansionAction::Extract, ExpansionAction::Test}) {
        ExpansionRequest request = ExtractArchive(path, dir.Sub("out"));
        request.Action = action;
        Recorder observer;
        const ExpansionResult r = RunExpansion(request, observer);
        EXPECT_EQ(r.Outcome, ExpansionOutcome::Failed);
        // The run fails although a.txt is good, and the member that was passed over is named both
        // here and in the error.
        EXPECT_EQ(r.NotExpanded, (std::vector<std::string>{"z.txt"}));
        EXPECT_NE(r.Error.find("z.txt"), std::string::npos) << r.Error;
    }
}

TEST(ExpansionMembers, TestFindsEveryBadMemberAndExtractStopsAtTheFirst) {
    ScratchDir dir;
    Bytes arc = MakeArchive(
        {{"a.txt", TextBytes("aaaa")}, {"b.txt", TextBytes("bbbb")}, {"c.txt", TextBytes("cccc")}}, coNone);
    // Spoil the data of a.txt and c.txt (stored: name then data).
    const size_t aData = kArchiveHeaderSize + kMemberHeaderSize + 5;
    arc[aData] ^= 1;
    arc[arc.size() - 1] ^= 1;
    const std::string path = dir.At("bad.arc");
    WriteFile(path, arc);
    const std::string out = dir.Sub("out");
    ExpansionRequest request = ExtractArchive(path, out);
    request.Action = ExpansionAction::Test;
    Recorder observer;
    const ExpansionResult tested = RunExpansion(request, observer);
    ASSERT_EQ(tested.Problems.size(), 2u);
    // Between the two problems lies b.txt, which is good: the test goes on after a bad member and
    // reports only the spoiled ones.
    EXPECT_EQ(tested.Problems[1].Member, "c.txt");
    EXPECT_EQ(tested.Problems[1].Text, EBadChecksum().Message());
    EXPECT_EQ(tested.Outcome, ExpansionOutcome::Failed);

    const ExpansionResult extracted = RunExpansion(ExtractArchive(path, out), observer);
    EXPECT_TRUE(FailedWith<EBadChecksum>(extracted));
    // The first member is already bad, so b.txt is never reached, and the file begun for a.txt is
    // gone again.
    EXPECT_TRUE(ListTree(out).empty());
}

TEST(ExpansionMembers, NamedMembersOnlyAndAMissingNameFails) {
    ScratchDir dir;
    const std::string arc =
        WriteArchive(dir.At("n.arc"), {{"a.txt", TextBytes("a")}, {"B.txt", TextBytes("b")}});
    const std::string out = dir.Sub("out");
    ExpansionRequest request = ExtractArchive(arc, out);
    // The name is matched without regard to case, but the file is written with the archive's
    // spelling, "B.txt".
    request.Only = {"b.TXT"};
    Recorder observer;
    ExpansionResult r = RunExpansion(request, observer);
    ASSERT_EQ(r.Outcome, ExpansionOutcome::Done) << r.Error;
    EXPECT_EQ(ListTree(out), (std::vector<std::string>{"B.txt"}));
    // One name that is not found fails the run, even beside one that is.
    request.Only = {"a.txt", "nothere.txt"};
    r = RunExpansion(request, observer);
    EXPECT_TRUE(FailedWith<EMemberMissing>(r)) << r.Error;
}

TEST(ExpansionMembers, MissingArchiveFailsWithItsPath) {
    ScratchDir dir;
    Recorder observer;
    // The error from opening the file comes back in the result; it does not leave RunExpansion as
    // an exception.
    const ExpansionResult r = RunExpansion(ExtractArchive(dir.At("none.arc"), dir.Sub("out")), observer);
    EXPECT_TRUE(FailedWith<EFOpenError>(r));
    EXPECT_NE(r.Error.find("none.arc"), std::string::npos) << r.Error;
}

}  // namespace
}  // namespace pellmark::test

namespace pellmark::test {
namespace {

TEST(ExpansionSet, OversizedNameListIsRefusedBeforeAnyOfItIsRead) {
    // A scan record that claims a 20 MB name list in a one-segment set: the
    // claim alone is refused, no further segment is asked for.
    ScratchDir dir;
    RawStream s;
    s.SetHeader(1);
    ScanHeader h;
    // Matches the seven characters of the template appended below, so the name list size is the
    // only false claim in this record.
    h.TemplateLength = 7;
    h.RecordWidth = 12;
    h.NameListSize = 20 * 1024 * 1024;
    s.Append(EncodeScanHeader(h));
    s.Append(TextBytes("C:\\*.*\\"));
    // Only 1000 bytes follow the claim of 20971520. A reader that began to read the list would run
    // out of data and ask for segment 2.
    s.Append(RandomBytes(1000, 1));
    const std::string media = dir.Sub("media");
    WriteSegments(media, s.Data, {});
    ExpansionRequest request;
    request.Source = ExpansionSource::SegmentSet;
    request.SetFolder = media;
    request.TargetRoot = dir.Sub("out");
    // Taken once the media and target folders are set up, so the comparison at the end shows only
    // what the run itself added.
    const auto before = ListTree(dir.Path());
    Recorder observer;
    const ExpansionResult r = RunExpansion(request, observer);
    EXPECT_EQ(r.Outcome, ExpansionOutcome::Failed);
    EXPECT_EQ(r.Error, segmsg::kNameListTooLong);
    // An entry here would mean that the reader had tried to fetch the list before it checked the
    // size.
    EXPECT_TRUE(observer.needed.empty());
    EXPECT_EQ(ListTree(dir.Path()), before) << "nothing written anywhere";
}

}  // namespace
}  // namespace pellmark::test
