// White-space trimming of string views (the space class of the global
// locale's ctype facet). Views into the caller's text; nothing is copied.
#pragma once

#include <qor/system/Export.h>

#include <boost/utility/string_view.hpp>

namespace qor::stx {

// Tag that selects the string-view form of the trimming functions.
struct IsStringView {};

QOR_SYSTEM_API bool IsNotSpace(char c);
// The view without leading and trailing white space.
QOR_SYSTEM_API boost::basic_string_view<char> TrimCopy(boost::basic_string_view<char> text);
// The view without trailing white space.
QOR_SYSTEM_API boost::basic_string_view<char> TrimRightCopyImpl(boost::basic_string_view<char> text, IsStringView);

} // namespace qor::stx
