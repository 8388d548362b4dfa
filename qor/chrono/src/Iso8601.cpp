/*
 * Formats instants as ISO 8601 text and reads date-times and hour-minute-second durations back.
 * Writing takes the hour-cached calendar time of ToCalendarTime, prints it with strftime, then
 * appends the optional fraction and a zone designator. Reading walks the text with a Scanner,
 * field by field, using separators chosen by whether a dash follows the year. The fields, the
 * scaled fraction and the offset then go to FromUtcFields. The duration reader sums hours, minutes
 * and seconds with overflow checks before scaling to nanoseconds.
 */
#include "qor/chrono/Iso8601.h"

#include "Calendar.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qor::chrono {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the fields of a date-time one after the other and remembers how far
// it got, so that a failure can name the first field that could not be read.
// Numeric fields take one up to `width` digits and nothing else.
class Scanner {
public:
    // Keeps a reference, so the text must outlive the scanner. Every method moves the position
    // only when it succeeds.
    explicit Scanner(std::string const& text) : text_(text) {}

    // Stops after `width` digits even when more follow; that is how basic-form 20240501 splits
    // into 2024, 05 and 01. Widths stay at nine or below, so the value fits an unsigned.
    bool Number(std::size_t width, unsigned* value, std::size_t* digits = nullptr) {
        std::size_t count = 0;
        unsigned result = 0;
        while (count < width && pos_ < text_.size() && IsDigit(text_[pos_])) {
            result = result * 10 + static_cast<unsigned>(text_[pos_] - '0');
            ++pos_;
            ++count;
        }
        if (count == 0) {
            return false;
        }
        *value = result;
        if (digits != nullptr) {
            *digits = count;
        }
        return true;
    }

    bool Literal(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Takes whatever character comes next; the caller decides whether it is a valid designator.
    bool Any(char* c) {
        if (pos_ >= text_.size()) {
            return false;
        }
        *c = text_[pos_++];
        return true;
    }

    std::size_t Position() const { return pos_; }
    void Seek(std::size_t pos) { pos_ = pos; }

private:
    std::string const& text_;
    std::size_t pos_ = 0;
};

[[noreturn]] void ThrowParseError(char const* detail, std::string const& text) {
    throw std::invalid_argument(std::string("Failed to parse ISO 8601 string: ") + detail + text);
}

// The tick count's remainder by 10^9 is moved into 0..999999999 for counts before the epoch. A
// count of -1 gives .999999999, which pairs with FloorSeconds rounding the seconds down.
std::string FormatFraction(std::chrono::system_clock::time_point t) {
    std::int64_t const count = t.time_since_epoch().count();
    std::int64_t fraction = count % kNanosecondsPerSecond;
    if (fraction < 0) {
        fraction += kNanosecondsPerSecond;
    }
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), ".%09lld", static_cast<long long>(fraction));
    return buffer.data();
}

// %z prints the offset as +hhmm, such as +0200, which the colon insertion turns into +02:00. An
// empty result or a zero offset is written as Z, so Local in a zone at UTC prints like Utc.
std::string ZoneDesignator(std::tm const& calendar, TimeZone zone) {
    if (zone == TimeZone::Utc) {
        return "Z";
    }
    std::array<char, 16> buffer{};
    std::size_t const length = std::strftime(buffer.data(), buffer.size(), "%z", &calendar);
    std::string offset(buffer.data(), length);
    if (offset.size() < 2 || offset == "+0000" || offset == "-0000") {
        return "Z";
    }
    offset.insert(offset.size() - 2, 1, ':');
    return offset;
}

} // namespace

std::string ToIso8601(std::chrono::system_clock::time_point t, Iso8601Format format, TimeZone zone) {
    std::tm const calendar = ToCalendarTime(t, zone);
    std::array<char, 64> buffer{};
    char const* pattern = format == Iso8601Format::BasicNanoseconds ? "%Y%m%dT%H%M%S" : "%FT%T";
    std::string result(buffer.data(), std::strftime(buffer.data(), buffer.size(), pattern, &calendar));
    if (format == Iso8601Format::ExtendedNanoseconds || format == Iso8601Format::BasicNanoseconds) {
        result += FormatFraction(t);
    }
    result += ZoneDesignator(calendar, zone);
    return result;
}

std::string ToIso8601(std::chrono::system_clock::time_point t, TimeZone zone) {
    return ToIso8601(t, Iso8601Format::ExtendedNanoseconds, zone);
}

std::pair<std::chrono::system_clock::time_point, int> SplitIso8601(std::string const& text) {
    // Guarantees that text[4], and later text[size - 3], exist.
    if (text.size() < 5) {
        throw std::out_of_range("The ISO 8601 string is too short: " + text);
    }
    // A dash after the four-digit year selects the extended separators. Otherwise only the T
    // between date and time is required.
    bool const extended = text[4] == '-';
    Scanner scan(text);
    std::array<unsigned, 6> fields{};  // year, month, day, hour, minute, second
    std::array<char, 6> const separators = extended ? std::array<char, 6>{0, '-', '-', 'T', ':', ':'}
                                                    : std::array<char, 6>{0, 0, 0, 'T', 0, 0};
    static constexpr std::array<std::size_t, 6> kWidths{4, 2, 2, 2, 2, 2};
    static constexpr std::array<char const*, 6> kDetails{
        "error converting the year: ",  "error converting the month: ",
        "error converting the day: ",   "error converting the hour: ",
        "error converting the minutes: ", "error converting the seconds: "};
    // A field shorter than its width is accepted, because Number needs only one digit. Blank text
    // gets the generic message rather than one naming the year.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if ((separators[i] != 0 && !scan.Literal(separators[i])) || !scan.Number(kWidths[i], &fields[i])) {
            if (i == 0 && text.find_first_not_of(" \t\n\v\f\r") == std::string::npos) {
                ThrowParseError("invalid ISO8601 format: ", text);
            }
            ThrowParseError(kDetails[i], text);
        }
    }

    unsigned fraction = 0;
    std::size_t fraction_digits = 0;
    std::size_t const after_seconds = scan.Position();
    // A dot without digits is no fraction. Seeking back leaves the dot to be read as the
    // designator, and reading then fails.
    if (!(scan.Literal('.') && scan.Number(9, &fraction, &fraction_digits))) {
        // No fraction: the designator follows the seconds directly.
        scan.Seek(after_seconds);
        fraction_digits = 0;
    }

    char designator = 0;
    if (!scan.Any(&designator)) {
        ThrowParseError("failed to parse the offset: ", text);
    }
    int offset_minutes = 0;
    if (designator != 'Z') {
        unsigned hours = 0;
        unsigned minutes = 0;
        if (!scan.Number(2, &hours)) {
            ThrowParseError("", text);
        }
        // When the third-last character is a colon, a colon must precede the minutes, as in
        // +02:00. Otherwise two more digits are tried, as in +0200. A bare +02 has none left, so
        // the minutes stay 0.
        bool const has_minutes = (text[text.size() - 3] != ':' || scan.Literal(':')) && scan.Number(2, &minutes);
        // A designator other than Z, + or - is refused only after its hour digits were read. The
        // message names the offset only when no minutes followed.
        if (designator != '+' && designator != '-') {
            ThrowParseError(has_minutes ? "" : "failed to parse the offset: ", text);
        }
        // No zone on earth is a day or more from UTC; such an offset is a typo.
        if (hours > 23 || minutes > 59) {
            ThrowParseError("the offset is out of range: ", text);
        }
        // -03:30 gives 3 * 60 + 30 = 210, then -210.
        offset_minutes = static_cast<int>(hours * 60 + minutes);
        if (designator == '-') {
            offset_minutes = -offset_minutes;
        }
    }
    if (scan.Position() != text.size()) {
        ThrowParseError("unexpected text after the zone designator: ", text);
    }

    if (fields[0] < 1900) {
        throw std::invalid_argument("Failed to parse ISO 8601 string, the year is before 1900: " + text);
    }
    // The fraction is scaled by its digit count: .123 has three digits, so 123 * 10^6 = 123000000
    // ns.
    std::int64_t nanoseconds = fraction;
    for (std::size_t i = fraction_digits; i < 9; ++i) {
        nanoseconds *= 10;
    }
    // FromUtcFields subtracts the offset, so 12:00+02:00 becomes 10:00 UTC.
    auto const instant = detail::FromUtcFields(fields[0], fields[1], fields[2], fields[3], fields[4],
                                               fields[5], fraction_digits == 0 ? 0 : nanoseconds,
                                               std::int64_t{offset_minutes} * 60, text);
    return {instant, offset_minutes};
}

std::chrono::system_clock::time_point FromIso8601(std::string const& text) {
    return SplitIso8601(text).first;
}

namespace duration {
namespace {

[[noreturn]] void ThrowInvalidFormat() {
    throw std::invalid_argument("Invalid ISO8601 duration format");
}

[[noreturn]] void ThrowNotSupported() {
    throw std::invalid_argument("Durations with year/month/day components are not supported");
}

} // namespace

std::chrono::nanoseconds FromIso8601(std::string const& text) {
    // Text shorter than three characters, such as PT, cannot hold both a number and a unit.
    if (text.size() < 3) {
        ThrowInvalidFormat();
    }
    bool time_part = false;
    std::int64_t seconds = 0;
    // The first character is the designator P.
    for (std::size_t pos = 1; pos < text.size(); ++pos) {
        // Each pass reads a run of digits and then one letter. A number before T or P is
        // multiplied by a unit of 0.
        std::int64_t number = 0;
        for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
            number = number * 10 + (text[pos] - '0');
            // Checked after every digit, so the number stays below 2^31 and number * 3600 cannot
            // overflow 64 bits.
            if (number > std::numeric_limits<std::int32_t>::max()) {
                throw std::out_of_range("The ISO8601 duration number is out of range: " + text);
            }
        }
        // Digits at the end with no unit letter, as in PT5, are refused.
        if (pos == text.size()) {
            ThrowInvalidFormat();
        }
        std::int64_t unit = 0;
        switch (text[pos]) {
        case 'T':
            time_part = true;
            break;
        case 'H':
            unit = 3'600;
            break;
        case 'S':
            unit = 1;
            break;
        // Before T, an M means months and is refused; after T it means minutes.
        case 'M':
            if (!time_part) {
                ThrowNotSupported();
            }
            unit = 60;
            break;
        case 'Y':
        case 'D':
            ThrowNotSupported();
        case 'P':
            break;
        default:
            ThrowInvalidFormat();
        }
        // PT1H30M sums 3600 + 1800 = 5400 seconds, which the final multiply turns into
        // 5400000000000 ns.
        if (__builtin_add_overflow(seconds, number * unit, &seconds)) {
            throw std::out_of_range("The ISO8601 duration is out of range: " + text);
        }
    }
    std::int64_t count = 0;
    // About 292 years of seconds fit in 64-bit nanoseconds; larger totals are refused.
    if (__builtin_mul_overflow(seconds, kNanosecondsPerSecond, &count)) {
        throw std::out_of_range("The ISO8601 duration is out of range: " + text);
    }
    return std::chrono::nanoseconds(count);
}

} // namespace duration
} // namespace qor::chrono
