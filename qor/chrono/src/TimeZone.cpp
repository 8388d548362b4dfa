/*
 * Converts instants to calendar time and calendar fields back to instants. ToCalendarTime checks
 * the zone and floors to whole seconds. Under one process-wide mutex it converts only when the
 * cached hour of that zone does not contain the instant; otherwise it derives minutes and seconds
 * from the cached hour. Convert wraps gmtime_r and localtime_r, and FromUtcFields builds an
 * instant with pure day arithmetic and overflow checks.
 */
#include "qor/chrono/TimeZone.h"

#include "Calendar.h"

#include <mutex>
#include <stdexcept>

namespace qor::chrono {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerHour = 3'600;

// One hour of one zone: the calendar time of its start and the instant it began.
struct TimeCache {
    std::mutex mutex;
    bool filled = false;
    // Only one zone is cached, so alternating Local and Utc calls convert every time.
    TimeZone zone = TimeZone::Utc;
    std::tm hour_start_tm{};
    std::int64_t hour_start_seconds = 0;
};

TimeCache& GetTimeCache() {
    static TimeCache cache;
    return cache;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Counting years from March puts the leap day last. For 1970-01-01 this gives year 1969, era
    // 4, year_of_era 369, day_of_year 306 and day_of_era 135080. Then 4 * 146097 + 135080 - 719468
    // = 0.
    year -= month <= 2 ? 1 : 0;
    // Rounds the era down for negative years; one era is a 400-year cycle of 146097 days.
    std::int64_t const era = (year >= 0 ? year : year - 399) / 400;
    std::int64_t const year_of_era = year - era * 400;
    std::int64_t const day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    std::int64_t const day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

} // namespace

namespace detail {

void Convert(long const& seconds, std::tm* out, TimeZone zone) {
    std::time_t const time = seconds;
    std::tm* result = nullptr;
    switch (zone) {
    case TimeZone::Utc:
        result = gmtime_r(&time, out);
        break;
    case TimeZone::Local:
        result = localtime_r(&time, out);
        break;
    default:
        throw std::invalid_argument("Unknown timezone type");
    }
    // Both functions return null when the time cannot be expressed as calendar time.
    if (result == nullptr) {
        throw std::runtime_error("Failed to convert the timestamp to local time");
    }
}

std::int64_t FloorSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}

std::chrono::system_clock::time_point FromUtcFields(std::int64_t year, std::int64_t month,
                                                    std::int64_t day, std::int64_t hour,
                                                    std::int64_t minute, std::int64_t second,
                                                    std::int64_t nanoseconds,
                                                    std::int64_t offset_seconds,
                                                    std::string const& text) {
    // Carry months beyond the year into it, as timegm does.
    std::int64_t const months = year * 12 + (month - 1);
    // Floor division: month 0 of 2024 (months 24287) becomes December 2023, and month 13 of 2023
    // becomes January 2024.
    std::int64_t const whole_years = months >= 0 ? months / 12 : (months - 11) / 12;
    std::int64_t const month_of_year = months - whole_years * 12 + 1;
    // Adding day - 1 to the first of the month carries days past the month's end into the next
    // month.
    std::int64_t const days = DaysFromCivil(whole_years, month_of_year, 1) + (day - 1);
    std::int64_t const seconds =
        days * 86'400 + hour * kSecondsPerHour + minute * 60 + second - offset_seconds;
    std::int64_t count = 0;
    // Both steps are checked, so an instant beyond the time point's range raises out_of_range
    // instead of wrapping.
    if (__builtin_mul_overflow(seconds, kNanosecondsPerSecond, &count) ||
        __builtin_add_overflow(count, nanoseconds, &count)) {
        throw std::out_of_range("The date lies outside the range of the time point: " + text);
    }
    return std::chrono::system_clock::time_point(std::chrono::nanoseconds(count));
}

} // namespace detail

std::tm ToCalendarTime(std::chrono::system_clock::time_point t, TimeZone zone) {
    if (zone != TimeZone::Local && zone != TimeZone::Utc) {
        throw std::invalid_argument("Unknown timezone type");
    }
    std::int64_t const seconds = detail::FloorSeconds(t);
    TimeCache& cache = GetTimeCache();
    std::lock_guard lock(cache.mutex);
    // Refills when empty, when the zone differs, or when the instant lies outside [hour start,
    // hour start + 3600).
    if (!cache.filled || cache.zone != zone || seconds < cache.hour_start_seconds ||
        seconds >= cache.hour_start_seconds + kSecondsPerHour) {
        std::tm converted{};
        detail::Convert(seconds, &converted, zone);
        // 3725 s is 01:02:05 UTC, so the hour starts at 3725 - 120 - 5 = 3600. A later 3799 then
        // gives elapsed 199, minute 3 and second 19.
        cache.hour_start_seconds = seconds - converted.tm_min * 60 - converted.tm_sec;
        converted.tm_min = 0;
        converted.tm_sec = 0;
        cache.hour_start_tm = converted;
        cache.zone = zone;
        cache.filled = true;
    }
    std::int64_t const elapsed = seconds - cache.hour_start_seconds;
    std::tm result = cache.hour_start_tm;
    result.tm_min = static_cast<int>(elapsed / 60);
    result.tm_sec = static_cast<int>(elapsed % 60);
    return result;
}

std::chrono::system_clock::time_point FileTimePointToSystemTimePoint(long seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

} // namespace qor::chrono
