// Name: a validated logger name, the key of the logger registry.
//
// A name is one or more dot-separated segments, each a letter followed by
// letters, digits, "_" or "-" and ending in a letter or digit (at least three
// characters), or one or two letters; each segment may end in an index such
// as "[3]". The name "*" alone stands for every logger where an operation
// accepts it. A plain value.
#pragma once

#include "qor/logging/Export.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

namespace qor::logging {

class QOR_LOGGING_API Name {
public:
    // Each constructor throws std::invalid_argument for an invalid text.
    Name(std::string text);
    Name(char const* text);
    Name(char const* text, unsigned long length);

    // Whether the `length` bytes at `text` form a valid name.
    static bool Validate(char const* text, unsigned long length) noexcept;

    std::string const& GetText() const noexcept { return text_; }

    friend bool operator==(Name const& a, Name const& b) noexcept { return a.text_ == b.text_; }

private:
    std::string text_;
};

// Writes the text between double quotes, unescaped.
QOR_LOGGING_API std::ostream& operator<<(std::ostream& stream, Name const& name);

} // namespace qor::logging

template <>
struct std::hash<qor::logging::Name> {
    std::size_t operator()(qor::logging::Name const& name) const noexcept
    {
        return std::hash<std::string>{}(name.GetText());
    }
};
