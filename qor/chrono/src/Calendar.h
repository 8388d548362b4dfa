// Calendar arithmetic shared by the date formats.
#pragma once

#include "qor/chrono/TimeZone.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace qor::chrono::detail {

// Calendar time of `seconds` since the epoch in `zone` (gmtime_r or localtime_r).
void Convert(long const& seconds, std::tm* out, TimeZone zone);

// Whole seconds of `t`, rounded down, so that the fraction is never negative.
std::int64_t FloorSeconds(std::chrono::system_clock::time_point t);

// The instant of a UTC calendar time. Fields are normalised as timegm does
// (month 13 is January of the next year, hour 24 the next day). Throws
// std::out_of_range naming `text` when the instant does not fit the time point.
std::chrono::system_clock::time_point FromUtcFields(std::int64_t year, std::int64_t month,
                                                    std::int64_t day, std::int64_t hour,
                                                    std::int64_t minute, std::int64_t second,
                                                    std::int64_t nanoseconds,
                                                    std::int64_t offset_seconds,
                                                    std::string const& text);

} // namespace qor::chrono::detail
