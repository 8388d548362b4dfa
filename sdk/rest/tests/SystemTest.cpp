/*
 * Tests System's JSON conversion and its printed form. Writing leaves absent members out, and
 * reading empties members that are absent or null and ignores unknown keys. Members are read one
 * at a time, so a type error keeps the members not yet reached. Printing shows absent and empty
 * values alike.
 */
#include <halvoran/application/core/restful/System.h>

#include "JsonPeer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using Halvoran::Application::Core::Restful::System;
using nlohmann::json;

// Renders through System's operator<<.
std::string Printed(System const& system)
{
    std::ostringstream stream;
    stream << system;
    return stream.str();
}

System const full{"ab12", "1.2.3", "4.5", "SN-1", true};

TEST(System, JsonFormAndRoundTrip)
{
    EXPECT_EQ(json(full).dump(),
              R"({"ci_build_ref":"ab12","firmware_version":"1.2.3","nvr_version":"4.5","serial_number":"SN-1","ssh_enabled":true})");
    // With every member absent the object is empty.
    EXPECT_EQ(json(System{}).dump(), "{}");
    // The third value mixes an empty string with absent members, a quote, a backslash, a newline,
    // non-ASCII bytes and a false flag.
    for (auto const& system : {full, System{}, System{std::nullopt, "", std::nullopt, "x\"\\\n\xc3\xa9", false}}) {
        json const written = system;
        EXPECT_EQ(written.get<System>(), system);
        rest_testing::ExpectPeerReadsBack(written);
    }
}

TEST(System, ReadingEmptiesAbsentAndNullMembers)
{
    auto system = full;
    json::parse(R"({"ssh_enabled":null,"serial_number":"S","other":1})").get_to(system);
    // The null ssh_enabled and every absent member become nullopt, and "other" is ignored.
    EXPECT_EQ(system, (System{std::nullopt, std::nullopt, std::nullopt, "S", std::nullopt}));
    system = full;
    // A JSON array leaves every member absent.
    json::parse("[1]").get_to(system);
    EXPECT_EQ(system, System{});
}

TEST(System, WrongTypeKeepsLaterMembers)
{
    auto system = full;
    EXPECT_THROW(json::parse(R"({"ci_build_ref":"new","nvr_version":5})").get_to(system), json::type_error);
    // ci_build_ref was read and firmware_version emptied as absent, then nvr_version threw and
    // kept 4.5, as did serial_number and ssh_enabled after it.
    EXPECT_EQ(system, (System{"new", std::nullopt, "4.5", "SN-1", true}));
}

TEST(System, AbsentDiffersFromEmptyButPrintsAlike)
{
    System const absent;
    System const empty{"", "", "", "", false};
    // nullopt and "" compare unequal, and an absent flag prints as false.
    EXPECT_NE(absent, empty);
    EXPECT_EQ(Printed(absent), Printed(empty));
    EXPECT_EQ(Printed(absent),
              "System(ci_build_ref = , firmware_version = , nvr_version = , serial_number = , ssh_enabled = false)");
    EXPECT_EQ(Printed(full),
              "System(ci_build_ref = ab12, firmware_version = 1.2.3, nvr_version = 4.5, serial_number = SN-1, "
              "ssh_enabled = true)");
}

} // namespace
