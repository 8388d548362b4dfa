// HTTP dates: written in the IMF fixed form, read in any of the three forms
// HTTP allows (IMF fixed, RFC 850, asctime). Thread-safe.
#pragma once

#include "qor/chrono/Export.h"

#include <chrono>
#include <string>

namespace qor::chrono {

// Sun, 06 Nov 1994 08:49:37 GMT; always in GMT, whole seconds.
QOR_CHRONO_API std::string ToHttpDate(std::chrono::system_clock::time_point t);

// A two-digit RFC 850 year is taken as the year with those digits that lies
// at most 50 years in the future. Throws std::invalid_argument for a text in
// none of the forms or with an unknown month or weekday name, std::out_of_range
// for an instant beyond the range of the time point.
QOR_CHRONO_API std::chrono::system_clock::time_point FromHttpDate(std::string const& text);

} // namespace qor::chrono
