/*
 * Converts text to bool, integer and floating types through template specializations. Integers are
 * read as long long or unsigned long long with strtoll or strtoull in base 10 and narrowed with
 * detail::Narrow for the smaller types; floats go through strtof or strtod with one shared
 * checker. Each reader clears errno first and throws invalid_argument when no digits were read or
 * the value is out of range. Text after the number is not examined, so "42abc" parses as 42.
 */
#include <qor/object/Parse.h>

#include "Range.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace qor::object {

namespace {

long long ParseSigned(std::string const& text)
{
    char const* const begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno only on failure, so a leftover ERANGE from earlier code must be cleared
    // first.
    errno = 0;
    long long const value = std::strtoll(begin, &end, 10);
    // end stays at begin when no digits were read, as for "" or "abc".
    if (end == begin)
        throw std::invalid_argument("Failed to parse the string into a signed integer: " + text);
    if (errno == ERANGE)
        throw std::invalid_argument("The string was out of the range of a signed integer: " + text);
    return value;
}

unsigned long long ParseUnsigned(std::string const& text)
{
    char const* const begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtoull accepts a leading minus and negates the result, so "-1" parses without error.
    unsigned long long const value = std::strtoull(begin, &end, 10);
    if (end == begin)
        throw std::invalid_argument("Failed to parse the string into an unsigned integer: " + text);
    if (errno == ERANGE)
        throw std::invalid_argument("The string was out of the range of an unsigned integer: " + text);
    return value;
}

template <typename T, typename Convert>
T ParseFloating(std::string const& text, Convert convert, char const* noNumber, char const* outOfRange)
{
    char const* const begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // The converter is passed in so strtof and strtod share the same errno and end-pointer checks.
    T const value = convert(begin, &end);
    if (end == begin)
        throw std::invalid_argument(noNumber + text);
    if (errno == ERANGE)
        throw std::invalid_argument(outOfRange + text);
    return value;
}

} // namespace

template <>
bool Parse<bool>(std::string const& text)
{
    // Leading whitespace is skipped; an empty or all-blank string falls through to the throw.
    auto const start = text.find_first_not_of(" \r\n\f\t\v");
    if (start != std::string::npos) {
        std::string_view const rest = std::string_view(text).substr(start);
        // Only the prefix is compared, so "true", "1", "10" and "trueish" all parse as true.
        if (rest.starts_with("true") || rest.starts_with("1"))
            return true;
        if (rest.starts_with("false") || rest.starts_with("0"))
            return false;
    }
    throw std::invalid_argument("Failed to parse the string into a boolean value: " + text);
}

template <>
signed char Parse<signed char>(std::string const& text)
{
    return detail::Narrow<signed char>(ParseSigned(text));
}

template <>
short Parse<short>(std::string const& text)
{
    return detail::Narrow<short>(ParseSigned(text));
}

template <>
int Parse<int>(std::string const& text)
{
    return detail::Narrow<int>(ParseSigned(text));
}

template <>
long Parse<long>(std::string const& text)
{
    // long long narrows to long implicitly, without the range check the smaller types get.
    return ParseSigned(text);
}

template <>
unsigned char Parse<unsigned char>(std::string const& text)
{
    return detail::Narrow<unsigned char>(ParseUnsigned(text));
}

template <>
unsigned short Parse<unsigned short>(std::string const& text)
{
    return detail::Narrow<unsigned short>(ParseUnsigned(text));
}

template <>
unsigned int Parse<unsigned int>(std::string const& text)
{
    return detail::Narrow<unsigned int>(ParseUnsigned(text));
}

template <>
unsigned long Parse<unsigned long>(std::string const& text)
{
    return ParseUnsigned(text);
}

template <>
float Parse<float>(std::string const& text)
{
    return ParseFloating<float>(
        text, [](char const* begin, char** end) { return std::strtof(begin, end); },
        "Failed to parse the string into a floating point number: ",
        "The string was out of the range of a floating pointer number: ");
}

template <>
double Parse<double>(std::string const& text)
{
    return ParseFloating<double>(
        text, [](char const* begin, char** end) { return std::strtod(begin, end); },
        "Failed to parse the string into a double-precision floating point number: ",
        "The string was out of the range of a double-precision floating pointer number: ");
}

} // namespace qor::object
