/*
 * Checks the HTTP date conversions against the system's date command and against fixed texts.
 * ToHttpDate must write the same text that date -u prints, and FromHttpDate must read that text
 * back to the same whole second. Fixed cases cover the RFC 850 and asctime forms, how two-digit
 * years are placed relative to the current year, and the exact std::invalid_argument messages.
 * Years the time point cannot hold must throw std::out_of_range.
 */
#include "qor/chrono/HttpDate.h"

#include "testing/MessageOf.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace std::chrono_literals;
using qor::chrono::FromHttpDate;
using qor::chrono::ToHttpDate;
using TimePoint = std::chrono::system_clock::time_point;

// This is the instant 784111777 seconds after the epoch, which the cases below also write out as
// text.
constexpr auto kNov1994 = std::chrono::sys_days{std::chrono::year{1994} / 11 / 6} + 8h + 49min + 37s;

using testing_support::MessageOf;

// What coreutils' date writes for the instant, in the same form.
std::string DateCommand(long long seconds) {
    // LC_ALL=C keeps the weekday and month names in English whatever the host locale is, and -u
    // prints UTC to match the GMT suffix.
    std::string const command =
        "LC_ALL=C date -u -d @" + std::to_string(seconds) + " '+%a, %d %b %Y %H:%M:%S GMT'";
    // Using pclose as the deleter closes the pipe and waits for the child on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        // This text matches no date, so a missing date command shows up as a visible mismatch and
        // does not abort the test.
        return "(date could not run)";
    }
    std::array<char, 128> buffer{};
    std::string output;
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    // date ends its output with a newline, and ToHttpDate does not write one.
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

TEST(HttpDate, WritesWhatDateWritesAndReadsItBack) {
    long long const instants[] = {
        0,           784111777,  // Sun, 06 Nov 1994 08:49:37 GMT
        951782400,   // leap day 2000
        1693526400,  // September
        1704067199,  // last second of 2023
        2147483648,  // past the 32-bit time_t
        -86400 * 365LL, 4102444800, 1718461845,
    };
    for (long long seconds : instants) {
        SCOPED_TRACE(seconds);
        // The extra 999 ms checks that the fraction is dropped, not rounded: the text must still
        // show `seconds`, and reading it back gives the whole second.
        TimePoint const t{std::chrono::seconds(seconds) + 999ms};
        std::string const text = ToHttpDate(t);
        EXPECT_EQ(text, DateCommand(seconds));
        EXPECT_EQ(FromHttpDate(text), TimePoint{std::chrono::seconds(seconds)});
    }
    // This pins the literal text independently of whether the date command is present.
    EXPECT_EQ(ToHttpDate(kNov1994), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(HttpDate, ReadsAllThreeForms) {
    struct Case {
        char const* text;
        TimePoint expected;
    };
    Case const cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kNov1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kNov1994},
        {"Tuesday, 08-Nov-94 08:49:37 GMT", kNov1994 + 48h},
        {"Sun Nov  6 08:49:37 1994", kNov1994},
        {"Wed Nov 16 08:49:37 1994", kNov1994 + 240h},
        // Nothing after the seventh field is examined; the weekday is not checked against the date.
        {"Mon, 06 Nov 1994 08:49:37", kNov1994},
        {"Sun, 06 Nov 1994 08:49:37 GMT and more", kNov1994},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FromHttpDate(c.text), c.expected);
    }
}

TEST(HttpDate, TwoDigitYearsLieAtMostFiftyYearsAhead) {
    // Relative to the current year, as a recipient must read RFC 850 dates.
    std::chrono::year_month_day const today{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    int const year = static_cast<int>(today.year());
    for (int ahead : {-49, -1, 0, 1, 49, 50, 51, 99}) {
        // Example: in 2025, ahead 51 writes the year as 76, which must read as 1976 because 2076
        // is more than fifty years ahead; ahead 50 still reads as 2075.
        int const expected = ahead <= 50 ? year + ahead : year + ahead - 100;
        SCOPED_TRACE(ahead);
        char text[64];
        // Adding 100 before the second % 100 keeps the two digits non-negative, even when ahead is
        // negative.
        std::snprintf(text, sizeof text, "Monday, 01-Mar-%02d 00:00:00 GMT", ((year + ahead) % 100 + 100) % 100);
        EXPECT_EQ(FromHttpDate(text), std::chrono::sys_days{std::chrono::year{expected} / 3 / 1});
    }
}

TEST(HttpDate, ReportsUnreadableTextsAndUnknownNames) {
    struct Case {
        char const* text;
        std::string message;
    };
    // A lowercase month reaches the month lookup and is named in the message, while a lowercase
    // weekday fails the overall pattern and gets the generic message.
    Case const cases[] = {
        {"Sud, 06 Nov 1994 08:49:37 GMT",
         "Failed to parse the weekday 'Sud' of the HTTP timestamp: Sud, 06 Nov 1994 08:49:37 GMT"},
        {"Sun, 06 Jly 1994 08:49:37 GMT",
         "Failed to parse the month 'Jly' of the HTTP timestamp: Sun, 06 Jly 1994 08:49:37 GMT"},
        {"Sun 06 Nov 1994", "Failed to interpret date string as HTTP timestamp: Sun 06 Nov 1994"},
        {"", "Failed to interpret date string as HTTP timestamp: "},
        {"Sun, 06 nov 1994 08:49:37 GMT",
         "Failed to parse the month 'nov' of the HTTP timestamp: Sun, 06 nov 1994 08:49:37 GMT"},
        {"sun, 06 Nov 1994 08:49:37 GMT", "Failed to interpret date string as HTTP timestamp: sun, 06 Nov 1994 08:49:37 GMT"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { FromHttpDate(c.text); }), c.message);
    }
}

TEST(HttpDate, RefusesInstantsBeyondTheTimePoint) {
    // The year 9994 is beyond what the time point can hold, so reading it must throw and not wrap
    // around.
    EXPECT_THROW(FromHttpDate("Sun, 06 Nov 9994 08:49:37 GMT"), std::out_of_range);
}

} // namespace
