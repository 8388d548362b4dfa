// Conversions between posix times (microsecond resolution, with the special
// values not-a-date-time and the two infinities), counts since
// 1970-01-01 00:00:00 UTC, 64-bit NTP time stamps, ISO 8601 texts and
// strftime texts, plus 64-bit rescaling for media time bases.
//
// Free functions without state; safe to call from any thread.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <string>

namespace Halvoran::Application::Core::DateTime {

enum class QzTimeUnit : std::int32_t {
    Seconds = 0,
    Milliseconds = 1,
    Microseconds = 2,
    Nanoseconds = 3,
};

// 0 keeps the fractional seconds, any other value drops them.
enum FractionalSecondsOption : std::int32_t {
    KeepFractionalSeconds = 0,
    DropFractionalSeconds = 1,
};

// 1970-01-01 00:00:00.
extern boost::posix_time::ptime const PTIME_EPOCH;

// Whole units since 1970; 0 for times before it. Not-a-date-time and
// +infinity give the largest count of the unit. An unknown unit counts
// seconds.
std::uint64_t PosixTimeToEpochTime(boost::posix_time::ptime const& time, QzTimeUnit unit);
std::uint64_t PosixTimeToTimeT(boost::posix_time::ptime const& time);

// Parts below a microsecond are dropped; an unknown unit gives the epoch.
// Throws std::out_of_range for counts beyond the year 9999.
boost::posix_time::ptime EpochTimeToPosixTime(std::uint64_t count, QzTimeUnit unit);

// NTP time stamps: whole seconds since 1900 in the high 32 bits, the fraction
// in units of 2^-32 s in the low 32 bits.
std::uint64_t EpochTimeToNtpTime(std::uint64_t count, QzTimeUnit unit);
// Throws std::domain_error for a time stamp before 1970.
std::uint64_t NtpTimeToEpochTime(std::uint64_t ntp, QzTimeUnit unit);

// strftime texts of the broken-down UTC (gmtime) or local (localtime) time of
// the time's seconds since 1970. Throw std::invalid_argument for an empty
// format, std::domain_error for a time before 1970 or not printable, and
// std::runtime_error when no text results or it exceeds 255 characters.
std::string LocalTimeToUtc(boost::posix_time::ptime const& localTime, char const* format);
std::string UtcToLocalTime(boost::posix_time::ptime const& utcTime, char const* format);

// 20240305T140327[.ffffff]Z; special values by name, followed by "Z".
std::string PosixTimeToUtcIso8601(boost::posix_time::ptime const& time);
// 20240305T140327[.ffffff] without a zone designator; no zone conversion.
std::string PosixTimeToLocalIso8601(boost::posix_time::ptime const& time, FractionalSecondsOption option);
// 2024-03-05T14:03:27[.ffffff]Z.
std::string PosixTimeToUtcIso8601Ex(boost::posix_time::ptime const& time);

// Read "%Y%m%dT%H%M%S%F" (basic) or "%Y-%m-%dT%H:%M:%S%F" (extended), then an
// optional zone: "Z", or an offset "+HH", "+HHMM", "+HH:MM" (or "-"), which
// is applied so that the result is the instant the text names in UTC. Never
// throw: a text that cannot be read, or a malformed offset, gives
// not-a-date-time.
boost::posix_time::ptime ParseUtcIsoTime(std::string const& text);
boost::posix_time::ptime ParseUtcIsoExtendedTime(std::string const& text);
boost::posix_time::ptime PosixTimeFromUtcIso8601(std::string const& text);
boost::posix_time::ptime PosixTimeFromUtcIso8601Ex(std::string const& text);

std::uint64_t UtcIso8601ExToNanosecondsSinceEpoch(std::string const& text);
std::uint64_t UtcIso8601ExToSecondsSinceEpoch(std::string const& text);

namespace Media {

// a * b / c rounded by the mode: 0 toward zero, 1 away from zero, 2 toward
// -infinity, 3 toward +infinity, 5 to nearest with halves away from zero.
// Adding 8192 to a mode passes INT64_MIN and INT64_MAX through unchanged.
// Returns INT64_MIN for b < 0, c <= 0 or an invalid mode, and for
// a = INT64_MIN without 8192 (its magnitude has no 64-bit form).
std::int64_t RescaleRound(std::int64_t a, std::int64_t b, std::int64_t c, int mode);
// Rounds to nearest, halves away from zero.
std::int64_t Rescale(std::int64_t a, std::int64_t b, std::int64_t c);

} // namespace Media

} // namespace Halvoran::Application::Core::DateTime
