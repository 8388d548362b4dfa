// Pattern: a value holding one template text; empty means no pattern.
// A plain value with no shared state.
#pragma once

#include <qor/templating/Export.h>

#include <iosfwd>
#include <string>

namespace qor::templating {

class QOR_TEMPLATING_API Pattern {
public:
    Pattern() = default;
    explicit Pattern(std::string text);
    Pattern(Pattern const& other);
    // The source is left empty.
    Pattern(Pattern&& other) noexcept;
    Pattern& operator=(Pattern other) noexcept;
    virtual ~Pattern();

    explicit operator bool() const noexcept;
    std::string const& GetPattern() const noexcept;
    void SetPattern(std::string text);

    bool operator==(Pattern const& other) const noexcept;
    bool operator!=(Pattern const& other) const noexcept;

    friend QOR_TEMPLATING_API void swap(Pattern& a, Pattern& b) noexcept;

private:
    std::string pattern_;
};

// {"pattern":"<text>"}, the text written as it is.
QOR_TEMPLATING_API std::ostream& operator<<(std::ostream& out, Pattern const& pattern);

} // namespace qor::templating
