/*
 * Gives the Time record equality through as_tuple, a one-line printed form, and a JSON form whose
 * writer and reader use the same seven keys. The printer goes through PrintList for the two lists
 * and through GetValue for the optional strings.
 */
#include "halvoran/application/core/restful/Time.h"

#include <halvoran/utility/CollectionStream.h>
#include <halvoran/utility/Json.h>

#include <nlohmann/json.hpp>

#include <ostream>

namespace Halvoran::Application::Core::Restful {

using Utility::Json::AddOptionalAttribute;
using Utility::Json::GetOptionalAttribute;
using Texts = std::vector<std::string>;

namespace {

// {a, b}, or "--" when absent.
void PrintList(std::ostream& stream, std::optional<Texts> const& list)
{
    using Utility::CollectionStream::operator<<;
    // The using-declaration above brings in the collection operator<<, so *list prints through
    // CollectionStream rather than through any other overload.
    if (list)
        stream << *list;
    else
        stream << "--";
}

} // namespace

bool operator==(Time const& a, Time const& b)
{
    return as_tuple(a) == as_tuple(b);
}

bool operator!=(Time const& a, Time const& b)
{
    return !(a == b);
}

std::ostream& operator<<(std::ostream& stream, Time const& time)
{
    stream << "Time(ntp_servers = ";
    PrintList(stream, time.ntp_servers);
    // The two flags are streamed as plain bools, so they print as 1 or 0 unless the stream has
    // boolalpha set, unlike System's true and false. An absent flag prints the same as false.
    stream << ", uptime = " << GetValue(time.uptime) << ", utc_date_time = " << GetValue(time.utc_date_time)
           << ", timezone = " << GetValue(time.timezone) << ", ntp_enabled = " << time.ntp_enabled.value_or(false)
           << ", dst_enabled = " << time.dst_enabled.value_or(false) << ", supported_timezones = ";
    PrintList(stream, time.supported_timezones);
    return stream << ')';
}

void to_json(nlohmann::json& json, Time const& time)
{
    // Resetting json to an empty object drops any earlier keys before the optional members are
    // added.
    json = nlohmann::json::object();
    AddOptionalAttribute(json, "ntp_servers", time.ntp_servers);
    AddOptionalAttribute(json, "uptime", time.uptime);
    AddOptionalAttribute(json, "utc_date_time", time.utc_date_time);
    AddOptionalAttribute(json, "timezone", time.timezone);
    AddOptionalAttribute(json, "ntp_enabled", time.ntp_enabled);
    AddOptionalAttribute(json, "dst_enabled", time.dst_enabled);
    AddOptionalAttribute(json, "supported_timezones", time.supported_timezones);
}

void from_json(nlohmann::json const& json, Time& time)
{
    time.ntp_servers = GetOptionalAttribute<Texts>(json, "ntp_servers");
    time.uptime = GetOptionalAttribute<std::string>(json, "uptime");
    time.utc_date_time = GetOptionalAttribute<std::string>(json, "utc_date_time");
    time.timezone = GetOptionalAttribute<std::string>(json, "timezone");
    time.ntp_enabled = GetOptionalAttribute<bool>(json, "ntp_enabled");
    time.dst_enabled = GetOptionalAttribute<bool>(json, "dst_enabled");
    time.supported_timezones = GetOptionalAttribute<Texts>(json, "supported_timezones");
}

} // namespace Halvoran::Application::Core::Restful
