/*
 * Checks the Restful network records' JSON form, equality and printed form. Writing omits unset
 * optional members and orders keys alphabetically. Reading into an existing record overwrites it
 * member by member. Equality and printing ignore force_reboot, but JSON does not.
 */
#include <halvoran/application/core/restful/Network.h>

#include "JsonPeer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using namespace Halvoran::Application::Core::Restful;
using nlohmann::json;

// Renders a record through its operator<< so printed forms can be compared as strings.
template <typename T>
std::string Printed(T const& record)
{
    std::ostringstream stream;
    stream << record;
    return stream.str();
}

// eth0 sets every member so each one shows in JSON and print; full's second interface sets only a
// name.
NetworkInterface const eth0{true,
                            "00:11:22:33:44:55",
                            "eth0",
                            1500,
                            1000,
                            NetworkInterfaceInfo{false, std::vector{NetworkAddress{"10.0.0.140", "255.255.255.0", 24}}},
                            NetworkInterfaceInfo{true, std::vector<NetworkAddress>{}},
                            "lan",
                            "full"};

Network const full{"basalt",
                   NetworkDns{{"10.0.0.2", "10.0.0.3"}, {"fe80::1"}},
                   NetworkGateway{{{"10.0.0.1", 0}}, {{"fe80::fe", 10}}},
                   std::vector{eth0, NetworkInterface{.name = "eth1"}},
                   true};

TEST(Network, JsonFormKeepsThePrefixLength)
{
    EXPECT_EQ(json(NetworkAddress{"10.0.0.140", "255.255.255.0", 24}).dump(),
              R"({"address":"10.0.0.140","netmask":"255.255.255.0","prefix_length":24})");
    // force_reboot is checked separately because equality ignores it.
    auto const read = json(full).get<Network>();
    EXPECT_EQ(read, full);
    EXPECT_EQ(read.interfaces->at(0).ipv4->addresses->at(0).prefix_length, 24);
    EXPECT_EQ(read.force_reboot, true);
}

TEST(Network, JsonFormOfEveryRecord)
{
    // Keys come out alphabetically at every level, and eth1 shows only "name": unset members are
    // left out, not written as null.
    EXPECT_EQ(json(full).dump(),
              R"({"dns":{"ipv4":["10.0.0.2","10.0.0.3"],"ipv6":["fe80::1"]},"force_reboot":true,)"
              R"("gateway":{"ipv4":[{"address":"10.0.0.1","metric":0}],"ipv6":[{"address":"fe80::fe","metric":10}]},)"
              R"("hostname":"basalt","interfaces":[{"connected":true,"duplex":"full",)"
              R"("ipv4":{"addresses":[{"address":"10.0.0.140","netmask":"255.255.255.0","prefix_length":24}],)"
              R"("dhcp_enabled":false},"ipv6":{"addresses":[],"dhcp_enabled":true},"key":"lan",)"
              R"("mac_address":"00:11:22:33:44:55","mtu":1500,"name":"eth0","speed":1000},{"name":"eth1"}]})");
    // An all-unset Network writes as {}, but a set, empty interfaces list is written as [].
    EXPECT_EQ(json(Network{}).dump(), "{}");
    EXPECT_EQ(json(Network{.interfaces = std::vector<NetworkInterface>{}}).dump(), R"({"interfaces":[]})");
    rest_testing::ExpectPeerReadsBack(full);
    // The hostname mixes control bytes, a quote, a backslash, a slash and non-ASCII bytes, so
    // Python must accept nlohmann's escaping of each.
    rest_testing::ExpectPeerReadsBack(Network{.hostname = "h\x01\x7f\"\\/\xe2\x82\xac"});
}

TEST(Network, PrefixLengthIsOptionalOnReading)
{
    NetworkAddress address{"a", "b", 7};
    // prefix_length is missing, so the 7 already in the record survives while address and netmask
    // are overwritten.
    json::parse(R"({"address":"x","netmask":"y"})").get_to(address);
    EXPECT_EQ(address, (NetworkAddress{"x", "y", 7}));
    // An explicit null also leaves prefix_length as it was.
    json::parse(R"({"address":"x","netmask":"y","prefix_length":null})").get_to(address);
    EXPECT_EQ(address.prefix_length, 7);
}

TEST(Network, ForceRebootIsNotCompared)
{
    auto other = full;
    // Clearing force_reboot changes neither equality nor printing; only the JSON differs.
    other.force_reboot = std::nullopt;
    EXPECT_EQ(other, full);
    EXPECT_EQ(Printed(other), Printed(full));
    EXPECT_NE(json(other), json(full));
}

TEST(Network, ReadingFailures)
{
    // A missing required member throws json::out_of_range: dns without ipv6, an interface without
    // name, or an address without netmask. A member of the wrong JSON type throws
    // json::type_error.
    struct Row {
        char const* text;
        bool outOfRange; // else a type error
    } const rows[] = {
        {R"({"dns":{"ipv4":[]}})", true},
        {R"({"interfaces":[{"mtu":1}]})", true},
        {R"({"interfaces":[{"name":"e","ipv4":{"addresses":[{"address":"a"}]}}]})", true},
        {R"({"gateway":{"ipv4":[{"address":"a","metric":"1"}],"ipv6":[]}})", false},
        {R"({"interfaces":{}})", false},
        {R"({"hostname":1})", false},
        {R"({"dns":"x"})", false},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.text);
        // Each row reads into a copy of full, so the failure happens against a fully set record.
        auto network = full;
        if (row.outOfRange)
            EXPECT_THROW(json::parse(row.text).get_to(network), json::out_of_range);
        else
            EXPECT_THROW(json::parse(row.text).get_to(network), json::type_error);
    }
}

TEST(Network, FailureInsideAListKeepsTheOuterMember)
{
    auto network = full;
    // The second interface has no name, so reading fails inside the list.
    EXPECT_THROW(json::parse(R"({"hostname":"new","interfaces":[{"name":"a"},{}]})").get_to(network),
                 json::out_of_range);
    // Members read before the failure have taken effect: hostname is "new", and dns, absent from
    // the text, is reset. interfaces keeps full's list rather than a partly read one.
    EXPECT_EQ(network.hostname, "new");
    EXPECT_EQ(network.dns, std::nullopt);
    EXPECT_EQ(network.interfaces, full.interfaces);
}

TEST(Network, NonObjects)
{
    Network network = full;
    // An array is not an object, yet reading it succeeds and resets every member.
    json::parse("[]").get_to(network);
    EXPECT_EQ(network, Network{});
    NetworkInterface networkInterface = eth0;
    // A number is refused with type_error; afterwards connected is unset while mtu still holds
    // eth0's value.
    EXPECT_THROW(json::parse("5").get_to(networkInterface), json::type_error);
    EXPECT_EQ(networkInterface.connected, std::nullopt);
    EXPECT_EQ(networkInterface.mtu, eth0.mtu);
}

TEST(Network, MetricReadsAsTruncatedInteger)
{
    // metric is read as an integer: 2.9 truncates to 2, true reads as 1, and 1e50 does not fit, so
    // it throws out_of_range.
    EXPECT_EQ(json::parse(R"({"address":"a","metric":2.9})").get<NetworkGatewayInfo>().metric, 2);
    EXPECT_EQ(json::parse(R"({"address":"a","metric":true})").get<NetworkGatewayInfo>().metric, 1);
    EXPECT_THROW(json::parse(R"({"address":"a","metric":1e50})").get<NetworkGatewayInfo>(), json::out_of_range);
}

TEST(Network, PrintedForms)
{
    // Unset scalars print as 0 or empty text, and unset address lists print as null.
    EXPECT_EQ(Printed(NetworkInterface{.name = "eth1"}),
              "NetworkInterface(connected = 0, mac_address = , name = eth1, mtu = 0, speed = 0, "
              "ipv4 = NetworkInterfaceInfo(dhcp_enabled = 0, addresses = null), "
              "ipv6 = NetworkInterfaceInfo(dhcp_enabled = 0, addresses = null), key = , duplex = )");
    EXPECT_EQ(Printed(NetworkInterfaceInfo{true, std::vector<NetworkAddress>{}}),
              "NetworkInterfaceInfo(dhcp_enabled = 1, addresses = {})");
    // Unset dns and gateway print as empty records, unset interfaces print as "--", and a set but
    // empty list prints as {}.
    EXPECT_EQ(Printed(Network{}), "Network(hostname = , dns = NetworkDns(ipv4 = {}, ipv6 = {}), "
                                  "gateway = NetworkGateway(ipv4 = {}, ipv6 = {}), interfaces = --)");
    EXPECT_EQ(Printed(Network{.interfaces = std::vector<NetworkInterface>{}}).ends_with("interfaces = {})"), true);
    EXPECT_EQ(Printed(*full.gateway),
              "NetworkGateway(ipv4 = {NetworkGatewayInfo(address = 10.0.0.1, metric = 0)}, "
              "ipv6 = {NetworkGatewayInfo(address = fe80::fe, metric = 10)})");
    EXPECT_EQ(Printed(eth0.ipv4->addresses->at(0)),
              "NetworkAddress(address = 10.0.0.140, netmask = 255.255.255.0, prefix_length = 24)");
    EXPECT_EQ(Printed(*full.dns), "NetworkDns(ipv4 = {10.0.0.2, 10.0.0.3}, ipv6 = {fe80::1})");
}

} // namespace
