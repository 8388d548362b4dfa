// IPlatformTimeConfiguration: the "time" configuration as its users see it.
// Getters read the pending values; setters change only the pending values
// and validate nothing (the backend refuses at commit).
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class IPlatformTimeConfiguration {
public:
    virtual ~IPlatformTimeConfiguration() = default;

    // "hh:mm:ss", fractional seconds only when not zero.
    virtual std::string UpTimeString() const = 0;
    // ISO extended form ("2024-03-01T12:00:00"), or the special value's name.
    virtual std::string UtcDateTimeString() const = 0;
    virtual std::vector<std::string> NtpServers() const = 0;
    virtual boost::posix_time::time_duration Uptime() const = 0;
    virtual boost::posix_time::ptime UtcDateTime() const = 0;
    virtual boost::posix_time::ptime LocalDateTime() const = 0;
    virtual std::string Timezone() const = 0;
    virtual bool NtpEnabled() const = 0;
    virtual bool DstEnabled() const = 0;
    virtual std::vector<std::string> SupportedTimezones() const = 0;
    virtual void SetNtpServers(std::vector<std::string> const& servers) = 0;
    virtual void SetUtcDateTime(boost::posix_time::ptime const& dateTime) = 0;
    virtual void SetTimezone(std::string const& timezone) = 0;
    virtual void SetNtpEnabled(bool enabled) = 0;
    virtual void SetDstEnabled(bool enabled) = 0;
};

} // namespace Halvoran::Application::Core
