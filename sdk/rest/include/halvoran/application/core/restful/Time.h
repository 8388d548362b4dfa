// Time: the unit's clock, time zone and NTP settings. Texts (dates, zone
// names, server addresses) are carried unchanged; nothing here reads or
// changes the host.
#pragma once

#include <halvoran/application/core/restful/GetValue.h>

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Halvoran::Application::Core::Restful {

struct Time {
    std::optional<std::vector<std::string>> ntp_servers{};
    std::optional<std::string> uptime{};
    std::optional<std::string> utc_date_time{};
    std::optional<std::string> timezone{};
    std::optional<bool> ntp_enabled{};
    std::optional<bool> dst_enabled{};
    std::optional<std::vector<std::string>> supported_timezones{};
};

inline auto as_tuple(Time const& time)
{
    return std::make_tuple(time.ntp_servers, time.uptime, time.utc_date_time, time.timezone, time.ntp_enabled,
                           time.dst_enabled, time.supported_timezones);
}

bool operator==(Time const& a, Time const& b);
bool operator!=(Time const& a, Time const& b);
// Time(ntp_servers = {a, b}|--, uptime = ..., ..., supported_timezones = {..}|--)
std::ostream& operator<<(std::ostream& stream, Time const& time);
void to_json(nlohmann::json& json, Time const& time);
void from_json(nlohmann::json const& json, Time& time);

} // namespace Halvoran::Application::Core::Restful
