// How the tools date the members they write: as the files say, all at one
// fixed date (--fixed-time), or reproducibly under SOURCE_DATE_EPOCH.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/archive/archive_writer.h"

namespace pellmark {

// 1980-01-01 00:00, the earliest DOS date-time: every member's date under
// --fixed-time.
inline constexpr int32_t kEarliestDosDateTime = 0x00210000;
// 2107-12-31 23:59:59 UTC, the last second a DOS date-time can hold.
inline constexpr int64_t kLatestDosSecond = 4354819199;

// By default a member takes its file's date in local time and its file's
// attributes. FixedTime gives every member kEarliestDosDateTime and the
// archive attribute. With SourceDateEpoch a member takes its file's date in
// UTC, or SourceDateEpoch when the file is newer, and of its attributes only
// read-only (plus archive): the same files then give the same bytes on every
// platform and in every time zone.
struct MemberDating {
    bool FixedTime = false;
    std::optional<int64_t> SourceDateEpoch;  // seconds since 1970-01-01 UTC
};

// A SOURCE_DATE_EPOCH value: decimal digits only, 0 to kLatestDosSecond.
// Raises Exception naming the value otherwise.
int64_t ParseSourceDateEpoch(const std::string& text);

// SOURCE_DATE_EPOCH from the environment; nullopt when it is not set.
// Raises Exception for a bad value (an empty one included).
std::optional<int64_t> SourceDateEpochFromEnvironment();

// The DOS date-time (date in the high, time in the low 16 bits) of a moment
// given in seconds since 1970-01-01 UTC, read in UTC. Odd seconds round down;
// moments before 1980 give kEarliestDosDateTime, after 2107 the last one.
int32_t UtcDosDateTime(int64_t unixSeconds);

// The date and attributes a file's member gets under SourceDateEpoch.
struct MemberStamp {
    int32_t DosDateTime = kEarliestDosDateTime;
    uint16_t Attributes = 0;
};
MemberStamp ReproducibleStamp(const std::string& path, int64_t sourceDateEpoch);

// Adds the file at path to the writer under storedName, dated as dating says.
void AddDatedFile(TArchiveWriter& writer, const std::string& path, const std::string& storedName,
                  const MemberDating& dating);

}  // namespace pellmark
