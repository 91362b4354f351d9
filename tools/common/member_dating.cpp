#include "tools/common/member_dating.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "engine/fs/files.h"
#include "tools/common/host_paths.h"

namespace pellmark {

namespace {

// The file's last-write time in whole seconds since 1970-01-01 UTC. Read
// through the standard library on every platform, so that no local-time
// conversion of the system's own takes part.
std::optional<int64_t> FileUnixSeconds(const std::string& path) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(FsPath(path), ec);
    if (ec) return std::nullopt;
    const auto utc = std::chrono::file_clock::to_sys(written);
    return std::chrono::floor<std::chrono::seconds>(utc).time_since_epoch().count();
}

}  // namespace

int64_t ParseSourceDateEpoch(const std::string& text) {
    const auto bad = [&](const std::string& why) {
        return Exception("SOURCE_DATE_EPOCH=\"" + text + "\" " + why);
    };
    if (text.empty()) throw bad("is empty; give seconds since 1970-01-01 00:00 UTC, or unset it");
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') throw bad("is no decimal count of seconds since 1970-01-01 00:00 UTC");
        value = value * 10 + (c - '0');
        if (value > kLatestDosSecond) throw bad("lies after 2107-12-31 23:59:59 UTC, the last date an archive can hold");
    }
    return value;
}

std::optional<int64_t> SourceDateEpochFromEnvironment() {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (!value) return std::nullopt;
    return ParseSourceDateEpoch(value);
}

int32_t UtcDosDateTime(int64_t unixSeconds) {
    using namespace std::chrono;
    if (unixSeconds > kLatestDosSecond) unixSeconds = kLatestDosSecond;
    const sys_seconds moment{seconds{unixSeconds}};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    if (date.year() < year{1980}) return kEarliestDosDateTime;
    const hh_mm_ss<seconds> time{moment - day};
    const uint32_t dosDate = static_cast<uint32_t>((static_cast<int>(date.year()) - 1980) << 9 |
                                                   static_cast<int>(static_cast<unsigned>(date.month())) << 5 |
                                                   static_cast<int>(static_cast<unsigned>(date.day())));
    const uint32_t dosTime = static_cast<uint32_t>(time.hours().count() << 11 | time.minutes().count() << 5 |
                                                   time.seconds().count() / 2);
    return static_cast<int32_t>(dosDate << 16 | dosTime);
}

MemberStamp ReproducibleStamp(const std::string& path, int64_t sourceDateEpoch) {
    MemberStamp stamp;
    // A file whose date cannot be read is dated like one made at the epoch.
    const int64_t written = FileUnixSeconds(path).value_or(sourceDateEpoch);
    stamp.DosDateTime = UtcDosDateTime(std::min(written, sourceDateEpoch));
    // Hidden, system and the like depend on the platform (a dot file is
    // hidden on some); read-only means the same on all of them.
    const uint32_t attributes = files::GetAttributes(path);
    stamp.Attributes = faArchive;
    if (attributes != 0xFFFFFFFFu && (attributes & faReadOnly)) stamp.Attributes |= faReadOnly;
    return stamp;
}

void AddDatedFile(TArchiveWriter& writer, const std::string& path, const std::string& storedName,
                  const MemberDating& dating) {
    // The writer's fixed date and attributes apply to each AddFile that
    // follows, so they are set (or cleared) for every file.
    if (dating.FixedTime) {
        writer.SetFixedDate(kEarliestDosDateTime);
        writer.SetFixedAttributes(uint16_t{faArchive});
    } else if (dating.SourceDateEpoch) {
        const MemberStamp stamp = ReproducibleStamp(path, *dating.SourceDateEpoch);
        writer.SetFixedDate(stamp.DosDateTime);
        writer.SetFixedAttributes(stamp.Attributes);
    } else {
        writer.SetFixedDate(std::nullopt);
        writer.SetFixedAttributes(std::nullopt);
    }
    writer.AddFile(path, storedName);
}

}  // namespace pellmark
