// The span of times the date library can print: the years 1400 to 9999.
// A sum of valid fields can leave it (9999-12-31 plus 24 hours), and a time
// outside it throws when it is turned into a date or a text.
#pragma once

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace Halvoran::Application::Core::Detail {

inline bool WithinCalendar(boost::posix_time::ptime const& time)
{
    static boost::posix_time::ptime const first(boost::gregorian::date(1400, 1, 1));
    static boost::posix_time::ptime const end(boost::gregorian::date(9999, 12, 31), boost::posix_time::hours(24));
    return !time.is_special() && first <= time && time < end;
}

} // namespace Halvoran::Application::Core::Detail
