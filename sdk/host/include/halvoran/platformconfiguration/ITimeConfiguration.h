// ITimeConfiguration: the host's time settings as the "time" configuration
// reads and writes them. Each setter returns true when the change takes full
// effect only after a reboot. Failures are exceptions derived from
// std::exception.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>
#include <vector>

namespace Halvoran::PlatformConfiguration {

class ITimeConfiguration {
public:
    virtual bool IsNTPEnabled() = 0;
    virtual std::vector<std::string> GetNTPServers() = 0;
    virtual boost::posix_time::time_duration GetUpTime() = 0;
    // The zone name relative to the zone database ("Europe/Berlin").
    virtual std::string GetTimezone() = 0;
    // The POSIX TZ rule of the current zone ("CET-1CEST,M3.5.0,M10.5.0/3").
    virtual std::string GetPosixTimezone() = 0;
    virtual std::vector<std::string> GetTimezones() = 0;
    virtual boost::posix_time::ptime GetUTCDateTime() = 0;
    virtual boost::posix_time::ptime GetLocalDateTime() = 0;
    virtual bool SetNTPEnabled(bool enabled) = 0;
    virtual bool SetNTPServers(std::vector<std::string> servers) = 0;
    virtual bool SetTimezone(std::string timezone) = 0;
    virtual bool SetUTCDateTime(boost::posix_time::ptime dateTime) = 0;
    virtual ~ITimeConfiguration() = default;
};

} // namespace Halvoran::PlatformConfiguration
