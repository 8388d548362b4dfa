// Enumeration texts: one table of names per enumeration and the two
// conversions built on it.
//
// An enumeration gets its table by specialising Strings with a static
// GetMap() that returns a function-local static map built from a fixed list
// of (value, name) pairs; where two pairs share a value the first one written
// stays:
//
//   template <>
//   struct qor::type::Strings<my::Colour> {
//       static std::map<my::Colour, std::string> const& GetMap()
//       {
//           static std::map<my::Colour, std::string> const map{
//               {my::Colour::Red, "red"}, {my::Colour::Green, "green"}};
//           return map;
//       }
//   };
//
// The table is built once, under guarded static initialisation, and only read
// afterwards, so every conversion is safe from any thread. These templates
// have no code in libqor_type: each user compiles its own instances.
#pragma once

#include <boost/utility/string_view.hpp>

#include <map>
#include <stdexcept>
#include <string>

namespace qor::type {

// `Select` lets one enumeration carry more than one table.
template <typename Enum, typename Select = void>
struct Strings;

// The name of `value`; std::invalid_argument when the table does not list it.
template <typename Enum, typename Select = void>
std::string ToString(Enum value)
{
    auto const& map = Strings<Enum, Select>::GetMap();
    auto const found = map.find(value);
    if (found == map.end())
        throw std::invalid_argument("Cannot convert the enum into its string representation as the value is "
                                    "out of range of the string representation map");
    return found->second;
}

// Parses the enumerator that `text` begins with, after leading white space.
// The longest matching name wins (the smallest value among equally long
// ones); nothing after it is examined. `consumed`, when not null, receives the
// characters used, leading white space included, so list parsers can go on
// after them. Empty or all-blank text: std::out_of_range with the standard
// library's own "string_view::substr", which callers' error lines show. No
// match: std::invalid_argument naming the rest of the text.
template <typename Enum, typename Select = void>
Enum FromString(boost::string_view text, unsigned long* consumed = nullptr)
{
    auto const skipped = text.find_first_not_of(" \r\n\f\t\v");
    if (skipped == boost::string_view::npos)
        throw std::out_of_range("string_view::substr");
    auto const rest = text.substr(skipped);

    auto const& map = Strings<Enum, Select>::GetMap();
    auto best = map.end();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (rest.starts_with(boost::string_view(it->second))
            && (best == map.end() || it->second.size() > best->second.size()))
            best = it;
    }
    if (best == map.end())
        throw std::invalid_argument("Failed to convert string into a flag: " + std::string(rest));
    if (consumed)
        *consumed = skipped + best->second.size();
    return best->first;
}

} // namespace qor::type
