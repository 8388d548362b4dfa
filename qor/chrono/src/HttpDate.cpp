/*
 * Writes and reads HTTP dates on top of the shared calendar helpers. ToHttpDate floors the instant
 * to whole seconds, converts it in UTC and prints the IMF fixed form from the name tables.
 * FromHttpDate tries the accepted layouts with sscanf in turn, checks the scanned month and
 * weekday against maps built on first use, and passes the numeric fields to FromUtcFields.
 * FromUtcFields normalises those fields and refuses instants the time point cannot hold.
 */
#include "qor/chrono/HttpDate.h"

#include "Calendar.h"

#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string_view>

namespace qor::chrono {
namespace {

// Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January); the maps below reuse these literals
// as keys.
constexpr std::array<char const*, 7> kWeekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<char const*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A function-local static is initialised only once, even when first called from several threads.
// Its string_view keys point at string literals. Short and full names map to the same index
// because RFC 850 spells the weekday out.
std::map<std::string_view, int> const& GetWeekdayMap() {
    static std::map<std::string_view, int> const map = [] {
        static constexpr std::array<char const*, 7> kFullNames{
            "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        std::map<std::string_view, int> names;
        for (int i = 0; i < 7; ++i) {
            names.emplace(kWeekdays[i], i);
            names.emplace(kFullNames[i], i);
        }
        return names;
    }();
    return map;
}

std::map<std::string_view, int> const& GetMonthMap() {
    static std::map<std::string_view, int> const map = [] {
        std::map<std::string_view, int> names;
        for (int i = 0; i < 12; ++i) {
            names.emplace(kMonths[i], i);
        }
        return names;
    }();
    return map;
}

// The year with the last two digits `yy` that lies at most 50 years after
// `current_year` and less than 50 years before it.
unsigned TwoDigitYear(unsigned yy, int current_year) {
    // With current year 2024: yy 94 gives 2094, which is beyond 2074, so it becomes 1994. yy 30
    // gives 2030 and is kept. yy 74 gives 2074, exactly 50 ahead, and is kept.
    int year = current_year - current_year % 100 + static_cast<int>(yy);
    if (year > current_year + 50) {
        year -= 100;
    } else if (year <= current_year - 50) {
        year += 100;
    }
    return static_cast<unsigned>(year);
}

int CurrentUtcYear() {
    std::tm now{};
    // Reads the system clock, so the same RFC 850 text resolves to a later century as the years
    // pass.
    detail::Convert(detail::FloorSeconds(std::chrono::system_clock::now()), &now, TimeZone::Utc);
    return now.tm_year + 1900;
}

} // namespace

std::string ToHttpDate(std::chrono::system_clock::time_point t) {
    std::tm calendar{};
    // Flooring keeps an instant before the epoch in the second it lies in, rather than rounding it
    // up toward zero.
    detail::Convert(detail::FloorSeconds(t), &calendar, TimeZone::Utc);
    std::array<char, 64> buffer{};
    int const length = std::snprintf(buffer.data(), buffer.size(), "%s, %02d %s %4d %02d:%02d:%02d GMT",
                                     kWeekdays.at(calendar.tm_wday), calendar.tm_mday,
                                     kMonths.at(calendar.tm_mon), calendar.tm_year + 1900,
                                     calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::chrono::system_clock::time_point FromHttpDate(std::string const& text) {
    char weekday[10] = {};
    char month[4] = {};
    unsigned day = 0;
    unsigned year = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    char const* const input = text.c_str();
    // Only seven filled conversions mean a layout matched. The bracket sets let through only
    // letters used in the names, and the widths bound the copies into the buffers. The asctime
    // layout is tried twice: two spaces and one digit for days below ten, then one space and two
    // digits.
    if (std::sscanf(input, "%3[FMSTWadehinortu], %2u %3[ADFJMNOSabceglnoprtuvy] %4u %2u:%2u:%2u GMT",
                    weekday, &day, month, &year, &hour, &minute, &second) == 7) {
    } else if (std::sscanf(input, "%9[FMSTWadehinorstuy], %2u-%3[ADFJMNOSabceglnoprtuvy]-%2u %2u:%2u:%2u GMT",
                           weekday, &day, month, &year, &hour, &minute, &second) == 7) {
        year = TwoDigitYear(year, CurrentUtcYear());
    } else if (std::sscanf(input, "%3[FMSTWadehinortu] %3[ADFJMNOSabceglnoprtuvy]  %1u %2u:%2u:%2u %4u GMT",
                           weekday, month, &day, &hour, &minute, &second, &year) == 7 ||
               std::sscanf(input, "%3[FMSTWadehinortu] %3[ADFJMNOSabceglnoprtuvy] %2u %2u:%2u:%2u %4u GMT",
                           weekday, month, &day, &hour, &minute, &second, &year) == 7) {
    } else {
        throw std::invalid_argument("Failed to interpret date string as HTTP timestamp: " + text);
    }

    // Any three allowed letters reach this lookup, and the map refuses those that name no month.
    // Its zero-based index needs the + 1 below.
    auto const month_entry = GetMonthMap().find(month);
    if (month_entry == GetMonthMap().end()) {
        throw std::invalid_argument(std::string("Failed to parse the month '") + month +
                                    "' of the HTTP timestamp: " + text);
    }
    // The weekday is checked only as a name and is never compared with the weekday of the date.
    if (GetWeekdayMap().find(weekday) == GetWeekdayMap().end()) {
        throw std::invalid_argument(std::string("Failed to parse the weekday '") + weekday +
                                    "' of the HTTP timestamp: " + text);
    }
    // A day past the month's end carries forward, so Feb 30 of a common year becomes Mar 2.
    return detail::FromUtcFields(year, month_entry->second + 1, day, hour, minute, second, 0, 0, text);
}

} // namespace qor::chrono
