/*
 * Tests Time's JSON form, round trips of every mix of present and absent members, its printed
 * form, and the nlohmann type errors thrown on wrong JSON types.
 */
#include <halvoran/application/core/restful/Time.h>

#include "JsonPeer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using Halvoran::Application::Core::Restful::Time;
using nlohmann::json;
using Texts = std::vector<std::string>;

std::string Printed(Time const& time)
{
    std::ostringstream stream;
    stream << time;
    return stream.str();
}

// Every member is present and both lists are filled.
Time const full{Texts{"0.pool.ntp.org", "10.0.0.1"}, "1d", "20260101T000000Z", "Europe/London", true, false,
                Texts{"UTC", "Europe/London"}};

TEST(Time, JsonForm)
{
    EXPECT_EQ(json(full).dump(), R"({"dst_enabled":false,"ntp_enabled":true,"ntp_servers":["0.pool.ntp.org","10.0.0.1"],)"
                                 R"("supported_timezones":["UTC","Europe/London"],"timezone":"Europe/London",)"
                                 R"("uptime":"1d","utc_date_time":"20260101T000000Z"})");
    // A present empty list is written as [], while an absent one is left out.
    EXPECT_EQ(json(Time{.ntp_servers = Texts{}}).dump(), R"({"ntp_servers":[]})");
}

// Each member present or absent: 2^7 records.
TEST(Time, EveryCombinationRoundTrips)
{
    // Bit i of mask selects member i, in the order below; the 128 masks cover every mix.
    for (unsigned mask = 0; mask < 128; ++mask) {
        Time time;
        auto has = [&](int bit) { return (mask >> bit) & 1; };
        if (has(0)) time.ntp_servers = full.ntp_servers;
        if (has(1)) time.uptime = full.uptime;
        if (has(2)) time.utc_date_time = full.utc_date_time;
        if (has(3)) time.timezone = full.timezone;
        if (has(4)) time.ntp_enabled = full.ntp_enabled;
        if (has(5)) time.dst_enabled = full.dst_enabled;
        if (has(6)) time.supported_timezones = full.supported_timezones;
        SCOPED_TRACE(mask);
        // What is written reads back equal, absent members included.
        EXPECT_EQ(json(time).get<Time>(), time);
    }
    rest_testing::ExpectPeerReadsBack(full);
}

TEST(Time, PrintedForm)
{
    EXPECT_EQ(Printed(full), "Time(ntp_servers = {0.pool.ntp.org, 10.0.0.1}, uptime = 1d, utc_date_time = "
                             "20260101T000000Z, timezone = Europe/London, ntp_enabled = 1, dst_enabled = 0, "
                             "supported_timezones = {UTC, Europe/London})");
    // Absent lists print as --, absent strings as nothing and absent flags as 0.
    EXPECT_EQ(Printed(Time{}), "Time(ntp_servers = --, uptime = , utc_date_time = , timezone = , ntp_enabled = 0, "
                               "dst_enabled = 0, supported_timezones = --)");
    // A present empty list opens a brace, so it prints differently from an absent one.
    EXPECT_EQ(Printed(Time{.ntp_servers = Texts{}}).substr(0, 20), "Time(ntp_servers = {");
}

TEST(Time, WrongTypesThrowTheLibrarysTypeError)
{
    // Each text gives one member a wrong JSON type: a number for a string, a string for a flag, an
    // object for a list, and a number inside a list of strings.
    for (auto const* text : {R"({"timezone":1})", R"({"ntp_enabled":"yes"})", R"({"ntp_servers":{}})",
                             R"({"ntp_servers":["a",1]})"}) {
        SCOPED_TRACE(text);
        Time time;
        EXPECT_THROW(json::parse(text).get_to(time), json::type_error);
    }
}

} // namespace
