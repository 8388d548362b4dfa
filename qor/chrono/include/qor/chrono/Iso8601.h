// ISO 8601 date-times (both ways) and durations (reading only).
//
// All functions are thread-safe; writing goes through the calendar-time cache
// of ToCalendarTime.
#pragma once

#include "qor/chrono/Export.h"
#include "qor/chrono/TimeZone.h"

#include <chrono>
#include <string>
#include <utility>

namespace qor::chrono {

enum class Iso8601Format : int {
    Extended = 0,             // 2024-05-01T12:34:56Z
    ExtendedNanoseconds = 1,  // 2024-05-01T12:34:56.123456789Z
    BasicNanoseconds = 2,     // 20240501T123456.123456789Z
};

// The zone designator is always in extended form (Z, +02:00, -03:30), also
// after a basic-form date and time.
QOR_CHRONO_API std::string ToIso8601(std::chrono::system_clock::time_point t,
                                     Iso8601Format format, TimeZone zone);
QOR_CHRONO_API std::string ToIso8601(std::chrono::system_clock::time_point t, TimeZone zone);

// The instant of an ISO 8601 date-time in basic or extended form, with an
// optional fraction of one to nine digits and a designator (Z, +hh, +hhmm,
// +hh:mm). Throws std::out_of_range for a text shorter than five characters
// or an instant beyond the range of the time point, std::invalid_argument for
// anything else that cannot be read.
QOR_CHRONO_API std::chrono::system_clock::time_point FromIso8601(std::string const& text);

// The instant and the text's offset from UTC in minutes (positive east of UTC).
QOR_CHRONO_API std::pair<std::chrono::system_clock::time_point, int>
SplitIso8601(std::string const& text);

namespace duration {

// An ISO 8601 duration of hours, minutes and seconds (PT1H30M). Years, months,
// weeks and days are refused with std::invalid_argument; a number beyond a
// 32-bit integer or a total beyond the nanosecond range with std::out_of_range.
QOR_CHRONO_API std::chrono::nanoseconds FromIso8601(std::string const& text);

} // namespace duration
} // namespace qor::chrono
