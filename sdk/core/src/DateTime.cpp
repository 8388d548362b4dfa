/*
 * Converts between boost posix times, counts since the Unix epoch in four units, NTP 32.32
 * fixed-point values, strftime texts and ISO 8601 texts. PosixTimeToEpochTime and SplitCount are
 * the common core the other conversions build on. Parsing returns not_a_date_time instead of
 * throwing, while formatting and out-of-range conversions throw standard exceptions.
 * Media::RescaleRound computes a * b / c with a chosen rounding, using wider arithmetic when the
 * product could overflow.
 */
#include "halvoran/application/core/DateTime.h"

#include "CalendarRange.h"

#include <boost/date_time/local_time/local_time.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <cctype>
#include <ctime>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace Halvoran::Application::Core::DateTime {

namespace pt = boost::posix_time;

pt::ptime const PTIME_EPOCH = pt::time_from_string("1970-01-01 00:00:00.000");

namespace {

constexpr std::uint64_t secondsFrom1900To1970 = 2208988800u;
constexpr double fractionUnitsPerMicrosecond = 4294.967296;
// 9999-12-31 23:59:59, the last second a posix time holds.
constexpr std::uint64_t lastEpochSecond = 253402300799u;

// For example, 1 second and 500,000 microseconds give 1500 in milliseconds and 1,500,000,000 in
// nanoseconds. Any unit outside the four falls back to seconds.
std::uint64_t CountOf(std::uint64_t seconds, std::uint64_t micros, QzTimeUnit unit)
{
    switch (unit) {
    case QzTimeUnit::Milliseconds:
        return seconds * 1000 + micros / 1000;
    case QzTimeUnit::Microseconds:
        return seconds * 1000000 + micros;
    case QzTimeUnit::Nanoseconds:
        // Beyond the year 2554 nanoseconds no longer fit: saturate rather than wrap.
        if (seconds > (std::numeric_limits<std::uint64_t>::max() - micros * 1000) / 1000000000)
            return std::numeric_limits<std::uint64_t>::max();
        return seconds * 1000000000 + micros * 1000;
    case QzTimeUnit::Seconds:
    default:
        return seconds;
    }
}

// Only epoch or later finite times print; the fraction of a second is dropped by the conversion to
// time_t. strftime returns 0 both for an empty result and for one that does not fit 256 bytes with
// its terminator, and either case throws.
std::string FormatBrokenDownTime(pt::ptime const& time, char const* format, bool local, char const* function,
                                 char const* argument)
{
    std::string const prefix = std::string("DateTime::") + function + " - ";
    if (format == nullptr || *format == '\0')
        throw std::invalid_argument(prefix + "provided format cannot be null or empty");
    if (time.is_neg_infinity() || (!time.is_special() && time < PTIME_EPOCH))
        throw std::domain_error(prefix + argument + " cannot be before epoch time");
    if (time.is_special())
        throw std::domain_error(prefix + argument + " is not a printable value");

    auto const seconds = static_cast<std::time_t>(PosixTimeToEpochTime(time, QzTimeUnit::Seconds));
    std::tm broken{};
    bool const converted = local ? ::localtime_r(&seconds, &broken) != nullptr
                                 : ::gmtime_r(&seconds, &broken) != nullptr;
    if (!converted) {
        throw std::runtime_error(prefix + (local ? "failed to get localtime time pointer from epoch time"
                                                 : "failed to get utc gtime time pointer from epoch time"));
    }
    char buffer[256];
    auto const length = std::strftime(buffer, sizeof buffer, format, &broken);
    if (length == 0) {
        throw std::runtime_error(prefix + (local ? "failed to format localtime time pointer to string"
                                                 : "failed to format utc gtime time pointer to string"));
    }
    return std::string(buffer, length);
}

// Fails without touching value when fewer than two characters remain or either one is not a digit.
bool ReadTwoDigits(std::string const& text, std::size_t at, int& value)
{
    if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return false;
    value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}

// Applies what follows the date and time: nothing or "Z" leaves the time as
// UTC, an offset "+HH", "+HHMM" or "+HH:MM" (or "-") moves it to UTC. A
// malformed offset makes the whole text unreadable; other trailing text is
// ignored.
pt::ptime ApplyZone(pt::ptime const& time, std::string const& zone)
{
    // "+05:30" on 12:00 gives 06:30 UTC, and "+0530" gives the same. "+5", "+05:3" and "+05x30"
    // all give not_a_date_time.
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-'))
        return time;
    int hours = 0;
    int minutes = 0;
    std::size_t at = 1;
    if (!ReadTwoDigits(zone, at, hours))
        return pt::not_a_date_time;
    at += 2;
    if (at < zone.size()) {
        if (zone[at] == ':')
            ++at;
        if (!ReadTwoDigits(zone, at, minutes))
            return pt::not_a_date_time;
        at += 2;
    }
    if (at != zone.size() || hours > 23 || minutes > 59)
        return pt::not_a_date_time;
    auto const offset = pt::hours(hours) + pt::minutes(minutes);
    return zone[0] == '+' ? time - offset : time + offset;
}

// The facet reads date and time. Whatever remains after the read position is passed to ApplyZone,
// and a result outside the printable calendar becomes not_a_date_time.
pt::ptime ParseIso(std::string const& text, char const* pattern)
{
    boost::local_time::local_date_time read(pt::not_a_date_time);
    std::istringstream stream(text);
    stream.imbue(std::locale(std::locale::classic(), new boost::local_time::local_time_input_facet(pattern)));
    try {
        stream >> read;
    } catch (std::exception const&) {
        return pt::not_a_date_time;
    }
    if (stream.fail())
        return pt::not_a_date_time;
    // A read that reaches the end of the text sets eofbit, and tellg then returns -1. Clearing
    // first lets tellg report the real position when text remains.
    stream.clear();
    auto const position = stream.tellg();
    std::string const rest = position < 0 ? std::string() : text.substr(static_cast<std::size_t>(position));
    auto const time = ApplyZone(read.utc_time(), rest);
    return time.is_special() || Detail::WithinCalendar(time) ? time : pt::ptime(pt::not_a_date_time);
}

struct SecondsAndMicros {
    std::uint64_t seconds;
    std::uint64_t micros;
};

// A count of `unit` as whole seconds and the microseconds left over; nothing
// for a unit outside the enumeration.
std::optional<SecondsAndMicros> SplitCount(std::uint64_t count, QzTimeUnit unit)
{
    switch (unit) {
    case QzTimeUnit::Seconds:
        return SecondsAndMicros{count, 0};
    case QzTimeUnit::Milliseconds:
        return SecondsAndMicros{count / 1000, count % 1000 * 1000};
    case QzTimeUnit::Microseconds:
        return SecondsAndMicros{count / 1000000, count % 1000000};
    case QzTimeUnit::Nanoseconds:
        return SecondsAndMicros{count / 1000000000, count % 1000000000 / 1000};
    }
    return std::nullopt;
}

} // namespace

// Negative infinity and times before the epoch give 0. Positive infinity and not_a_date_time are
// counted as the largest int64 number of microseconds, 9,223,372,036,854 seconds, which saturates
// to the uint64 maximum in nanoseconds.
std::uint64_t PosixTimeToEpochTime(pt::ptime const& time, QzTimeUnit unit)
{
    std::int64_t micros = std::numeric_limits<std::int64_t>::max();
    if (time.is_neg_infinity())
        return 0;
    if (!time.is_special()) {
        if (time < PTIME_EPOCH)
            return 0;
        micros = (time - PTIME_EPOCH).total_microseconds();
    }
    return CountOf(static_cast<std::uint64_t>(micros) / 1000000, static_cast<std::uint64_t>(micros) % 1000000, unit);
}

std::uint64_t PosixTimeToTimeT(pt::ptime const& time)
{
    return PosixTimeToEpochTime(time, QzTimeUnit::Seconds);
}

// An unknown unit gives the epoch itself. Seconds beyond 9999-12-31 23:59:59 throw, because the
// posix time could not hold them.
pt::ptime EpochTimeToPosixTime(std::uint64_t count, QzTimeUnit unit)
{
    auto const split = SplitCount(count, unit);
    if (!split)
        return PTIME_EPOCH;
    auto const [seconds, micros] = *split;
    if (seconds > lastEpochSecond)
        throw std::out_of_range("DateTime::EpochTimeToPosixTime - count lies beyond the range of posix time");
    return PTIME_EPOCH + pt::seconds(static_cast<long>(seconds)) + pt::microseconds(static_cast<std::int64_t>(micros));
}

// The whole seconds, moved from 1970 to 1900, fill the high 32 bits, and the fraction fills the
// low 32 bits. For example, 1.5 seconds gives a fraction of 500,000 * 4294.967296 = 2^31. An
// unknown unit gives the NTP value of the epoch.
std::uint64_t EpochTimeToNtpTime(std::uint64_t count, QzTimeUnit unit)
{
    auto const split = SplitCount(count, unit);
    if (!split)
        return secondsFrom1900To1970 << 32;
    auto const [seconds, micros] = *split;
    auto const fraction = static_cast<std::uint32_t>(static_cast<double>(micros) * fractionUnitsPerMicrosecond);
    return ((seconds + secondsFrom1900To1970) << 32) + fraction;
}

// Reverses EpochTimeToNtpTime: a fraction of 2^31 gives 500,000 microseconds. Times before 1970
// throw, and an unknown unit gives 0.
std::uint64_t NtpTimeToEpochTime(std::uint64_t ntp, QzTimeUnit unit)
{
    std::uint64_t const ntpSeconds = ntp >> 32;
    if (ntpSeconds < secondsFrom1900To1970)
        throw std::domain_error("DateTime::NtpTimeToEpochTime - ntpTime cannot be before epoch time");
    std::uint64_t const seconds = ntpSeconds - secondsFrom1900To1970;
    auto const micros =
        static_cast<std::uint64_t>(static_cast<double>(ntp & 0xFFFFFFFFu) / fractionUnitsPerMicrosecond);
    switch (unit) {
    case QzTimeUnit::Seconds:
    case QzTimeUnit::Milliseconds:
    case QzTimeUnit::Microseconds:
    case QzTimeUnit::Nanoseconds:
        return CountOf(seconds, micros, unit);
    default:
        return 0;
    }
}

// Despite the name, formats the given time through gmtime_r, that is, its own fields as UTC.
std::string LocalTimeToUtc(pt::ptime const& localTime, char const* format)
{
    return FormatBrokenDownTime(localTime, format, false, "LocalTimeToUtc", "localTime");
}

std::string UtcToLocalTime(pt::ptime const& utcTime, char const* format)
{
    return FormatBrokenDownTime(utcTime, format, true, "UtcToLocalTime", "utcTime");
}

std::string PosixTimeToUtcIso8601(pt::ptime const& time)
{
    return pt::to_iso_string(time) + "Z";
}

// Rebuilds the time from whole seconds, so a time 0.25 seconds past a second prints without the
// fraction. Special values print unchanged.
std::string PosixTimeToLocalIso8601(pt::ptime const& time, FractionalSecondsOption option)
{
    if (option != KeepFractionalSeconds && !time.is_special())
        return pt::to_iso_string(pt::ptime(time.date(), pt::seconds(time.time_of_day().total_seconds())));
    return pt::to_iso_string(time);
}

std::string PosixTimeToUtcIso8601Ex(pt::ptime const& time)
{
    return pt::to_iso_extended_string(time) + "Z";
}

pt::ptime ParseUtcIsoTime(std::string const& text)
{
    return ParseIso(text, "%Y%m%dT%H%M%S%F%q");
}

pt::ptime ParseUtcIsoExtendedTime(std::string const& text)
{
    return ParseIso(text, "%Y-%m-%dT%H:%M:%S%F%q");
}

pt::ptime PosixTimeFromUtcIso8601(std::string const& text)
{
    return ParseUtcIsoTime(text);
}

pt::ptime PosixTimeFromUtcIso8601Ex(std::string const& text)
{
    return ParseUtcIsoExtendedTime(text);
}

// Text that cannot be parsed yields not_a_date_time, which PosixTimeToEpochTime turns into the
// uint64 maximum here and into 9,223,372,036,854 in the seconds variant below.
std::uint64_t UtcIso8601ExToNanosecondsSinceEpoch(std::string const& text)
{
    return PosixTimeToEpochTime(ParseUtcIsoExtendedTime(text), QzTimeUnit::Nanoseconds);
}

std::uint64_t UtcIso8601ExToSecondsSinceEpoch(std::string const& text)
{
    return PosixTimeToEpochTime(ParseUtcIsoExtendedTime(text), QzTimeUnit::Seconds);
}

namespace Media {

// Returns INT64_MIN for b < 0, c <= 0, a negative mode, or a mode (without bit 8192) of 4 or above
// 5. With bit 8192 set, INT64_MIN and INT64_MAX pass through unchanged. Traced from the rounding
// term: mode 0 rounds toward zero, 1 away from zero, 2 toward minus infinity, 3 toward plus
// infinity, and 5 to nearest with halves away from zero.
std::int64_t RescaleRound(std::int64_t a, std::int64_t b, std::int64_t c, int mode)
{
    constexpr int passMinMax = 8192;
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

    int const plainMode = mode & ~passMinMax;
    if (b < 0 || c <= 0 || mode < 0 || plainMode > 5 || plainMode == 4)
        return int64Min;
    if (mode & passMinMax) {
        if (a == int64Min || a == int64Max)
            return a;
        mode = plainMode;
    }
    if (a == int64Min)
        return int64Min;

    std::int64_t sign = 1;
    if (a < 0) {
        a = -a;
        sign = -1;
        // Rounding down and rounding up swap when the sign is taken out.
        mode ^= (mode >> 1) & 1;
    }

    // The rounding term is added before the division: c / 2 rounds to nearest, and c - 1 rounds
    // the magnitude up.
    std::int64_t r = 0;
    if (mode == 5)
        r = c / 2;
    else if (mode == 1 || mode == 3)
        r = c - 1;

    // Unsigned arithmetic: a quotient beyond 64 bits wraps instead of being
    // undefined.
    auto const ua = static_cast<std::uint64_t>(a);
    auto const ub = static_cast<std::uint64_t>(b);
    auto const uc = static_cast<std::uint64_t>(c);
    auto const ur = static_cast<std::uint64_t>(r);
    std::uint64_t q;
    // Small a, b and c multiply directly. When only a is large, it is split by c. For example, a =
    // 10^10, b = 3, c = 7, r = 3 gives 1,428,571,428 * 3 + (4 * 3 + 3) / 7 = 4,285,714,286.
    if (b <= int32Max && c <= int32Max) {
        if (a <= int32Max)
            q = (ua * ub + ur) / uc;
        else
            q = ua / uc * ub + (ua % uc * ub + ur) / uc;
    } else {
        // When b or c exceeds 31 bits, the product is formed in 128 bits so it cannot overflow
        // before the division.
        auto const product = static_cast<unsigned __int128>(ua) * ub + ur;
        q = static_cast<std::uint64_t>(product / uc);
    }
    // Negates in unsigned arithmetic and casts back, which yields the negative quotient.
    return static_cast<std::int64_t>(sign < 0 ? 0 - q : q);
}

// Rounds to nearest with halves away from zero: Rescale(3, 1, 2) is 2 and Rescale(-3, 1, 2) is -2.
std::int64_t Rescale(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return RescaleRound(a, b, c, 5);
}

} // namespace Media

} // namespace Halvoran::Application::Core::DateTime
