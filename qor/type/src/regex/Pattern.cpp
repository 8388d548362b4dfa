/*
 * Stores regex text and compiles it only on request, so bad text throws std::regex_error when
 * compiled, not when stored.
 */
#include "qor/type/regex/Pattern.h"

#include <ostream>

namespace qor::type::regex {

std::regex Pattern::GetRegex(std::regex_constants::syntax_option_type flags) const
{
    return std::regex(text_, flags);
}

Pattern::operator std::regex() const
{
    return GetRegex(std::regex_constants::ECMAScript | std::regex_constants::optimize);
}

std::ostream& operator<<(std::ostream& out, Pattern const& pattern)
{
    // The text is written as it is; quotes or backslashes in it are not escaped.
    return out << R"({"pattern":")" << pattern.text_ << R"("})";
}

} // namespace qor::type::regex
