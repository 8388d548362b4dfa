/*
 * Tests the ISO 8601 writer and readers. ToIso8601 is checked in each format for UTC. SplitIso8601
 * returns the UTC instant together with the offset in minutes, and FromIso8601 returns only the
 * instant. duration::FromIso8601 reads hour, minute and second components. The reading cases pin
 * the basic and extended forms, fractions of up to nine digits, Z, ±hh, ±hhmm and ±hh:mm, and the
 * exact message naming the field that failed. Further cases cover the limits: years before 1900,
 * instants too large for the time point, and durations whose total overflows.
 */
#include "qor/chrono/Iso8601.h"

#include "testing/MessageOf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using namespace std::chrono_literals;
using qor::chrono::FromIso8601;
using qor::chrono::Iso8601Format;
using qor::chrono::SplitIso8601;
using qor::chrono::TimeZone;
using qor::chrono::ToIso8601;
using TimePoint = std::chrono::system_clock::time_point;

// 2024-05-01T10:34:56Z
constexpr auto kMayFirst = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 10h + 34min + 56s;

using testing_support::MessageOf;

TEST(Iso8601, WritesEachFormatInUtc) {
    struct Case {
        TimePoint t;
        Iso8601Format format;
        char const* expected;
    };
    Case const cases[] = {
        {TimePoint{}, Iso8601Format::Extended, "1970-01-01T00:00:00Z"},
        {TimePoint{}, Iso8601Format::BasicNanoseconds, "19700101T000000.000000000Z"},
        {TimePoint{}, Iso8601Format::ExtendedNanoseconds, "1970-01-01T00:00:00.000000000Z"},
        {kMayFirst + 123456789ns, Iso8601Format::ExtendedNanoseconds, "2024-05-01T10:34:56.123456789Z"},
        {kMayFirst + 123456789ns, Iso8601Format::Extended, "2024-05-01T10:34:56Z"},
        {kMayFirst + 5ns, Iso8601Format::BasicNanoseconds, "20240501T103456.000000005Z"},
        // Before the epoch the fraction counts forward from the earlier second.
        {TimePoint{} - 250ms, Iso8601Format::ExtendedNanoseconds, "1969-12-31T23:59:59.750000000Z"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ToIso8601(c.t, c.format, TimeZone::Utc), c.expected);
    }
    // The overload without a format writes nine fraction digits in extended form, as the expected
    // text shows.
    EXPECT_EQ(ToIso8601(kMayFirst + 1ns, TimeZone::Utc), "2024-05-01T10:34:56.000000001Z");
}

TEST(Iso8601, RejectsUnknownZone) {
    // The value 2 is cast into TimeZone; the writer must report it as unknown and not format
    // anything.
    EXPECT_EQ(MessageOf<std::invalid_argument>(
                  [] { ToIso8601(TimePoint{}, Iso8601Format::Extended, static_cast<TimeZone>(2)); }),
              "Unknown timezone type");
}

TEST(Iso8601, ReadsBothFormsWithFractionsAndOffsets) {
    struct Case {
        char const* text;
        TimePoint instant;
        // This is the offset in minutes east of UTC, as SplitIso8601 returns it: +02:00 is 120 and
        // -0330 is -210.
        int offset;
    };
    // Example: 13:34:56-03 is three hours west, so in UTC it is 16:34:56, which is kMayFirst + 6h.
    // Normalising turns month 13 of 2024 into January 2025, and hour 24 of 30 April into 00:34:56
    // on 1 May, which is kMayFirst - 10h.
    Case const cases[] = {
        {"2024-05-01T12:34:56.5+02:00", kMayFirst + 500ms, 120},
        {"20240501T103456Z", kMayFirst, 0},
        {"2024-05-01T13:34:56-03", kMayFirst + 6h, -180},
        {"2024-05-01T10:34:56Z", kMayFirst, 0},
        {"2024-05-01T10:34:56.123Z", kMayFirst + 123ms, 0},
        {"2024-05-01T10:34:56.123456789Z", kMayFirst + 123456789ns, 0},
        {"20240501T123456.123456789+0200", kMayFirst + 123456789ns, 120},
        {"20240501T070456-0330", kMayFirst, -210},
        {"2024-05-01T16:04:56+05:30", kMayFirst, 330},
        {"2024-05-01T12:34:56+02", kMayFirst, 120},
        // Fields are normalised, not range-checked.
        {"2024-13-01T00:00:00Z", std::chrono::sys_days{std::chrono::year{2025} / 1 / 1}, 0},
        {"2024-04-30T24:34:56Z", kMayFirst - 10h, 0},
        {"1900-01-01T00:00:00Z", std::chrono::sys_days{std::chrono::year{1900} / 1 / 1}, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const [instant, offset] = SplitIso8601(c.text);
        EXPECT_EQ(instant, c.instant);
        EXPECT_EQ(offset, c.offset);
        // Both readers must agree, so FromIso8601 has to yield the same UTC instant that
        // SplitIso8601 returns.
        EXPECT_EQ(FromIso8601(c.text), c.instant);
    }
}

TEST(Iso8601, RoundTripsItsOwnTexts) {
    for (auto format : {Iso8601Format::ExtendedNanoseconds, Iso8601Format::BasicNanoseconds}) {
        // 987654321 ns uses all nine fraction digits, so the round trip shows that neither format
        // loses precision.
        auto const t = kMayFirst + 987654321ns;
        EXPECT_EQ(FromIso8601(ToIso8601(t, format, TimeZone::Utc)), t);
    }
}

TEST(Iso8601, NamesTheFieldThatCouldNotBeRead) {
    struct Case {
        char const* text;
        char const* detail;
    };
    // Each detail sits between the fixed prefix and the input text; an empty detail means the
    // message is just the prefix followed by the text.
    Case const cases[] = {
        {"      ", "invalid ISO8601 format: "},
        {"x024-05-01T10:34:56Z", "error converting the year: "},
        {"2024-xx-01T10:34:56Z", "error converting the month: "},
        {"2024-05-xxT10:34:56Z", "error converting the day: "},
        {"2024-05-01", "error converting the hour: "},
        {"2024-05-01T10", "error converting the minutes: "},
        {"2024-05-01T10:34", "error converting the seconds: "},
        {"2024-05-01T12:34:56", "failed to parse the offset: "},
        {"2024-05-01T12:34:56.5", "failed to parse the offset: "},
        {"2024-05-01T12:34:56X", ""},
        {"2024-05-01T12:34:56+", ""},
        {"2024-05-01T12:34:56x02", "failed to parse the offset: "},
        {"2024-05-01T12:34:56x02:00", ""},
        {"2024-05-01T12:34:56.1234567891Z", ""},
        {"2024-05-01T12:34:56Zjunk", "unexpected text after the zone designator: "},
        {"2024-05-01T12:34:56+02:00:00", "unexpected text after the zone designator: "},
        {"20240501T123456+0200 ", "unexpected text after the zone designator: "},
        {"2024-05-01T12:34:56+24:00", "the offset is out of range: "},
        {"2024-05-01T12:34:56-99", "the offset is out of range: "},
        {"2024-05-01T12:34:56+02:60", "the offset is out of range: "},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { FromIso8601(c.text); }),
                  std::string("Failed to parse ISO 8601 string: ") + c.detail + c.text);
    }
}

TEST(Iso8601, RefusesShortTextsEarlyYearsAndUnrepresentableInstants) {
    // A text that ends inside the year throws std::out_of_range, not the std::invalid_argument
    // used by the field messages.
    EXPECT_THROW(FromIso8601("2024"), std::out_of_range);
    EXPECT_EQ(MessageOf<std::invalid_argument>([] { FromIso8601("1899-12-31T23:59:59Z"); }),
              "Failed to parse ISO 8601 string, the year is before 1900: 1899-12-31T23:59:59Z");
    // Nanoseconds since the epoch end in 2262; a silently wrapped instant would be wrong.
    EXPECT_THROW(FromIso8601("9999-12-31T23:59:59Z"), std::out_of_range);
}

TEST(Iso8601, ShortFieldsNeverReadPastTheEnd) {
    // One-digit fields are not ISO 8601; what matters is a clean result or error.
    EXPECT_EQ(FromIso8601("2024-5-1T1:2:3Z"),
              std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 1h + 2min + 3s);
    // Without Z or an offset, the short form fails with std::invalid_argument, the same type as a
    // missing offset in the full form.
    EXPECT_THROW(FromIso8601("2024-05-01T1:2:3"), std::invalid_argument);
}

TEST(Iso8601Duration, ReadsHoursMinutesAndSeconds) {
    struct Case {
        char const* text;
        std::chrono::nanoseconds expected;
    };
    // PT1H30M is 3600 + 1800 = 5400 s. The reader also accepts an hour without T (P1H), a unit
    // with no number (PTS is zero) and a doubled P (PPT2S is two seconds).
    Case const cases[] = {
        {"PT1H30M", 5400s}, {"PT45S", 45s}, {"P1H", 1h}, {"PT1M2S", 62s},
        {"PTS", 0s},        {"PT0S", 0s},   {"PPT2S", 2s}, {"PT2147483647S", 2147483647s},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qor::chrono::duration::FromIso8601(c.text), c.expected);
    }
}

TEST(Iso8601Duration, RefusesOtherComponentsAndBadTexts) {
    struct Case {
        char const* text;
        char const* message;
    };
    char const* const invalid = "Invalid ISO8601 duration format";
    char const* const unsupported = "Durations with year/month/day components are not supported";
    // Day, month and year letters get their own message, while W, a fraction, a lowercase unit or
    // a trailing number without a unit are invalid; a bare PT is invalid even though PTS reads as
    // zero.
    Case const cases[] = {
        {"PT", invalid},        {"P1D", unsupported}, {"P2M", unsupported}, {"P1Y", unsupported},
        {"PT1.5S", invalid},    {"P1W", invalid},     {"PT1h", invalid},    {"PT12", invalid},
        {"PT1H2", invalid},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { qor::chrono::duration::FromIso8601(c.text); }),
                  c.message);
    }
    // 2147483647 seconds is accepted above, and one more throws std::out_of_range, so each number
    // is bounded at 2^31 − 1.
    EXPECT_THROW(qor::chrono::duration::FromIso8601("PT2147483648S"), std::out_of_range);
    // Each number fits, the total in nanoseconds does not.
    EXPECT_THROW(qor::chrono::duration::FromIso8601("PT2147483647H"), std::out_of_range);
}

} // namespace
