// Pattern: a regular-expression text that compiles on demand.
//
// Nothing is cached: each GetRegex compiles anew, so a bad pattern fails
// there, never at construction. Not thread-safe per object.
#pragma once

#include <qor/type/Export.h>

#include <iosfwd>
#include <regex>
#include <string>

namespace qor::type::regex {

class QOR_TYPE_API Pattern {
public:
    Pattern() = default;
    explicit Pattern(std::string text) noexcept : text_(std::move(text)) {}
    Pattern(Pattern const& other) = default;
    Pattern(Pattern&& other) noexcept : text_(std::move(other.text_)) { other.text_.clear(); }
    Pattern& operator=(Pattern other) noexcept
    {
        swap(*this, other);
        return *this;
    }
    ~Pattern() = default;

    // An empty text means there is no pattern.
    explicit operator bool() const noexcept { return !text_.empty(); }
    std::string const& GetPattern() const noexcept { return text_; }
    void SetPattern(std::string text) noexcept { text_ = std::move(text); }

    // Compiles the text with exactly `flags`; std::regex_error for a bad pattern.
    std::regex GetRegex(std::regex_constants::syntax_option_type flags) const;
    // ECMAScript grammar, optimised.
    operator std::regex() const;

    friend bool operator==(Pattern const& a, Pattern const& b) noexcept { return a.text_ == b.text_; }
    friend void swap(Pattern& a, Pattern& b) noexcept { a.text_.swap(b.text_); }
    // {"pattern":"<text>"}, the text unescaped.
    QOR_TYPE_API friend std::ostream& operator<<(std::ostream& out, Pattern const& pattern);

private:
    std::string text_;
};

} // namespace qor::type::regex
