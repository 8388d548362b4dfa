#include "halvoran/application/core/DateTime.h"

#include "testing/ScopedEnv.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <stdexcept>

namespace Halvoran::Application::Core::DateTime {
namespace {

namespace pt = boost::posix_time;
namespace greg = boost::gregorian;

constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t ntp1970 = 2208988800ull << 32;

pt::ptime At(int year, int month, int day, int hour, int minute, int second, int micros = 0)
{
    return pt::ptime(greg::date(year, month, day), pt::time_duration(hour, minute, second) + pt::microseconds(micros));
}

template <typename F>
void ExpectThrowWithMessage(F&& f, std::string const& message)
{
    try {
        f();
        FAIL() << "no exception";
    } catch (std::exception const& e) {
        EXPECT_EQ(e.what(), message);
    }
}

TEST(DateTime, EpochConstant)
{
    EXPECT_EQ(PTIME_EPOCH, At(1970, 1, 1, 0, 0, 0));
}

TEST(DateTime, PosixTimeToEpochTimeInEveryUnit)
{
    struct Case {
        pt::ptime time;
        QzTimeUnit unit;
        std::uint64_t count;
    } const cases[] = {
        {At(1970, 1, 1, 0, 0, 1, 500000), QzTimeUnit::Seconds, 1},
        {At(1970, 1, 1, 0, 0, 1, 500000), QzTimeUnit::Milliseconds, 1500},
        {At(1970, 1, 1, 0, 0, 1, 500000), QzTimeUnit::Microseconds, 1500000},
        {At(1970, 1, 1, 0, 0, 1, 500000), QzTimeUnit::Nanoseconds, 1500000000},
        {At(1970, 1, 1, 0, 0, 1, 500000), static_cast<QzTimeUnit>(9), 1},
        {At(1969, 12, 31, 23, 59, 59), QzTimeUnit::Seconds, 0},
        {At(1969, 12, 31, 23, 59, 59), QzTimeUnit::Nanoseconds, 0},
        {pt::ptime(pt::neg_infin), QzTimeUnit::Milliseconds, 0},
        {pt::ptime(pt::not_a_date_time), QzTimeUnit::Milliseconds, 9223372036854775},
        {pt::ptime(pt::pos_infin), QzTimeUnit::Microseconds, 9223372036854775807},
        {pt::ptime(pt::pos_infin), QzTimeUnit::Nanoseconds, std::numeric_limits<std::uint64_t>::max()},
        // Beyond 2554 nanoseconds no longer fit in 64 bits.
        {At(2600, 1, 1, 0, 0, 0), QzTimeUnit::Nanoseconds, std::numeric_limits<std::uint64_t>::max()},
        {At(2500, 1, 1, 0, 0, 0), QzTimeUnit::Nanoseconds, 16725225600000000000u},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(pt::to_simple_string(c.time) + " unit " + std::to_string(static_cast<int>(c.unit)));
        EXPECT_EQ(PosixTimeToEpochTime(c.time, c.unit), c.count);
    }
    EXPECT_EQ(PosixTimeToTimeT(At(2024, 3, 5, 14, 3, 27)), 1709647407u);
}

TEST(DateTime, EpochTimeToPosixTimeInEveryUnit)
{
    struct Case {
        std::uint64_t count;
        QzTimeUnit unit;
        pt::ptime time;
    } const cases[] = {
        {1709647407, QzTimeUnit::Seconds, At(2024, 3, 5, 14, 3, 27)},
        {1500, QzTimeUnit::Milliseconds, At(1970, 1, 1, 0, 0, 1, 500000)},
        {1500001, QzTimeUnit::Microseconds, At(1970, 1, 1, 0, 0, 1, 500001)},
        {1500000001, QzTimeUnit::Nanoseconds, At(1970, 1, 1, 0, 0, 1, 500000)},
        {12345, static_cast<QzTimeUnit>(9), PTIME_EPOCH},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(EpochTimeToPosixTime(c.count, c.unit), c.time);
    }
    EXPECT_THROW(EpochTimeToPosixTime(std::numeric_limits<std::uint64_t>::max(), QzTimeUnit::Seconds),
                 std::out_of_range);
}

TEST(DateTime, NtpConversions)
{
    EXPECT_EQ(EpochTimeToNtpTime(0, QzTimeUnit::Seconds), ntp1970);
    EXPECT_EQ(EpochTimeToNtpTime(1500, static_cast<QzTimeUnit>(9)), ntp1970);
    EXPECT_EQ(EpochTimeToNtpTime(1500, QzTimeUnit::Milliseconds), (2208988801ull << 32) + 2147483648u);
    EXPECT_EQ(EpochTimeToNtpTime(1500000, QzTimeUnit::Microseconds), (2208988801ull << 32) + 2147483648u);
    EXPECT_EQ(EpochTimeToNtpTime(1500000999, QzTimeUnit::Nanoseconds), (2208988801ull << 32) + 2147483648u);

    std::uint64_t const oneAndAHalf = (2208988801ull << 32) + 2147483648u;
    EXPECT_EQ(NtpTimeToEpochTime(oneAndAHalf, QzTimeUnit::Seconds), 1u);
    EXPECT_EQ(NtpTimeToEpochTime(oneAndAHalf, QzTimeUnit::Milliseconds), 1500u);
    EXPECT_EQ(NtpTimeToEpochTime(oneAndAHalf, QzTimeUnit::Microseconds), 1500000u);
    EXPECT_EQ(NtpTimeToEpochTime(oneAndAHalf, QzTimeUnit::Nanoseconds), 1500000000u);
    EXPECT_EQ(NtpTimeToEpochTime(oneAndAHalf, static_cast<QzTimeUnit>(9)), 0u);
    EXPECT_EQ(NtpTimeToEpochTime((2208988801ull << 32) + 1, QzTimeUnit::Microseconds), 1000000u);
    EXPECT_EQ(NtpTimeToEpochTime(ntp1970, QzTimeUnit::Seconds), 0u);
    EXPECT_THROW(NtpTimeToEpochTime(ntp1970 - 1, QzTimeUnit::Seconds), std::domain_error);
}

TEST(DateTime, NtpRoundTripKeepsMicroseconds)
{
    for (std::uint64_t micros : {0ull, 1ull, 999999ull, 1709647407123456ull}) {
        SCOPED_TRACE(micros);
        auto const ntp = EpochTimeToNtpTime(micros, QzTimeUnit::Microseconds);
        auto const back = NtpTimeToEpochTime(ntp, QzTimeUnit::Microseconds);
        // The fraction is truncated twice, so a microsecond may be lost.
        EXPECT_LE(micros - back, 1u);
    }
}

TEST(DateTime, Iso8601Texts)
{
    auto const whole = At(2024, 3, 5, 14, 3, 27);
    auto const quarter = At(2024, 3, 5, 14, 3, 27, 250000);
    struct Case {
        std::string text;
        std::string expected;
    } const cases[] = {
        {PosixTimeToUtcIso8601(whole), "20240305T140327Z"},
        {PosixTimeToUtcIso8601(quarter), "20240305T140327.250000Z"},
        {PosixTimeToUtcIso8601Ex(quarter), "2024-03-05T14:03:27.250000Z"},
        {PosixTimeToUtcIso8601Ex(whole), "2024-03-05T14:03:27Z"},
        {PosixTimeToLocalIso8601(quarter, KeepFractionalSeconds), "20240305T140327.250000"},
        {PosixTimeToLocalIso8601(quarter, DropFractionalSeconds), "20240305T140327"},
        {PosixTimeToLocalIso8601(quarter, static_cast<FractionalSecondsOption>(7)), "20240305T140327"},
        {PosixTimeToUtcIso8601(pt::ptime(pt::not_a_date_time)), "not-a-date-timeZ"},
        {PosixTimeToUtcIso8601Ex(pt::ptime(pt::pos_infin)), "+infinityZ"},
        {PosixTimeToLocalIso8601(pt::ptime(pt::neg_infin), DropFractionalSeconds), "-infinity"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(DateTime, ParseIso8601)
{
    auto const quarter = At(2024, 3, 5, 14, 3, 27, 250000);
    pt::ptime const invalid(pt::not_a_date_time);
    struct Case {
        char const* text;
        bool extended;
        pt::ptime expected;
    } const cases[] = {
        {"2024-03-05T14:03:27.25Z", true, quarter},
        {"2024-03-05T14:03:27.25", true, quarter},
        // An offset names the instant: 14:03 at +02:00 is 12:03 UTC.
        {"2024-03-05T14:03:27.25+02:00", true, At(2024, 3, 5, 12, 3, 27, 250000)},
        {"2024-03-05T14:03:27-01:30", true, At(2024, 3, 5, 15, 33, 27)},
        {"2024-03-05T00:30:00+0100", true, At(2024, 3, 4, 23, 30, 0)},
        {"2024-03-05T14:03:27+00", true, At(2024, 3, 5, 14, 3, 27)},
        {"2024-03-05T14:03:27+2:00", true, invalid},
        {"2024-03-05T14:03:27+24:00", true, invalid},
        {"2024-03-05T14:03:27+02:60", true, invalid},
        {"2024-03-05T14:03:27+02:00x", true, invalid},
        {"abc", true, invalid},
        {"", true, invalid},
        {"2024-13-05T14:03:27Z", true, invalid},
        {"2024-03-32T14:03:27Z", true, invalid},
        {"1300-03-05T14:03:27Z", true, invalid},
        // Past the last day the date library can print.
        {"9999-12-31T24:00:00Z", true, invalid},
        {"9999-12-31T23:00:00-01:00", true, invalid},
        {"1400-01-01T00:30:00+01:00", true, invalid},
        {"9999-12-31T23:59:59Z", true, At(9999, 12, 31, 23, 59, 59)},
        {"20240305T140327Z", false, At(2024, 3, 5, 14, 3, 27)},
        {"20240305T140327.1234567Z", false, At(2024, 3, 5, 14, 3, 27, 123456)},
        {"20240305T140327+0530", false, At(2024, 3, 5, 8, 33, 27)},
        {"20240305", false, At(2024, 3, 5, 0, 0, 0)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const parsed = c.extended ? ParseUtcIsoExtendedTime(c.text) : ParseUtcIsoTime(c.text);
        EXPECT_EQ(parsed, c.expected) << pt::to_simple_string(parsed);
    }
    EXPECT_EQ(PosixTimeFromUtcIso8601Ex("2024-03-05T14:03:27.25Z"), quarter);
    EXPECT_EQ(PosixTimeFromUtcIso8601("20240305T140327.25Z"), quarter);
    EXPECT_EQ(UtcIso8601ExToSecondsSinceEpoch("2024-03-05T14:03:27.25Z"), 1709647407u);
    EXPECT_EQ(UtcIso8601ExToNanosecondsSinceEpoch("2024-03-05T14:03:27.25Z"), 1709647407250000000u);
}

TEST(DateTime, StrftimeTexts)
{
    auto const time = At(2024, 3, 5, 14, 3, 27, 500000);
    {
        // A zone two hours east of UTC, given by rule so no zone file is read.
        testing_support::ScopedEnv env;
        env.Set("TZ", "UTC-2");
        ::tzset();
        EXPECT_EQ(LocalTimeToUtc(time, "%Y-%m-%d %H:%M:%S"), "2024-03-05 14:03:27");
        EXPECT_EQ(UtcToLocalTime(time, "%Y-%m-%d %H:%M:%S"), "2024-03-05 16:03:27");
    }
    ::tzset();
}

TEST(DateTime, StrftimeFailures)
{
    auto const time = At(2024, 3, 5, 14, 3, 27);
    struct Case {
        pt::ptime time;
        char const* format;
        std::string local;
        std::string utc;
    } const cases[] = {
        {time, nullptr, "DateTime::LocalTimeToUtc - provided format cannot be null or empty",
         "DateTime::UtcToLocalTime - provided format cannot be null or empty"},
        {time, "", "DateTime::LocalTimeToUtc - provided format cannot be null or empty",
         "DateTime::UtcToLocalTime - provided format cannot be null or empty"},
        {At(1969, 12, 31, 0, 0, 0), "%Y", "DateTime::LocalTimeToUtc - localTime cannot be before epoch time",
         "DateTime::UtcToLocalTime - utcTime cannot be before epoch time"},
        {pt::ptime(pt::neg_infin), "%Y", "DateTime::LocalTimeToUtc - localTime cannot be before epoch time",
         "DateTime::UtcToLocalTime - utcTime cannot be before epoch time"},
        {pt::ptime(pt::not_a_date_time), "%Y", "DateTime::LocalTimeToUtc - localTime is not a printable value",
         "DateTime::UtcToLocalTime - utcTime is not a printable value"},
        {pt::ptime(pt::pos_infin), "%Y", "DateTime::LocalTimeToUtc - localTime is not a printable value",
         "DateTime::UtcToLocalTime - utcTime is not a printable value"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.local);
        ExpectThrowWithMessage([&] { LocalTimeToUtc(c.time, c.format); }, c.local);
        ExpectThrowWithMessage([&] { UtcToLocalTime(c.time, c.format); }, c.utc);
    }
    // A text that does not fit in 255 characters cannot be formatted.
    std::string const tooLong(256, 'x');
    ExpectThrowWithMessage([&] { LocalTimeToUtc(time, tooLong.c_str()); },
                           "DateTime::LocalTimeToUtc - failed to format utc gtime time pointer to string");
    ExpectThrowWithMessage([&] { UtcToLocalTime(time, tooLong.c_str()); },
                           "DateTime::UtcToLocalTime - failed to format localtime time pointer to string");
    EXPECT_EQ(LocalTimeToUtc(time, std::string(255, 'x').c_str()), std::string(255, 'x'));
}

TEST(DateTime, RescaleRound)
{
    struct Case {
        std::int64_t a, b, c;
        int mode;
        std::int64_t expected;
    } const cases[] = {
        {3, 1, 2, 0, 1},
        {3, 1, 2, 1, 2},
        {3, 1, 2, 2, 1},
        {3, 1, 2, 3, 2},
        {3, 1, 2, 5, 2},
        {-3, 1, 2, 0, -1},
        {-3, 1, 2, 1, -2},
        {-3, 1, 2, 2, -2},
        {-3, 1, 2, 3, -1},
        {-3, 1, 2, 5, -2},
        {int64Max, 1, 2, 8192 + 5, int64Max},
        {int64Min, 1, 2, 8192 + 5, int64Min},
        {int64Min, 1, 2, 5, int64Min},
        {7, 1, 0, 0, int64Min},
        {7, 1, -1, 0, int64Min},
        {7, -1, 1, 0, int64Min},
        {7, 1, 2, 4, int64Min},
        {7, 1, 2, 6, int64Min},
        {7, 1, 2, 8192 + 4, int64Min},
        // 90 kHz media ticks to nanoseconds and back.
        {90000, 1000000000, 90000, 5, 1000000000},
        {1000000001, 90000, 1000000000, 5, 90000},
        // a above 2^31 with small b and c.
        {10000000000, 3, 7, 0, 4285714285},
        {10000000000, 3, 7, 1, 4285714286},
        // 128-bit product.
        {int64Max / 2, 1000000000000, 1000000000000, 0, int64Max / 2},
        {4611686018427387904, 6, 4, 0, 6917529027641081856},
        {-4611686018427387904, 3, 4, 2, -3458764513820540928},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " * " + std::to_string(c.b) + " / " + std::to_string(c.c) + " mode " +
                     std::to_string(c.mode));
        EXPECT_EQ(Media::RescaleRound(c.a, c.b, c.c, c.mode), c.expected);
    }
    EXPECT_EQ(Media::Rescale(3, 1, 2), 2);
    EXPECT_EQ(Media::Rescale(-3, 1, 2), -2);
}

} // namespace
} // namespace Halvoran::Application::Core::DateTime
