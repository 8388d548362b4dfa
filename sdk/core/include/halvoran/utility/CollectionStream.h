// Brace-enclosed lists for log records and messages. Elements are written
// with their own operator<<, without quotes or escaping; an empty list
// gives "{}".
#pragma once

#include <ostream>
#include <vector>

namespace Halvoran::Utility {

namespace CollectionStream {

// {a, b, c}
template <typename T>
std::ostream& operator<<(std::ostream& stream, std::vector<T> const& items)
{
    stream << '{';
    char const* separator = "";
    for (auto const& item : items) {
        stream << separator << item;
        separator = ", ";
    }
    return stream << '}';
}

} // namespace CollectionStream

// {a,b,c}
template <typename T>
std::ostream& operator<<(std::ostream& stream, std::vector<T> const& items)
{
    stream << '{';
    char const* separator = "";
    for (auto const& item : items) {
        stream << separator << item;
        separator = ",";
    }
    return stream << '}';
}

} // namespace Halvoran::Utility
