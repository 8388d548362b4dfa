/*
 * Trims whitespace, as classified by the global locale's ctype, from string views without copying
 * characters.
 */
#include "qor/stx/Trim.h"

#include <locale>

namespace qor::stx {

bool IsNotSpace(char c)
{
    return !std::use_facet<std::ctype<char>>(std::locale()).is(std::ctype_base::space, c);
}

boost::basic_string_view<char> TrimRightCopyImpl(boost::basic_string_view<char> text, IsStringView)
{
    while (!text.empty() && !IsNotSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

boost::basic_string_view<char> TrimCopy(boost::basic_string_view<char> text)
{
    while (!text.empty() && !IsNotSpace(text.front()))
        text.remove_prefix(1);
    // Leading space is cut above; trailing space is cut by TrimRightCopyImpl.
    return TrimRightCopyImpl(text, IsStringView{});
}

} // namespace qor::stx
