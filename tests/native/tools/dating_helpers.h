// For the tests of member dates: environment variables for one scope
// (SOURCE_DATE_EPOCH, TZ) and file dates set in UTC.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace pellmark::testing {

// Sets or unsets an environment variable; the old value comes back at the
// end. TZ changes are applied at once.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        Apply(value);
    }
    ~ScopedEnv() { Apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
        ::tzset();
    }

    std::string name_;
    std::optional<std::string> old_;
};

// A time zone fourteen hours ahead of UTC, written out so that no zone
// database is needed: a local-time conversion shows in every date.
inline constexpr const char* kFarEastZone = "XYZ-14";
inline constexpr const char* kFarWestZone = "XYZ+11";

// Sets a file's last-write time to a moment in seconds since 1970 UTC.
inline void SetUnixMTime(const std::filesystem::path& file, int64_t seconds) {
    const std::chrono::sys_seconds moment{std::chrono::seconds{seconds}};
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(moment));
}

}  // namespace pellmark::testing
