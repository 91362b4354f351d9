// Reproducible member dates: SOURCE_DATE_EPOCH parsing, its UTC DOS dates,
// and the dates and attributes pellmark-arc c writes under it.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "engine/archive/archiver.h"
#include "engine/fs/files.h"
#include "tests/native/support/scratch.h"
#include "tests/native/tools/dating_helpers.h"
#include "tools/arc/arc_cli.h"
#include "tools/common/member_dating.h"

namespace pellmark {
namespace {

using namespace pellmark::testing;
namespace fs = std::filesystem;

// A DOS date-time from its fields, packed by hand.
int32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    // Year since 1980 takes the bits from 9 up, the month bits 5 to 8, the day the low five.
    // 2001-02-03 gives 21 << 9 | 2 << 5 | 3 = 0x2A43.
    const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
    // Seconds are stored halved, so an odd second is lost: 04:05:06 and 04:05:07 both give 4 << 11
    // | 5 << 5 | 3 = 0x20A3.
    const uint32_t time = static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
    // The shift is done unsigned because years from 2044 on reach the top bit; the result is then
    // a negative int32_t.
    return static_cast<int32_t>(date << 16 | time);
}

// The accepted form is a run of decimal digits up to the last second DOS can hold. Leading zeros
// do not count against the length, while signs, blanks, a trailing line break, fractions,
// exponents and hex are refused. The limit lies above 32 bits, hence int64_t.
TEST(SourceDateEpoch, ParsesDecimalSecondsAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<int64_t> value;  // nullopt: refused
    } cases[] = {
        {"0", 0},
        {"1700000000", 1700000000},
        {"0001700000000", 1700000000},
        {"4354819199", 4354819199},  // 2107-12-31 23:59:59 UTC
        {"4354819200", std::nullopt},  // 2108: no DOS date holds it
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {" 1700000000", std::nullopt},
        {"1700000000\n", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"1e9", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes make an empty or blank-led text visible in the failure trace.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        if (c.value) {
            EXPECT_EQ(ParseSourceDateEpoch(c.text), *c.value);
            continue;
        }
        // Caught by hand instead of with EXPECT_THROW, because the message is checked too.
        try {
            ParseSourceDateEpoch(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // rfind with start 0 can match only at the front, so this is a "starts with" check:
            // the message must open with the variable and the refused text, quoted unchanged.
            EXPECT_EQ(std::string(e.what()).rfind(std::string("SOURCE_DATE_EPOCH=\"") + c.text + "\" ", 0), 0u)
                << e.what();
        }
    }
}

// Unset and empty are different cases: unset gives nullopt, while empty counts as a bad value and
// throws.
TEST(SourceDateEpoch, EnvironmentUnsetMeansNone) {
    {
        // The inner block ends the setting, so the old value is back before the next one is made.
        ScopedEnv unset("SOURCE_DATE_EPOCH", std::nullopt);
        EXPECT_EQ(SourceDateEpochFromEnvironment(), std::nullopt);
    }
    {
        ScopedEnv set("SOURCE_DATE_EPOCH", "1700000000");
        EXPECT_EQ(SourceDateEpochFromEnvironment(), 1700000000);
    }
    ScopedEnv empty("SOURCE_DATE_EPOCH", "");
    EXPECT_THROW(SourceDateEpochFromEnvironment(), Exception);
}

// The same moment gives the same DOS date whatever the local time zone.
TEST(SourceDateEpoch, MomentsBecomeUtcDosDates) {
    // The rows sit on both sides of each limit: 315532800 is 1980-01-01 00:00:00 UTC, and
    // 4354819199 is the last second of 2107. Moments outside are moved to the nearest DOS date,
    // not refused.
    struct Case {
        int64_t seconds;
        int32_t dos;
    } cases[] = {
        {0, Dos(1980, 1, 1, 0, 0, 0)},  // before 1980: the earliest DOS date
        {315532799, Dos(1980, 1, 1, 0, 0, 0)},
        {315532800, Dos(1980, 1, 1, 0, 0, 0)},
        {981173107, Dos(2001, 2, 3, 4, 5, 6)},  // odd seconds round down
        {1700000000, Dos(2023, 11, 14, 22, 13, 20)},
        {1709210096, Dos(2024, 2, 29, 12, 34, 56)},
        {4354819199, Dos(2107, 12, 31, 23, 59, 58)},
        {4354819200 + 86400, Dos(2107, 12, 31, 23, 59, 58)},
    };
    // In POSIX TZ strings a minus means east of UTC. With XYZ-14, a local conversion of 1700000000
    // would give 2023-11-15 12:13:20 instead of 2023-11-14 22:13:20.
    for (const char* zone : {"UTC0", kFarEastZone, kFarWestZone}) {
        ScopedEnv tz("TZ", zone);
        for (const auto& c : cases) {
            EXPECT_EQ(UtcDosDateTime(c.seconds), c.dos) << zone << " " << c.seconds;
        }
    }
}

// pellmark-arc c under SOURCE_DATE_EPOCH: older files keep their date (in
// UTC), newer ones get the epoch; only read-only survives of the attributes.
TEST(ArcCreateDating, SourceDateEpochClampsNewerFilesAndReadsDatesInUtc) {
    constexpr int64_t kEpoch = 1700000000;
    // The date column is the earlier of file date and epoch. far-future.txt lies past the last DOS
    // date, yet the epoch is expected and not the end of 2107.
    struct Case {
        const char* name;
        int64_t written;
        bool readOnly;
        int32_t date;
        uint32_t attributes;
    } cases[] = {
        {"old.txt", 981173107, false, Dos(2001, 2, 3, 4, 5, 6), faArchive},
        {"at-epoch.txt", kEpoch, false, Dos(2023, 11, 14, 22, 13, 20), faArchive},
        {"newer.txt", kEpoch + 1, false, Dos(2023, 11, 14, 22, 13, 20), faArchive},
        {"far-future.txt", 4354819199 + 86400 * 400, false, Dos(2023, 11, 14, 22, 13, 20), faArchive},
        {"locked.txt", 981173107, true, Dos(2001, 2, 3, 4, 5, 6), faArchive | faReadOnly},
        {"pre-1980.txt", 1000, false, Dos(1980, 1, 1, 0, 0, 0), faArchive},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        // The order matters: writing the text sets a new file time, so the date comes after it,
        // and the write permission goes last, since a locked file could not be filled.
        WriteText(dir / "in" / c.name, c.name);
        SetUnixMTime(dir / "in" / c.name, c.written);
        if (c.readOnly) fs::permissions(dir / "in" / c.name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    }
    // RunArc runs in this process and so sees both variables; they stay set until the end of the
    // test.
    ScopedEnv tz("TZ", kFarEastZone);
    ScopedEnv epoch("SOURCE_DATE_EPOCH", std::to_string(kEpoch));
    std::ostringstream out, err;
    ASSERT_EQ(RunArc({"c", dir.At("a.arc"), dir.At("in")}, out, err), 0) << err.str();

    TArchiver reader;
    TArchiveList list;
    reader.ListArchiveFile(dir.At("a.arc"), list);
    // An equal count together with a hit for each name below means that no extra member got in.
    ASSERT_EQ(list.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up by name, so the order of members in the archive does not matter here.
        const auto member = std::find_if(list.begin(), list.end(), [&](const ArchiveListEntry& e) { return e.Name == c.name; });
        // ASSERT, because the lines below dereference the iterator.
        ASSERT_NE(member, list.end());
        EXPECT_EQ(member->Info.FileDate, c.date);
        EXPECT_EQ(member->Info.Attributes, c.attributes);
    }
}

// --fixed-time wins over the epoch: every member gets 1980-01-01 00:00.
TEST(ArcCreateDating, FixedTimeWinsOverSourceDateEpoch) {
    ScratchDir dir;
    WriteText(dir / "in/a.txt", "a");
    // This date is older than the epoch and would be kept without --fixed-time, so 1980 in the
    // result can come from neither the file nor the epoch.
    SetUnixMTime(dir / "in/a.txt", 981173107);
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    std::ostringstream out, err;
    ASSERT_EQ(RunArc({"c", "--fixed-time", dir.At("a.arc"), dir.At("in")}, out, err), 0) << err.str();
    TArchiver reader;
    TArchiveList list;
    reader.ListArchiveFile(dir.At("a.arc"), list);
    // ASSERT, because list[0] is read next.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Info.FileDate, Dos(1980, 1, 1, 0, 0, 0));
}

TEST(ArcCreateDating, BadSourceDateEpochFailsAndWritesNothing) {
    ScratchDir dir;
    WriteText(dir / "in/a.txt", "a");
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "last tuesday");
    std::ostringstream out, err;
    EXPECT_EQ(RunArc({"c", dir.At("a.arc"), dir.At("in")}, out, err), 1);
    EXPECT_EQ(err.str(),
              "pellmark-arc: SOURCE_DATE_EPOCH=\"last tuesday\" is no decimal count of seconds since 1970-01-01 00:00 UTC\n");
    // The listing covers the whole scratch folder, so neither a.arc nor a leftover work file may
    // be there.
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"in/a.txt"});
}

}  // namespace
}  // namespace pellmark
