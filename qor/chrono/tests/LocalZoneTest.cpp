// Conversions in the host's local zone. The C library reads TZ once per
// process, so each suite runs as its own ctest entry with TZ set (a POSIX
// rule, which needs no zone database).
#include "qor/chrono/HttpDate.h"
#include "qor/chrono/Iso8601.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qor::chrono::Iso8601Format;
using qor::chrono::TimeZone;
using qor::chrono::ToIso8601;
using TimePoint = std::chrono::system_clock::time_point;

// This is 10:34:56 UTC on a date that the daylight-saving rule below places in summer time;
// kJanuaryFirst falls in winter.
constexpr auto kMayFirst = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 10h + 34min + 56s;
constexpr auto kJanuaryFirst = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} + 10h;

// A fatal assertion here returns only from this helper, so the calling test body goes on running
// after a TZ mismatch.
void RequireTz(char const* expected) {
    char const* tz = std::getenv("TZ");
    ASSERT_NE(tz, nullptr) << "run with TZ=" << expected;
    ASSERT_STREQ(tz, expected);
}

TEST(LocalZoneUtc, EndsInZ) {
    // UTC0 means a zero offset, and the writer then ends the text with Z rather than +00:00.
    RequireTz("UTC0");
    EXPECT_EQ(ToIso8601(kMayFirst, Iso8601Format::Extended, TimeZone::Local), "2024-05-01T10:34:56Z");
    EXPECT_EQ(ToIso8601(kMayFirst, Iso8601Format::BasicNanoseconds, TimeZone::Local),
              "20240501T103456.000000000Z");
}

TEST(LocalZoneEast, WritesTheOffsetInExtendedForm) {
    // <+02>-2 is a POSIX rule for two hours east (POSIX inverts the sign), so 10:34:56 UTC is
    // written as 12:34:56+02:00.
    RequireTz("<+02>-2");
    auto const t = kMayFirst + 123456789ns;
    // The basic format also writes the offset with a colon.
    EXPECT_EQ(ToIso8601(t, Iso8601Format::BasicNanoseconds, TimeZone::Local),
              "20240501T123456.123456789+02:00");
    EXPECT_EQ(ToIso8601(t, Iso8601Format::Extended, TimeZone::Local), "2024-05-01T12:34:56+02:00");
    EXPECT_EQ(qor::chrono::FromIso8601(ToIso8601(t, TimeZone::Local)), t);
}

TEST(LocalZoneWestHalfHour, WritesNegativeHalfHourOffsets) {
    // <-0330>3:30 is three and a half hours west, so 10:34:56 UTC becomes 07:04:56, and the offset
    // reads back as -210 minutes.
    RequireTz("<-0330>3:30");
    EXPECT_EQ(ToIso8601(kMayFirst, Iso8601Format::Extended, TimeZone::Local), "2024-05-01T07:04:56-03:30");
    EXPECT_EQ(qor::chrono::SplitIso8601(ToIso8601(kMayFirst, Iso8601Format::Extended, TimeZone::Local)).second,
              -210);
}

TEST(LocalZoneDaylightSaving, FollowsTheSeasonInLocalTexts) {
    // Under this rule the offset is +1 hour in winter and +2 hours from the last Sunday of March
    // to the last Sunday of October, so May gives +02:00 and January gives +01:00.
    RequireTz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(ToIso8601(kMayFirst, Iso8601Format::Extended, TimeZone::Local), "2024-05-01T12:34:56+02:00");
    EXPECT_EQ(ToIso8601(kJanuaryFirst, Iso8601Format::Extended, TimeZone::Local), "2024-01-01T11:00:00+01:00");
}

TEST(LocalZoneDaylightSaving, HttpDatesIgnoreTheLocalZone) {
    RequireTz("CET-1CEST,M3.5.0,M10.5.0/3");
    auto const expected = std::chrono::sys_days{std::chrono::year{1994} / 11 / 6} + 8h + 49min + 37s;
    EXPECT_EQ(qor::chrono::FromHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(qor::chrono::FromHttpDate("Sun, 06 Jul 2014 08:49:37 GMT"),
              std::chrono::sys_days{std::chrono::year{2014} / 7 / 6} + 8h + 49min + 37s);
    // The text is written in GMT whatever TZ says, so 10:34:56 UTC stays 10:34:56.
    EXPECT_EQ(qor::chrono::ToHttpDate(kMayFirst), "Wed, 01 May 2024 10:34:56 GMT");
}

TEST(LocalZoneDaylightSaving, ThreadsAlternatingZonesGetConsistentTexts) {
    RequireTz("CET-1CEST,M3.5.0,M10.5.0/3");
    // Both threads keep refilling the one-hour cache for their own zone.
    auto worker = [](TimeZone first, std::vector<std::string>* failures) {
        for (int i = 0; i < 2000; ++i) {
            TimeZone const zone = (i % 2 == 0) ? first : (first == TimeZone::Utc ? TimeZone::Local : TimeZone::Utc);
            // Steps of 7 s over 2000 iterations span 13993 s, about 3.9 hours, so the times cross
            // several hour boundaries.
            auto const t = kMayFirst + std::chrono::seconds(i * 7);
            std::string const text = ToIso8601(t, Iso8601Format::Extended, zone);
            auto const [instant, offset] = qor::chrono::SplitIso8601(text);
            // Each text must read back to the same instant with its zone's offset: 0 for UTC, and
            // 120 for the local zone under summer time.
            if (instant != t || offset != (zone == TimeZone::Utc ? 0 : 120)) {
                failures->push_back(text);
            }
        }
    };
    // Each thread has its own vector, so the threads need no locking when they push.
    std::vector<std::string> utc_failures;
    std::vector<std::string> local_failures;
    std::thread a(worker, TimeZone::Utc, &utc_failures);
    std::thread b(worker, TimeZone::Local, &local_failures);
    a.join();
    b.join();
    // The message after << is built only when the expectation fails, so front() is called only on
    // a non-empty vector.
    EXPECT_TRUE(utc_failures.empty()) << utc_failures.front();
    EXPECT_TRUE(local_failures.empty()) << local_failures.front();
}

} // namespace
