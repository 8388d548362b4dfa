/*
 * Checks the conversions between the host's QzPlatformNetwork model and the Restful records, whose
 * members are optional. ToNetwork copies everything out, and the ToQzPlatform functions copy each
 * part back. ApplyNetwork writes only the members a record sets, as pending host changes that
 * HasChanges reports and RollbackChanges undoes.
 */
#include <halvoran/application/core/restful/NetworkConversions.h>

#include <halvoran/application/core/QzPlatformNetworkConfiguration.h>

#include "testing/MessageOf.h"

#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Application::Core;
using namespace Halvoran::Application::Core::Restful;
using testing_support::MessageOf;

// One IPv4 address at prefix length 24, IPv4 DHCP off, IPv6 DHCP on, and a key made from the name
// so interfaces differ.
QzPlatformNetworkInterface HostInterface(std::string const& name, std::string const& address)
{
    return {true,
            "00:11:22:33:44:55",
            name,
            1500,
            1000,
            QzPlatformNetworkInterfaceInfo(false, {QzPlatformNetworkAddress(address, 24)}),
            QzPlatformNetworkInterfaceInfo(true, {}),
            name + "-key",
            "full"};
}

// Two interfaces and two gateways (metrics 0 and 5) give the round trip more than one element to
// keep in order.
QzPlatformNetworkConfiguration HostConfiguration()
{
    return {"basalt", QzPlatformNetworkDns({"10.0.0.2"}, {"fe80::1"}),
            QzPlatformNetworkGateway({{"10.0.0.1", 0}, {"10.0.1.1", 5}}, {}),
            {HostInterface("eth0", "10.0.0.140"), HostInterface("eth1", "10.0.1.141")}};
}

TEST(NetworkConversions, HostModelToRecordsAndBack)
{
    auto const host = HostConfiguration();
    auto const network = ToNetwork(host);
    EXPECT_EQ(network.hostname, "basalt");
    EXPECT_EQ(network.dns, (NetworkDns{{"10.0.0.2"}, {"fe80::1"}}));
    EXPECT_EQ(network.gateway, (NetworkGateway{{{"10.0.0.1", 0}, {"10.0.1.1", 5}}, {}}));
    ASSERT_EQ(network.interfaces->size(), 2u);
    auto const& eth0 = network.interfaces->at(0);
    EXPECT_EQ(eth0, (NetworkInterface{true, "00:11:22:33:44:55", "eth0", 1500, 1000,
                                      NetworkInterfaceInfo{false, std::vector{NetworkAddress{"10.0.0.140", "255.255.255.0", 24}}},
                                      NetworkInterfaceInfo{true, std::vector<NetworkAddress>{}}, "eth0-key", "full"}));
    // EXPECT_FALSE on the optional checks that ToNetwork leaves force_reboot unset.
    EXPECT_FALSE(network.force_reboot);

    // Converting each record back must reproduce the host's own interface, DNS and gateway.
    EXPECT_EQ(ToQzPlatformNetworkInterface(eth0), host.Interface(0));
    EXPECT_EQ(ToQzPlatformNetworkDns(*network.dns), host.Dns());
    EXPECT_EQ(ToQzPlatformNetworkGateway(*network.gateway), host.Gateway());
}

TEST(NetworkConversions, AddressesFromNetmaskOrPrefixLength)
{
    struct Row {
        NetworkAddress record;
        std::string netmask;
        int prefixLength;
    } const rows[] = {
        {{"10.0.0.5", "255.255.0.0", 0}, "255.255.0.0", 16},
        {{"10.0.0.5", "255.255.0.0", 16}, "255.255.0.0", 16},
        {{"10.0.0.5", "", 20}, "255.255.240.0", 20},
        {{"10.0.0.5", "", 0}, "0.0.0.0", 0},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.prefixLength);
        auto const address = ToQzPlatformNetworkAddress(row.record);
        EXPECT_EQ(address.Netmask(), row.netmask);
        EXPECT_EQ(address.PrefixLength(), row.prefixLength);
    }
    EXPECT_EQ(MessageOf<std::invalid_argument>([] { ToQzPlatformNetworkAddress({"10.0.0.5", "255.0.0.0", 24}); }),
              "netmask and prefix length disagree");
    // Prefix lengths outside 0 to 32 throw out_of_range.
    EXPECT_THROW(ToQzPlatformNetworkAddress({"10.0.0.5", "", 33}), std::out_of_range);
    EXPECT_THROW(ToQzPlatformNetworkAddress({"10.0.0.5", "", -1}), std::out_of_range);
    EXPECT_THROW(ToQzPlatformNetworkAddress({"fe80::1", "", 64}), std::exception);
}

TEST(NetworkConversions, AbsentMembersTakeHostDefaults)
{
    // Only the name is set, so every other host member takes false, zero, an empty string or an
    // empty info.
    auto const host = ToQzPlatformNetworkInterface(NetworkInterface{.name = "eth9"});
    EXPECT_EQ(host, QzPlatformNetworkInterface(false, "", "eth9", 0, 0, {}, {}, "", ""));
}

TEST(NetworkConversions, ApplySetsPresentMembersAsPendingValues)
{
    auto host = HostConfiguration();
    Network change;
    change.hostname = "renamed";
    // The change sets the hostname and, for eth1, only mtu and ipv4; dns and gateway are absent.
    change.interfaces = std::vector{NetworkInterface{
        .name = "eth1", .mtu = 9000, .ipv4 = NetworkInterfaceInfo{true, std::vector{NetworkAddress{"10.0.2.2", "", 16}}}}};
    ApplyNetwork(change, host);

    EXPECT_EQ(host.Hostname(), "renamed");
    // dns was absent from the change, so the host keeps its own.
    EXPECT_EQ(host.Dns(), QzPlatformNetworkDns({"10.0.0.2"}, {"fe80::1"}));
    // eth0 is not named in the change and is untouched; interfaces are matched by name.
    EXPECT_EQ(host.Interface(0), HostInterface("eth0", "10.0.0.140"));
    EXPECT_EQ(host.Interface(1).Mtu(), 9000);
    EXPECT_TRUE(host.Interface(1).Ipv4().DhcpEnabled());
    EXPECT_EQ(host.Interface(1).Ipv4().Addresses(), std::vector{QzPlatformNetworkAddress("10.0.2.2", 16)});
    // eth1's record has no ipv6, so the host's IPv6 DHCP setting stays on.
    EXPECT_TRUE(host.Interface(1).Ipv6().DhcpEnabled());
    EXPECT_TRUE(host.HasChanges());
    host.RollbackChanges();
    // After rollback, the host converts to the same records as a fresh configuration.
    EXPECT_EQ(ToNetwork(host), ToNetwork(HostConfiguration()));
}

TEST(NetworkConversions, FailedApplyChangesNothing)
{
    auto host = HostConfiguration();
    Network unknown{.hostname = "renamed", .interfaces = std::vector{NetworkInterface{.name = "wlan0"}}};
    // An unknown interface name aborts the whole apply, including the hostname set earlier in the
    // record.
    EXPECT_EQ(MessageOf<std::invalid_argument>([&] { ApplyNetwork(unknown, host); }), "No interface named wlan0");

    Network badAddress{.hostname = "renamed",
                       .interfaces = std::vector{NetworkInterface{
                           .name = "eth0", .ipv4 = NetworkInterfaceInfo{false, std::vector{NetworkAddress{"x", "", 8}}}}}};
    // Address "x" cannot be used, so the apply throws and no pending change remains, not even the
    // hostname.
    EXPECT_ANY_THROW(ApplyNetwork(badAddress, host));
    EXPECT_FALSE(host.HasChanges());
}

} // namespace
