// pellmark-pack end to end and the set commands of pellmark-arc.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/wait.h>

#include "engine/fs/files.h"
#include "engine/segment/segment.h"
#include "engine/segment/set_writer.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/scratch.h"
#include "tests/native/support/segment_fixture.h"
#include "tests/native/tools/dating_helpers.h"
#include "tools/arc/set_commands.h"
#include "tools/pack/pack.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;

// ---- The file map -------------------------------------------------------------------

TEST(PackFileMap, ParsesTheFinstallLineFormat) {
    const auto map = ParseFileMap(
        "# comment\r\n"
        "\r\n"
        "Installation Directory\tbin\tbin/app.exe\r\n"
        "Installation Directory,app.hlp\n"
        "Windows\tx,y\tz,w,ini/f.ini\n"
        "Program Files\tdocs/\n"
        "Root\t./\n"
        "plain.txt\n");
    ASSERT_EQ(map.size(), 6u);
    EXPECT_EQ(map[0].Fields, (std::vector<std::string>{"Installation Directory", "bin"}));
    EXPECT_EQ(map[0].Path, "bin\\app.exe");
    EXPECT_FALSE(map[0].Folder);
    EXPECT_EQ(map[0].LineNumber, 3);
    EXPECT_EQ(map[1].Fields, std::vector<std::string>{"Installation Directory"});
    // This line holds no TAB at all, so its comma is what separates the field from the path.
    EXPECT_EQ(map[1].Path, "app.hlp");
    // A comma inside a TAB-ended field stays; commas after the last TAB split.
    EXPECT_EQ(map[2].Fields, (std::vector<std::string>{"Windows", "x,y", "z", "w"}));
    EXPECT_EQ(map[2].Path, "ini\\f.ini");
    // The slash at the end of "docs/" is what makes the entry a folder. It is taken off the stored
    // path.
    EXPECT_TRUE(map[3].Folder);
    EXPECT_EQ(map[3].Path, "docs");
    // "./" names the payload folder itself: a folder entry whose path is empty, not an error for a
    // missing path.
    EXPECT_TRUE(map[4].Folder);
    EXPECT_EQ(map[4].Path, "");
    // A line with no separator is a payload path alone and leaves the field list empty.
    EXPECT_TRUE(map[5].Fields.empty());
}

TEST(PackFileMap, RefusesBadLines) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"Installation Directory\t\n", "file map line 1: no payload path"},
        {"a\n\nInstallation Directory\t../secret.txt\n", "file map line 3: unsafe payload path ../secret.txt"},
        {"Root\t/etc/passwd\n", "file map line 1: unsafe payload path /etc/passwd"},
        {"Root\tC:\\x.txt\n", "file map line 1: unsafe payload path C:\\x.txt"},
    };
    for (const auto& c : cases) {
        try {
            ParseFileMap(c.text);
            // Reached only when nothing was thrown. Without it a parser that accepted the line
            // would pass the test silently.
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---- Building media --------------------------------------------------------------------

class PackTool : public ::testing::Test {
public:
    // Must stay the first member: C++ initialises members in the order they are declared, and the
    // paths below are built from this one. The medium's folder is only named there, so tests of
    // refused input can check that it does not exist afterwards.
    ScratchDir scratch;
    std::string payload = scratch.Sub("payload");
    std::string out = scratch.At("medium");
    std::string cfg = scratch.At("install.cfg");
    std::string map = scratch.At("files.map");
    // The places a built setup.exe may be, as the program's configuration
    // gives them; the first one exists.
    std::vector<std::string> builtSetupExes = {scratch.At("win32/setup.exe"), scratch.At("win64/setup.exe")};

    void SetUp() override {
        MakePayload();
        WriteText(builtSetupExes[0], "MZ built 32-bit setup");
    }
    // Writes the standard payload, install.cfg and map, and may be called again to restore their
    // contents. It overwrites its own files but removes no others, so a test that adds files has
    // to delete them itself.
    void MakePayload() {
        WriteText(payload + "/license.txt", "Licence\r\n");
        WriteText(payload + "/readme.txt", "Read me\r\n");
        // Random bytes do not compress, so this one file outgrows three segments of 16384 bytes
        // (49152 in all) with any method. The tests that expect a disk.004 and four segments
        // depend on its size.
        WriteFile(payload + "/bin/app.exe", RandomBytes(50000, 5));
        WriteText(payload + "/docs/a.txt", std::string(20000, 'a'));
        WriteText(payload + "/docs/deep/b.txt", "b");
        // The empty folder gets a line in finstall.cfg but is no archive member. That is why the
        // medium has six lines there and only five members.
        std::filesystem::create_directories(payload + "/docs/empty");
        WriteText(cfg, "[Setup Screen]\r\nText Line 1=Test\r\n");
        WriteText(map,
                  "Installation Directory\tlicense.txt\n"
                  "Installation Directory\treadme.txt\n"
                  "Installation Directory\tbin\tbin/app.exe\n"
                  "Program Files\tShared\tdocs/\n");
    }

protected:
    // Options go first and the four paths are added behind them. The paths are read from the
    // members at the time of the call, so a test can point cfg, map or out elsewhere beforehand.
    // The error text is replaced on each call, not appended to.
    int Pack(std::vector<std::string> extra, std::string* errText = nullptr) {
        extra.insert(extra.end(), {payload, cfg, map, out});
        std::ostringstream o, e;
        const int rc = RunPack(extra, o, e, false, builtSetupExes);
        if (errText) *errText = e.str();
        return rc;
    }

    // Expands the medium as setup does (members below a work folder at their
    // recorded paths without the drive) and checks every finstall.cfg file.
    void ExpectMediumMatchesPayload() {
        // Works from finstall.cfg back to the payload: each line's recorded path gives both the
        // expanded file below the work folder and its source file, and the two must hold the same
        // bytes. A failed ASSERT here only leaves this helper; the calling test runs on, already
        // marked as failed.
        ScratchDir work;
        TSegExpander reader;
        Prepare(reader, out, work.Sub("tmp"), work.Sub("work"));
        reader.SegExpand();
        const std::string list = ReadText(out + "/finstall.cfg");
        std::istringstream lines(list);
        std::string line;
        int files = 0;
        while (std::getline(lines, line)) {
            ASSERT_FALSE(line.empty());
            // getline removes the LF only, so a CR has to be left at the end. This proves the CRLF
            // line ends and must come before pop_back cuts the CR off.
            ASSERT_EQ(line.back(), '\r');
            line.pop_back();
            // The recorded path is whatever follows the last TAB, however many folder fields come
            // before it. For "Program Files, Shared, deep, C:\docs\deep\b.txt" it is
            // C:\docs\deep\b.txt, and without its first three characters it is docs\deep\b.txt,
            // the same path as in the payload.
            const std::string recorded = line.substr(line.rfind('\t') + 1);
            ASSERT_EQ(recorded.substr(0, 3), "C:\\");
            // A backslash at the end marks an empty folder, which has no contents to compare.
            if (recorded.back() == '\\') continue;
            const std::string rel = recorded.substr(3);
            EXPECT_EQ(ReadFile(work.At("work/" + files::HostPath(rel))), ReadFile(payload + "/" + files::HostPath(rel)))
                << rel;
            ++files;
        }
        // license.txt, readme.txt, app.exe, a.txt and b.txt. Without the count an empty
        // finstall.cfg would pass, since the loop would compare nothing.
        EXPECT_EQ(files, 5);
    }
};

TEST_F(PackTool, BuildsACompleteMedium) {
    std::string err;
    // install.cfg doubles as the named setup.exe: its text differs from the built one's, so the
    // copy on the medium shows which of the two was taken.
    ASSERT_EQ(Pack({"--segment-size", "16384", "--setup-exe", cfg}, &err), 0) << err;
    EXPECT_EQ(ReadText(out + "/install.cfg"), ReadText(cfg));
    EXPECT_EQ(ReadText(out + "/setup.exe"), ReadText(cfg));
    EXPECT_EQ(ReadText(out + "/finstall.cfg"),
              "Installation Directory\tC:\\license.txt\r\n"
              "Installation Directory\tC:\\readme.txt\r\n"
              "Installation Directory\tbin\tC:\\bin\\app.exe\r\n"
              "Program Files\tShared\tC:\\docs\\a.txt\r\n"
              "Program Files\tShared\tdeep\tC:\\docs\\deep\\b.txt\r\n"
              "Program Files\tShared\tempty\tC:\\docs\\empty\\\r\n");
    EXPECT_TRUE(std::filesystem::exists(out + "/disk.004"));
    // A segment that is followed by others is filled to exactly the size asked for.
    EXPECT_EQ(std::filesystem::file_size(out + "/disk.001"), 16384u);
    ExpectMediumMatchesPayload();
}

TEST_F(PackTool, EveryMethodAndOneSegment) {
    for (const char* method : {"none", "rle", "lzh", "lh5"}) {
        SCOPED_TRACE(method);
        std::filesystem::remove_all(out);
        ASSERT_EQ(Pack({"-m", method, "--one-segment"}), 0);
        // The full listing also proves that --one-segment leaves no disk.002, and that a setup.exe
        // is supplied when no option names one.
        EXPECT_EQ(ListTree(out), (std::vector<std::string>{"disk.001", "finstall.cfg", "install.cfg", "setup.exe"}));
        ExpectMediumMatchesPayload();
    }
}

TEST_F(PackTool, ReproducibleMedia) {
    ASSERT_EQ(Pack({"--segment-size", "16384"}), 0);
    std::vector<Bytes> first;
    // Contents are kept in the order of the listing, so a file too many or too few shows up as a
    // list of different length.
    for (const auto& f : ListTree(out)) first.push_back(ReadFile(out + "/" + f));
    // The same medium again, and on any number of threads.
    for (const std::vector<std::string>& threads : {std::vector<std::string>{}, {"--threads", "1"}, {"--threads", "5"}}) {
        SCOPED_TRACE(::testing::PrintToString(threads));
        std::filesystem::remove_all(out);
        std::vector<std::string> args = {"--segment-size", "16384"};
        args.insert(args.end(), threads.begin(), threads.end());
        ASSERT_EQ(Pack(args), 0);
        std::vector<Bytes> again;
        for (const auto& f : ListTree(out)) again.push_back(ReadFile(out + "/" + f));
        EXPECT_EQ(first, again);
    }
}

constexpr int64_t kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC

// Under --fixed-time or SOURCE_DATE_EPOCH the medium does not change when
// files newer than the epoch are touched again, nor with the time zone.
TEST_F(PackTool, ReproducibleMediaIgnoreNewerDatesAndTheTimeZone) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::optional<std::string> epoch;
    } cases[] = {
        {"SOURCE_DATE_EPOCH", {}, std::to_string(kEpoch)},
        {"--fixed-time", {"--fixed-time"}, std::nullopt},
    };
    // license.txt is left out: it keeps a date before the epoch, which counts as it is and so must
    // be the same in both runs.
    const std::vector<std::string> payloadFiles = {"readme.txt", "bin/app.exe", "docs/a.txt", "docs/deep/b.txt"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv epoch("SOURCE_DATE_EPOCH", c.epoch);
        SetUnixMTime(payload + "/license.txt", 981173107);
        std::map<std::string, Bytes> first;
        {
            // One second past the epoch is the smallest step over the limit.
            for (const auto& f : payloadFiles) SetUnixMTime(payload + "/" + f, kEpoch + 1);
            // Set inside the block so that this zone's scope ends before the second run sets the
            // other one.
            ScopedEnv tz("TZ", kFarEastZone);
            std::filesystem::remove_all(out);
            std::string err;
            ASSERT_EQ(Pack(c.options, &err), 0) << err;
            first = FilesWithContents(out);
        }
        int64_t later = kEpoch + 86400 * 365;
        // Every file gets a date of its own, 1731536003, 1731536006 and so on, about a year after
        // the first run. Neither the shift nor the differences between files may reach the medium.
        for (const auto& f : payloadFiles) SetUnixMTime(payload + "/" + f, later += 3);
        ScopedEnv tz("TZ", kFarWestZone);
        std::filesystem::remove_all(out);
        std::string err;
        ASSERT_EQ(Pack(c.options, &err), 0) << err;
        EXPECT_EQ(FilesWithContents(out), first);
    }
}

// The epoch is a limit, not a fixed date: an older file's own date counts.
TEST_F(PackTool, SourceDateEpochKeepsOlderDates) {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", std::to_string(kEpoch));
    SetUnixMTime(payload + "/license.txt", 981173107);
    ASSERT_EQ(Pack({}), 0);
    const auto first = FilesWithContents(out);
    // An hour later, 981176707, is still far below the epoch of 1700000000, so the date is not cut
    // to the limit and the change has to show in the medium.
    SetUnixMTime(payload + "/license.txt", 981173107 + 3600);
    std::filesystem::remove_all(out);
    ASSERT_EQ(Pack({}), 0);
    EXPECT_NE(FilesWithContents(out), first);
}

TEST_F(PackTool, BadSourceDateEpochFailsBeforeWritingAnything) {
    // A variable that is set but empty is refused, not treated as unset. The last value is a plain
    // whole number, so being a number is not enough: it must also be in range.
    for (const char* value : {"", "1700000000.5", "-5", "4354819200"}) {
        SCOPED_TRACE(value);
        ScopedEnv epoch("SOURCE_DATE_EPOCH", value);
        std::string err;
        EXPECT_EQ(Pack({}, &err), 1);
        // rfind with position 0 can match only at the start of the text, so this is a test for a
        // prefix. The newline count below then proves that the error is a single line.
        EXPECT_EQ(err.rfind(std::string("pellmark-pack: SOURCE_DATE_EPOCH=\"") + value + "\" ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(PackTool, FailuresAreOneLineWithExitOne) {
    struct Case {
        const char* name;
        // Gets the fixture itself, so a case can change files on disk or redirect the paths that
        // Pack reads afterwards.
        std::function<void(PackTool&)> arrange;
        const char* message;  // the start of the line
    } cases[] = {
        {"reserved name", [](PackTool& t) { WriteText(t.payload + "/install.cfg", "x");
             WriteText(t.map, "Root\tinstall.cfg\n"); },
         "pellmark-pack: file map line 1: payload file install.cfg would replace the setup's own install.cfg"},
        {"comma in a name", [](PackTool& t) { WriteText(t.payload + "/a,b.txt", "x");
             WriteText(t.map, "Root\t/\n"); },
         "pellmark-pack: file map line 1: payload path a,b.txt holds a comma or TAB"},
        {"missing file", [](PackTool& t) { WriteText(t.map, "Root\tnothing.txt\n"); }, "pellmark-pack: file map line 1: no payload file"},
        {"missing install.cfg", [](PackTool& t) { std::filesystem::remove(t.cfg); }, "pellmark-pack: cannot read the install.cfg"},
        {"install.cfg is a folder", [](PackTool& t) { t.cfg = t.scratch.Sub("cfg folder"); },
         "pellmark-pack: cannot read the install.cfg"},
        {"file map is a folder", [](PackTool& t) { t.map = t.scratch.Sub("map folder"); },
         "pellmark-pack: cannot read the file map"},
        {"output inside payload", [](PackTool& t) { t.out = t.payload + "/medium"; },
         "pellmark-pack: the output folder"},
        {"unsafe map path", [](PackTool& t) { WriteText(t.map, "Root\tbin/../../x\n"); },
         "pellmark-pack: file map line 1: unsafe payload path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The paths are reset before MakePayload, which writes through cfg and map. After a case
        // that pointed one of them at a folder, it would otherwise try to write a file there.
        cfg = scratch.At("install.cfg");
        map = scratch.At("files.map");
        MakePayload();
        out = scratch.At("medium");
        c.arrange(*this);
        std::string err;
        EXPECT_EQ(Pack({}, &err), 1);
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // MakePayload does not delete these additions. The comma case maps the whole payload, so
        // an install.cfg left from the case before it could be refused first, with a different
        // message.
        std::filesystem::remove(payload + "/install.cfg");
        std::filesystem::remove(payload + "/a,b.txt");
    }
    // The output folder inside the payload was refused before it was created, so the payload is
    // left as it was.
    EXPECT_FALSE(std::filesystem::exists(payload + "/medium"));
}

// Which setup.exe lands on the medium: the named one wins, else the first
// built one that exists; none at all is an error unless asked for.
TEST_F(PackTool, SetupExeIsTheBuiltOneUnlessNamed) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool firstBuilt, secondBuilt;
        const char* expected;  // setup.exe's content on the medium; nullptr: no setup.exe
    };
    const std::vector<Case> cases = {
        {"32-bit build preferred", {}, true, true, "MZ 32"},
        {"64-bit build when no 32-bit one", {}, false, true, "MZ 64"},
        {"named one wins", {"--setup-exe", cfg}, true, true, "[Setup Screen]\r\nText Line 1=Test\r\n"},
        {"none wanted", {"--no-setup-exe"}, true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        // SetUp has already written the first built file. Both places are emptied so that the two
        // flags of the case alone decide what exists.
        std::filesystem::remove_all(scratch.At("win32"));
        std::filesystem::remove_all(scratch.At("win64"));
        if (c.firstBuilt) WriteText(builtSetupExes[0], "MZ 32");
        if (c.secondBuilt) WriteText(builtSetupExes[1], "MZ 64");
        std::string err;
        ASSERT_EQ(Pack(c.options, &err), 0) << err;
        if (c.expected) {
            EXPECT_EQ(ReadText(out + "/setup.exe"), c.expected);
        } else {
            EXPECT_FALSE(std::filesystem::exists(out + "/setup.exe"));
            // Shows that a medium was built, so that the missing setup.exe is due to the option
            // and not to a pack that did nothing.
            EXPECT_TRUE(std::filesystem::exists(out + "/disk.001"));
        }
    }
}

TEST_F(PackTool, NoBuiltSetupExeIsAnErrorNamingThePlaces) {
    std::filesystem::remove(builtSetupExes[0]);
    std::string err;
    EXPECT_EQ(Pack({}, &err), 1);
    // The message lists every place searched, in search order, separated by a comma and a space.
    EXPECT_EQ(err.rfind("pellmark-pack: no setup.exe: none given and none built at " + builtSetupExes[0] + ", " + builtSetupExes[1], 0), 0u)
        << err;
    EXPECT_NE(err.find("--no-setup-exe"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(out)) << "no half-built medium";

    // With no places configured there is nothing to list, so the error has a wording of its own.
    builtSetupExes.clear();
    EXPECT_EQ(Pack({}, &err), 1);
    EXPECT_NE(err.find("no built one is known"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PackTool, HelpNamesTheBuiltSetupExePlaces) {
    std::ostringstream o, e;
    EXPECT_EQ(RunPack({"--help"}, o, e, false, builtSetupExes), 0);
    // One place to a line, indented by two spaces, in the order in which they are tried.
    EXPECT_NE(o.str().find("  " + builtSetupExes[0] + "\n  " + builtSetupExes[1] + "\n"), std::string::npos) << o.str();
    EXPECT_NE(o.str().find("--no-setup-exe"), std::string::npos);
}

TEST_F(PackTool, UsageErrorsExitTwo) {
    // Exit code 2 is for a command line that is wrong in itself, 1 for work that failed. None of
    // these cases gets as far as looking for the files a, b, c and d. Exactly four paths are
    // needed, --setup-exe needs a value, and it cannot be combined with --no-setup-exe.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a", "b", "c"},
        {"-m", "zip", "a", "b", "c", "d"},
        {"--segment-size", "100", "a", "b", "c", "d"},
        {"--key", "0", "a", "b", "c", "d"},
        {"--key", "x1", "a", "b", "c", "d"},
        {"--threads", "0", "a", "b", "c", "d"},
        {"--bogus", "a", "b", "c", "d"},
        {"a", "b", "c", "d", "--setup-exe"},
        {"--setup-exe", "x.exe", "--no-setup-exe", "a", "b", "c", "d"},
    };
    for (const auto& args : cases) {
        std::ostringstream o, e;
        EXPECT_EQ(RunPack(args, o, e, false), 2) << ::testing::PrintToString(args);
        EXPECT_NE(e.str().find("Usage: pellmark-pack"), std::string::npos);
    }
    std::ostringstream o, e;
    EXPECT_EQ(RunPack({"--help"}, o, e, false), 0);
    EXPECT_NE(o.str().find("--segment-size"), std::string::npos);
}

// ---- The set commands of pellmark-arc ------------------------------------------------------

class ArcSetCommands : public PackTool {
protected:
    // Runs one set command in this process and hands back its exit code. Both texts are replaced
    // on each call, so a check on them sees the latest run only.
    int Run(char command, const std::string& path, std::string& outText, std::string& errText,
            SetCommandOptions options = {}) {
        std::ostringstream o, e;
        const int rc = RunSetCommand(command, path, options, o, e);
        outText = o.str();
        errText = e.str();
        return rc;
    }
};

TEST_F(ArcSetCommands, ListTestExtract) {
    ASSERT_EQ(Pack({"--segment-size", "16384"}), 0);
    std::string o, e;
    ASSERT_EQ(Run('l', out, o, e), 0) << e;
    EXPECT_NE(o.find("Archive 0  C:\\*.*  (5 members, 5 named"), std::string::npos) << o;
    EXPECT_NE(o.find("docs\\deep\\b.txt"), std::string::npos);
    EXPECT_NE(o.find("4 segments"), std::string::npos) << o;

    // A set can be named by its folder or by its first segment file; both lead to the same
    // archive.
    ASSERT_EQ(Run('t', out + "/disk.001", o, e), 0) << e;
    EXPECT_NE(o.find("OK: 1 archives, 5 members"), std::string::npos) << o;

    SetCommandOptions x;
    x.OutputDir = scratch.At("x");
    ASSERT_EQ(Run('x', out, o, e, x), 0) << e;
    EXPECT_EQ(ListTree(x.OutputDir),
              (std::vector<std::string>{"bin/app.exe", "docs/a.txt", "docs/deep/b.txt", "license.txt", "readme.txt"}));
    EXPECT_EQ(ReadFile(x.OutputDir + "/bin/app.exe"), ReadFile(payload + "/bin/app.exe"));
}

TEST_F(ArcSetCommands, TestFindsDamageAndWritesNothing) {
    // Stored without compression, a changed byte cannot upset a decoder. The damage can be found
    // by the checksum alone, which is the message expected below.
    ASSERT_EQ(Pack({"-m", "none", "--one-segment"}), 0);
    Bytes disk = ReadFile(out + "/disk.001");
    disk[disk.size() - 100] ^= 0x55;  // inside the stored app.exe or docs
    WriteFile(out + "/disk.001", disk);
    // Taken after the damage is written and over the whole scratch folder, so a file left anywhere
    // in it by the test command would show.
    const auto before = ListTree(scratch.Path());
    std::string o, e;
    EXPECT_EQ(Run('t', out, o, e), 1);
    EXPECT_NE(e.find("Bad checksum during expansion"), std::string::npos) << e;
    EXPECT_EQ(ListTree(scratch.Path()), before);
}

TEST_F(ArcSetCommands, LockedMediumNeedsItsKey) {
    // A locked medium is packed without complaint; the key matters when it is read. No key and a
    // wrong key both fail, and only 77 opens it.
    ASSERT_EQ(Pack({"--key", "77"}), 0);
    std::string o, e;
    EXPECT_EQ(Run('t', out, o, e), 1);
    EXPECT_NE(e.find("File locked -- valid key required"), std::string::npos) << e;
    SetCommandOptions keyed;
    keyed.Key = 77;
    EXPECT_EQ(Run('t', out, o, e, keyed), 0) << e;
    keyed.Key = 78;
    EXPECT_EQ(Run('t', out, o, e, keyed), 1);
}

TEST_F(ArcSetCommands, MissingSegment) {
    ASSERT_EQ(Pack({"--segment-size", "16384"}), 0);
    std::filesystem::rename(out + "/disk.002", scratch.At("disk.002"));
    std::string o, e;
    EXPECT_EQ(Run('t', out, o, e), 1);
    // With no callback to ask for the disk, a missing segment ends the command at once. The whole
    // text is compared, so nothing else may be printed.
    EXPECT_EQ(e, "pellmark-arc: missing segment file " + out + "/disk.002\n");

    // Answered by the caller: the user moves the disk back and looks again.
    std::vector<std::string> asked;
    SetCommandOptions withAnswers;
    withAnswers.OnSegmentNeeded = [&](uint16_t number, const std::string& path, MountProblem problem, std::string&) {
        asked.push_back(std::to_string(number) + " " + files::HostPath(path) +
                        (problem == MountProblem::Missing ? " missing" : " wrong"));
        // The file has to be back before Retry is returned, because the answer makes the reader
        // look for it again at the same path.
        std::filesystem::rename(scratch.At("disk.002"), out + "/disk.002");
        return MountAnswer::Retry;
    };
    EXPECT_EQ(Run('t', out, o, e, withAnswers), 0) << e;
    // One entry proves that the question came once, for segment 2, and that the retry succeeded
    // without asking again.
    EXPECT_EQ(asked, std::vector<std::string>{"2 " + out + "/disk.002 missing"});
}

TEST_F(ArcSetCommands, RefusesUnsafeSetsAndNonSets) {
    // The set is put together by hand to get a template path that climbs out of the output folder.
    // Extraction must stop with an error before it writes a file.
    RawStream s;
    s.SetHeader(1);
    s.ScanNames("C:\\..\\..\\outside\\", {"a.txt"});
    s.Archive(0, MakeArchive({{"a.txt", TextBytes("a")}}));
    const std::string setDir = scratch.Sub("evil");
    WriteSegments(setDir, s.Data, {});
    SetCommandOptions x;
    x.OutputDir = scratch.At("x");
    std::string o, e;
    EXPECT_EQ(Run('x', setDir, o, e, x), 1);
    EXPECT_EQ(e, "pellmark-arc: (TSegArchiver) Unsafe template path: C:\\..\\..\\outside\\\n");
    EXPECT_TRUE(ListTree(scratch.At("x")).empty());
    EXPECT_FALSE(std::filesystem::exists(scratch.At("outside")));

    EXPECT_FALSE(IsSegmentSetPath(payload));
    // An ordinary file does not count as a set, nor does a folder without segments; the set's
    // folder and its disk.001 both do.
    EXPECT_FALSE(IsSegmentSetPath(payload + "/readme.txt"));
    EXPECT_TRUE(IsSegmentSetPath(setDir));
    EXPECT_TRUE(IsSegmentSetPath(setDir + "/disk.001"));
    EXPECT_EQ(Run('t', payload, o, e), 1);
    // A command letter that is not known is a usage error and gives 2, even though the set itself
    // exists.
    EXPECT_EQ(Run('q', setDir, o, e), 2);
}

// ---- The programs --------------------------------------------------------------------------

int Shell(const std::string& command) {
    // Runs through the system shell with all output dropped. Input comes from /dev/null, so a
    // program that asks a question meets the end of input instead of waiting forever.
    const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
    // A run that did not end by a normal exit gives -1, which matches none of the exit codes the
    // tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep the shell from splitting or expanding a path. The text must not contain a
// single quote itself, as that would end the quoting.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs the built programs as separate processes, so argument handling and exit codes are tested as
// a user's shell sees them. The steps build on each other: the medium packed first is the one
// tested and extracted afterwards, hence the ASSERTs on the pack steps.
TEST(PackProgram, DemoMediumEndToEnd) {
    ScratchDir scratch;
    const std::string demo = PELLMARK_DEMO_DIR;
    const std::string out = scratch.At("medium");
    ASSERT_EQ(Shell(Quote(PELLMARK_PACK_EXE) + " --help"), 0);
    ASSERT_EQ(Shell(Quote(PELLMARK_PACK_EXE) + " --no-setup-exe --segment-size 16384 " + Quote(demo + "/payload") + " " +
                    Quote(demo + "/install.cfg") + " " + Quote(demo + "/files.map") + " " + Quote(out)),
              0);
    EXPECT_EQ(Shell(Quote(PELLMARK_ARC_EXE) + " t " + Quote(out)), 0);
    EXPECT_EQ(Shell(Quote(PELLMARK_ARC_EXE) + " x -o " + Quote(scratch.At("x")) + " " + Quote(out)), 0);
    EXPECT_EQ(ReadFile(scratch.At("x/license.txt")), ReadFile(demo + "/payload/license.txt"));
    // One path instead of four is a usage error, so 2. The next command has all four, but its
    // install.cfg does not exist, so it fails with 1.
    EXPECT_EQ(Shell(Quote(PELLMARK_PACK_EXE) + " " + Quote(demo + "/payload")), 2);
    EXPECT_EQ(Shell(Quote(PELLMARK_PACK_EXE) + " " + Quote(demo + "/payload") + " nothing.cfg " +
                    Quote(demo + "/files.map") + " " + Quote(out)),
              1);
}

}  // namespace
}  // namespace pellmark
