/*
 * Implements Pattern as one string: the constructor and SetPattern take the text by value and move
 * it in, assignment copies or moves into the parameter and swaps, and equality compares the texts.
 */
#include <qor/templating/Pattern.h>

#include <ostream>
#include <utility>

namespace qor::templating {

Pattern::Pattern(std::string text) : pattern_(std::move(text)) {}

Pattern::Pattern(Pattern const& other) = default;

Pattern::Pattern(Pattern&& other) noexcept : pattern_(std::move(other.pattern_))
{
    // A moved-from std::string is only valid but unspecified, so the clear makes the source
    // reliably empty and false.
    other.pattern_.clear();
}

Pattern& Pattern::operator=(Pattern other) noexcept
{
    swap(*this, other);
    return *this;
}

Pattern::~Pattern() = default;

Pattern::operator bool() const noexcept
{
    return !pattern_.empty();
}

std::string const& Pattern::GetPattern() const noexcept
{
    return pattern_;
}

void Pattern::SetPattern(std::string text)
{
    pattern_ = std::move(text);
}

bool Pattern::operator==(Pattern const& other) const noexcept
{
    return pattern_ == other.pattern_;
}

bool Pattern::operator!=(Pattern const& other) const noexcept
{
    return !(*this == other);
}

void swap(Pattern& a, Pattern& b) noexcept
{
    a.pattern_.swap(b.pattern_);
}

std::ostream& operator<<(std::ostream& out, Pattern const& pattern)
{
    return out << "{\"pattern\":\"" << pattern.GetPattern() << "\"}";
}

} // namespace qor::templating
