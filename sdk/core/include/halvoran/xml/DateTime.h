// Xml::DateTime: one posix time with the XML date-time text form
// "YYYY-MM-DDTHH:MM:SS[.ffffff]Z". A value type; copies are independent.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace Halvoran::Xml {

class InvalidValueException : public std::runtime_error {
public:
    explicit InvalidValueException(std::string const& message) : std::runtime_error(message) {}
};

// Reads a date, an optional "T" and a time, and an optional trailing "Z":
// "2024-03-05T14:03:27.5Z", "2024/Mar/05T14:03:27". A time is required, at
// most 24 hours either way, and the result must lie in the years 1400 to 9999.
// Throws InvalidValueException "DateTime was invalid: " + the reason.
boost::posix_time::ptime FromString(std::string const& text);

class DateTime {
public:
    // Not-a-date-time.
    DateTime();
    // The whole seconds of the time point; the sub-second part is dropped.
    explicit DateTime(std::chrono::system_clock::time_point time);
    // As FromString.
    explicit DateTime(std::string const& text);

    DateTime(DateTime const& other);
    DateTime& operator=(DateTime const& other);
    ~DateTime();

    // Whole seconds since 1970; time_point max() for not-a-date-time and
    // +infinity, min() for -infinity. Throws InvalidValueException for a time
    // the time point cannot hold (before 1678 or after 2261).
    std::chrono::system_clock::time_point ToTimePoint() const;
    std::string ToString() const;

    // Ordered by microsecond count: -infinity first, then every time, then
    // not-a-date-time, then +infinity.
    friend bool operator==(DateTime const& a, DateTime const& b);
    friend bool operator!=(DateTime const& a, DateTime const& b);
    friend bool operator<(DateTime const& a, DateTime const& b);
    friend bool operator>(DateTime const& a, DateTime const& b);
    friend bool operator<=(DateTime const& a, DateTime const& b);
    friend bool operator>=(DateTime const& a, DateTime const& b);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Xml
