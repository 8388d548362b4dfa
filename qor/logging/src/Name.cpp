#include "qor/logging/Name.h"

#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace qor::logging {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsLetter(c) || IsDigit(c); }

// The part of a segment before its index: one or two letters, or a letter,
// one or more of letters, digits, "_" and "-", and a final letter or digit.
bool IsValidBody(std::string_view body)
{
    if (body.empty() || !IsLetter(body.front()))
        return false;
    if (body.size() <= 2)
        return IsLetter(body.back());
    if (!IsAlnum(body.back()))
        return false;
    for (char c : body.substr(1, body.size() - 2)) {
        if (!IsAlnum(c) && c != '_' && c != '-')
            return false;
    }
    return true;
}

// A body optionally followed by "[" digits "]".
bool IsValidSegment(std::string_view segment)
{
    auto const open = segment.find('[');
    if (open == std::string_view::npos)
        return IsValidBody(segment);
    std::string_view const index = segment.substr(open);
    if (index.size() < 3 || index.back() != ']')
        return false;
    for (char c : index.substr(1, index.size() - 2)) {
        if (!IsDigit(c))
            return false;
    }
    return IsValidBody(segment.substr(0, open));
}

[[noreturn]] void ThrowInvalid(std::string const& text)
{
    throw std::invalid_argument("The logger name was invalid, it should be a dot seperated name: " + text);
}

} // namespace

// A hand-written matcher of the name grammar: unlike a backtracking regular
// expression it runs in linear time and never recurses on long input.
bool Name::Validate(char const* text, unsigned long length) noexcept
{
    std::string_view const name(text, length);
    if (name == "*")
        return true;
    std::size_t start = 0;
    while (true) {
        auto const dot = name.find('.', start);
        if (!IsValidSegment(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

Name::Name(std::string text) : text_(std::move(text))
{
    if (!Validate(text_.data(), text_.size()))
        ThrowInvalid(text_);
}

// A null text is refused like the empty one.
Name::Name(char const* text) : Name(std::string(text != nullptr ? text : "")) {}

Name::Name(char const* text, unsigned long length) : Name(std::string(text, length)) {}

std::ostream& operator<<(std::ostream& stream, Name const& name)
{
    return stream << '"' << name.GetText() << '"';
}

} // namespace qor::logging
