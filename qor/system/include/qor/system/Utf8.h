// UTF-8 and wide (UTF-16) text conversions: characters above U+FFFF become
// surrogate pairs. Invalid input throws std::range_error.
#pragma once

#include <qor/system/Export.h>

#include <string>

namespace qor::system {

QOR_SYSTEM_API std::wstring Utf8ToWide(std::string const& text);
QOR_SYSTEM_API std::string WideToUtf8(std::wstring const& text);

} // namespace qor::system
