/*
 * Checks ToCalendarTime against the C library's gmtime_r and localtime_r, in both UTC and the
 * local zone, on eight date and time fields. The seconds are chosen to enter, leave and come back
 * to cached hours. It also pins the std::invalid_argument thrown for an unknown zone, and that
 * FileTimePointToSystemTimePoint takes whole seconds since the epoch.
 */
#include "qor/chrono/TimeZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using qor::chrono::TimeZone;
using qor::chrono::ToCalendarTime;
using TimePoint = std::chrono::system_clock::time_point;

void ExpectSameCalendarTime(std::tm const& actual, std::tm const& expected) {
    EXPECT_EQ(actual.tm_year, expected.tm_year);
    EXPECT_EQ(actual.tm_mon, expected.tm_mon);
    EXPECT_EQ(actual.tm_mday, expected.tm_mday);
    EXPECT_EQ(actual.tm_hour, expected.tm_hour);
    EXPECT_EQ(actual.tm_min, expected.tm_min);
    EXPECT_EQ(actual.tm_sec, expected.tm_sec);
    EXPECT_EQ(actual.tm_wday, expected.tm_wday);
    EXPECT_EQ(actual.tm_yday, expected.tm_yday);
}

TEST(CalendarTime, MatchesTheSystemAcrossAndWithinCachedHours) {
    // Seconds visited in an order that hits the cache, leaves it and comes back.
    long const seconds[] = {1714559696, 1714559697, 1714559999, 1714560000, 1714559999,
                            0,          59,         3599,       3600,       -1,
                            951868799,  951868800,  1714559696};
    for (auto zone : {TimeZone::Utc, TimeZone::Local}) {
        for (long s : seconds) {
            SCOPED_TRACE(s);
            std::time_t const time = s;
            std::tm expected{};
            if (zone == TimeZone::Utc) {
                gmtime_r(&time, &expected);
            } else {
                localtime_r(&time, &expected);
            }
            // Adding 999999999 ns checks that the sub-second part is floored away; for -1 the
            // instant is 1 ns before the epoch and must still give 23:59:59 on 31 December 1969.
            ExpectSameCalendarTime(ToCalendarTime(TimePoint{std::chrono::seconds(s) + 999999999ns}, zone),
                                   expected);
        }
    }
}

TEST(CalendarTime, RejectsUnknownZone) {
    // An enumerator value outside the known zones must throw and not produce a calendar time.
    EXPECT_THROW(ToCalendarTime(TimePoint{}, static_cast<TimeZone>(7)), std::invalid_argument);
}

TEST(CalendarTime, FileTimesAreSecondsSinceTheEpoch) {
    // 1714559696 s is 1714559696000000000 ns, so the file time is read as seconds since the Unix
    // epoch with no shift between epochs.
    EXPECT_EQ(qor::chrono::FileTimePointToSystemTimePoint(1714559696).time_since_epoch(),
              1714559696000000000ns);
}

} // namespace
