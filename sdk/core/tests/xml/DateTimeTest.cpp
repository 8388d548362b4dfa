/*
 * Tests for Xml::DateTime and FromString. Accepted texts include ISO times with either case of Z,
 * month names, and fractions cut to microseconds. Rejected texts throw InvalidValueException with
 * the message prefix "DateTime was invalid: ". Other tests cover printing, conversion to
 * system_clock, independent copies, and ordering against not-a-date-time. At() builds each
 * expected ptime.
 */
#include "halvoran/xml/DateTime.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

namespace Halvoran::Xml {
namespace {

namespace pt = boost::posix_time;

pt::ptime At(int year, int month, int day, int hour, int minute, int second, int micros = 0)
{
    // The micros are added to the duration, so At(..., 500000) means .5 s.
    return pt::ptime(boost::gregorian::date(year, month, day),
                     pt::time_duration(hour, minute, second) + pt::microseconds(micros));
}

TEST(XmlDateTime, FromStringAcceptsDatesWithTime)
{
    struct Case {
        char const* text;
        pt::ptime expected;
    } const cases[] = {
        {"2024-03-05T14:03:27.5z", At(2024, 3, 5, 14, 3, 27, 500000)},
        {"2024-03-05T14:03:27Z", At(2024, 3, 5, 14, 3, 27)},
        {"2024/Mar/05T14:03:27", At(2024, 3, 5, 14, 3, 27)},
        {"2024-march-05T01:02:03.1234567", At(2024, 3, 5, 1, 2, 3, 123456)},
    };
    // "1234567" expects 123456: the seventh fraction digit is dropped, not rounded up.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FromString(c.text), c.expected);
    }
}

TEST(XmlDateTime, FromStringRejectsWithReason)
{
    // Every text here must be rejected; the inner comments group them by cause.
    for (char const* text : {"", "2024-03-05", "2024-13-05T00:00:00", "2024-03-05T", "Z", "garbage",
                             // beyond a day, or past the calendar's end: ToString could not print them
                             "2024-03-05T25:00:00", "2024-03-05T-24:00:01", "2024-03-05T2147483647:00",
                             "2024-03-05T99999999999:00", "9999-12-31T24:00:00",
                             // fields that would overflow inside the date library's number conversion
                             "!0:*02002", "2024-03-000005T00:00:00", "2024-03-05T00:000061", "2024-03-05T+1:00"}) {
        SCOPED_TRACE(text);
        try {
            FromString(text);
            FAIL() << "no exception";
        } catch (InvalidValueException const& e) {
            // rfind(prefix, 0) == 0 tests only the prefix, since the reason after it varies per
            // text.
            EXPECT_EQ(std::string(e.what()).rfind("DateTime was invalid: ", 0), 0u) << e.what();
        }
    }
    try {
        DateTime{std::string()};
        FAIL() << "no exception";
    } catch (InvalidValueException const& e) {
        // An empty string given to the constructor has one exact message.
        EXPECT_STREQ(e.what(), "DateTime was invalid: DateTime string was empty");
    }
}

TEST(XmlDateTime, TextAndTimePoint)
{
    using namespace std::chrono;
    // The .999999999 s part is dropped, not rounded up: both the text and the time point come back
    // as whole second 27.
    DateTime const time(system_clock::time_point(nanoseconds(1709647407999999999)));
    EXPECT_EQ(time.ToString(), "2024-03-05T14:03:27Z");
    EXPECT_EQ(time.ToTimePoint().time_since_epoch(), seconds(1709647407));
    // A parsed fraction prints with six digits.
    EXPECT_EQ(DateTime("2024-03-05T14:03:27.25Z").ToString(), "2024-03-05T14:03:27.250000Z");
    // A default DateTime is not-a-date-time, and ToString still appends Z to its name.
    EXPECT_EQ(DateTime().ToString(), "not-a-date-timeZ");
}

TEST(XmlDateTime, EveryAcceptedTextPrintsAndTimePointsStayInRange)
{
    // Hour 24 and negative hours are accepted and roll into the next or previous day.
    EXPECT_EQ(DateTime("2024-03-05T24:00:00").ToString(), "2024-03-06T00:00:00Z");
    EXPECT_EQ(DateTime("2024-03-05T-01:00").ToString(), "2024-03-04T23:00:00Z");
    EXPECT_EQ(DateTime("9999-12-31T23:59:59").ToString(), "9999-12-31T23:59:59Z");
    // 9214646399 s still fits in system_clock's signed 64-bit nanoseconds, which end in April
    // 2262.
    EXPECT_EQ(DateTime("2261-12-31T23:59:59").ToTimePoint().time_since_epoch(), std::chrono::seconds(9214646399));
    for (char const* text : {"2262-04-12T00:00:00", "9999-12-31T23:59:59", "1677-09-21T00:00:00"}) {
        SCOPED_TRACE(text);
        DateTime const time(text);
        // Times past April 2262 or before late 1677 do not fit in 64-bit nanoseconds, so
        // ToTimePoint throws.
        EXPECT_THROW(time.ToTimePoint(), InvalidValueException);
    }
}

TEST(XmlDateTime, CopiesAreIndependent)
{
    DateTime a("2024-03-05T14:03:27Z");
    DateTime b(a);
    DateTime c;
    c = a;
    // Reassigning a must leave both the copy-constructed b and the copy-assigned c unchanged.
    a = DateTime("2000-01-01T00:00:00Z");
    EXPECT_EQ(b.ToString(), "2024-03-05T14:03:27Z");
    EXPECT_EQ(c, b);
    EXPECT_NE(a, b);
}

TEST(XmlDateTime, OrderPlacesSpecialValues)
{
    DateTime const early("1999-01-01T00:00:00Z");
    DateTime const late("2024-01-01T00:00:00Z");
    DateTime const notATime;
    EXPECT_LT(early, late);
    EXPECT_GT(late, early);
    EXPECT_LE(early, early);
    EXPECT_GE(late, early);
    // Not-a-date-time sorts after ordinary times. It equals itself but is not less than itself.
    EXPECT_LT(late, notATime);
    EXPECT_EQ(notATime, DateTime());
    EXPECT_FALSE(notATime < DateTime());
}

} // namespace
} // namespace Halvoran::Xml
