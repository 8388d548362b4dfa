/*
 * Wraps a Boost ptime behind a private Impl. Text is parsed and range-checked by FromString, time
 * points are taken in whole seconds, and ToString and ToTimePoint convert back out. Comparisons
 * map each value to a 64-bit microsecond count: negative infinity sorts first, then every date,
 * then not-a-date-time, and positive infinity last. All six comparison operators rest on that
 * count, so they agree with one another.
 */
#include "halvoran/xml/DateTime.h"

#include "halvoran/application/core/DateTime.h"

#include "CalendarRange.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace Halvoran::Xml {

namespace pt = boost::posix_time;
using Application::Core::DateTime::PTIME_EPOCH;

class DateTime::Impl {
public:
    explicit Impl(pt::ptime time) : time(time) {}

    pt::ptime time;
};

namespace {

// The value's place in the order of DateTime's comparisons.
std::int64_t Count(pt::ptime const& time)
{
    if (time.is_neg_infinity())
        return std::numeric_limits<std::int64_t>::min();
    if (time.is_pos_infinity())
        return std::numeric_limits<std::int64_t>::max();
    // Using max - 1 keeps not-a-date-time just below positive infinity, and makes two
    // not-a-date-time values compare equal.
    if (time.is_not_a_date_time())
        return std::numeric_limits<std::int64_t>::max() - 1;
    // Counts microseconds from PTIME_EPOCH, so a date before it gives a negative count.
    return (time - PTIME_EPOCH).total_microseconds();
}

// Boost's readers convert each field with lexical_cast, whose check for
// unsigned short overflows itself on long digit runs: the fields are checked
// before they reach it. A date holds digits and month names between the
// separators ",-./ "; a time digits between "-:,." (only the fourth field,
// the fraction, may be long).
void CheckFields(std::string_view part, std::string_view separators, bool names, std::size_t shortFields)
{
    std::size_t field = 0;
    // Each pass starts at the next non-separator, so a run of separators splits like a single one
    // and leading separators are skipped. field counts the fields seen so far.
    for (std::size_t pos = part.find_first_not_of(separators); pos != std::string_view::npos;
         pos = part.find_first_not_of(separators, pos), ++field) {
        auto const end = std::min(part.find_first_of(separators, pos), part.size());
        std::size_t digits = 0;
        for (; pos < end; ++pos) {
            char const c = part[pos];
            bool const letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!(c >= '0' && c <= '9') && !(names && letter))
                throw std::invalid_argument(std::string("unexpected character '") + c + "'");
            // digits tracks the current run of digits and restarts after a letter, so in a field
            // like "Jan2024" only the four-digit run is judged.
            digits = letter ? 0 : digits + 1;
            // In "12:30:45.1234567" the fraction is field 3 and may hold seven digits, but
            // "123456:00" fails on field 0. Dates pass SIZE_MAX, which caps every date field at
            // four digits.
            if (digits > 4 && field < shortFields)
                throw std::out_of_range("a field has too many digits");
        }
    }
}

} // namespace

pt::ptime FromString(std::string const& text)
{
    try {
        if (text.empty())
            throw std::runtime_error("DateTime string was empty");
        std::string value = text;
        // One trailing Z or z is dropped; any other character stays for the readers to judge.
        if (value.back() == 'Z' || value.back() == 'z')
            value.pop_back();
        // Splits at the first T. With no T, all of the text is the date and the time part is
        // empty.
        auto const separator = value.find('T');
        std::string const datePart = value.substr(0, separator);
        std::string const timePart = separator == std::string::npos ? std::string() : value.substr(separator + 1);
        CheckFields(datePart, ",-./ ", true, SIZE_MAX);
        CheckFields(timePart, "-:,.", false, 3);
        auto const date = boost::gregorian::from_string(datePart);
        auto const time = boost::date_time::parse_delimited_time_duration<pt::time_duration>(timePart);
        // A time of day beyond a day, or a sum past the calendar's last day,
        // would give a value that ToString cannot print.
        if (time.is_special() || time > pt::hours(24) || time < -pt::hours(24))
            throw std::out_of_range("the time of day is out of range");
        pt::ptime const result(date, time);
        if (!Application::Core::Detail::WithinCalendar(result))
            throw std::out_of_range("the date is out of range");
        return result;
    } catch (std::exception const& e) {
        // Every failure, whether from the checks above or from Boost's readers, reaches the caller
        // as InvalidValueException with the cause in its message.
        throw InvalidValueException(std::string("DateTime was invalid: ") + e.what());
    }
}

// Defaults to not-a-date-time, which sorts just below positive infinity.
DateTime::DateTime() : impl_(std::make_unique<Impl>(pt::not_a_date_time)) {}

// duration_cast truncates toward zero, so sub-second parts are dropped: 1.9 s becomes 1 s, and
// -1.9 s becomes -1 s.
DateTime::DateTime(std::chrono::system_clock::time_point time)
    : impl_(std::make_unique<Impl>(
          PTIME_EPOCH +
          pt::seconds(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count())))
{
}

DateTime::DateTime(std::string const& text) : impl_(std::make_unique<Impl>(FromString(text))) {}

// The ptime goes into a fresh Impl, so the two objects share no state.
DateTime::DateTime(DateTime const& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

DateTime& DateTime::operator=(DateTime const& other)
{
    // Assigns into the existing Impl instead of allocating a new one.
    impl_->time = other.impl_->time;
    return *this;
}

DateTime::~DateTime() = default;

std::chrono::system_clock::time_point DateTime::ToTimePoint() const
{
    using std::chrono::system_clock;
    auto const& time = impl_->time;
    if (time.is_neg_infinity())
        return system_clock::time_point::min();
    // Positive infinity and not-a-date-time both map to the latest time point.
    if (time.is_special())
        return system_clock::time_point::max();
    // The clock counts nanoseconds in 64 bits: years 1678 to 2261 only.
    static auto const limit = std::chrono::duration_cast<std::chrono::seconds>(system_clock::duration::max()).count();
    auto const seconds = (time - PTIME_EPOCH).total_seconds();
    // The limit applies symmetrically; a value past it throws, with the printed date in the
    // message.
    if (seconds > limit || seconds < -limit)
        throw InvalidValueException("DateTime was invalid: " + ToString() + " is beyond the range of the time point");
    return system_clock::time_point(std::chrono::seconds(seconds));
}

std::string DateTime::ToString() const
{
    return Application::Core::DateTime::PosixTimeToUtcIso8601Ex(impl_->time);
}

bool operator==(DateTime const& a, DateTime const& b)
{
    // Compares by Count, so special values order as described above rather than by ptime's own
    // rules.
    return Count(a.impl_->time) == Count(b.impl_->time);
}

bool operator!=(DateTime const& a, DateTime const& b)
{
    return !(a == b);
}

bool operator<(DateTime const& a, DateTime const& b)
{
    return Count(a.impl_->time) < Count(b.impl_->time);
}

bool operator>(DateTime const& a, DateTime const& b)
{
    // The remaining operators are built from < alone, so all of them agree with it.
    return b < a;
}

bool operator<=(DateTime const& a, DateTime const& b)
{
    return !(b < a);
}

bool operator>=(DateTime const& a, DateTime const& b)
{
    return !(a < b);
}

} // namespace Halvoran::Xml
