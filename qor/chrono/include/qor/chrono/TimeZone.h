// Time zones and calendar-time conversion shared by the date formats.
//
// ToCalendarTime keeps the calendar time of one hour of one zone in a
// process-wide cache guarded by a mutex, so repeated conversions within an hour
// (a log clock ticking once a second) never call into the time-zone database.
// Every function is safe to call from any thread.
#pragma once

#include "qor/chrono/Export.h"

#include <chrono>
#include <ctime>

namespace qor::chrono {

enum class TimeZone : int {
    Local = 0,  // the host's local time zone
    Utc = 1,
};

// Calendar time of `t` in `zone`, whole seconds. Throws std::invalid_argument
// for a zone other than Local or Utc, std::runtime_error when the system
// cannot convert the instant.
QOR_CHRONO_API std::tm ToCalendarTime(std::chrono::system_clock::time_point t, TimeZone zone);

// `seconds` since the epoch, as file times are given.
QOR_CHRONO_API std::chrono::system_clock::time_point FileTimePointToSystemTimePoint(long seconds);

} // namespace qor::chrono
