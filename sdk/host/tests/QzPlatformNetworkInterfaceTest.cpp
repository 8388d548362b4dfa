/*
 * Tests a network interface record holding connection state, MAC address, name, MTU, speed, key,
 * duplex and two per-family info objects, one for IPv4 and one for IPv6. Each field keeps a
 * committed and a pending value; the record's HasChanges, commit and rollback cover its scalars
 * and the nested infos, which are reached through mutable accessors. Equality and printing use the
 * pending values, and CommitChangesEx is shown to commit nothing.
 */
#include <halvoran/application/core/QzPlatformNetworkInterface.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Halvoran::Application::Core;

// Builds a fresh, identical interface on each call, in constructor order: connected, MAC, name,
// MTU 1500, speed 0, an IPv4 info with DHCP off and one address given with a dotted mask, an empty
// IPv6 info, key and duplex.
QzPlatformNetworkInterface Eth0()
{
    return QzPlatformNetworkInterface(
        true, "00:1A:2B:3C:4D:5E", "eth0", 1500, 0,
        QzPlatformNetworkInterfaceInfo(false, {QzPlatformNetworkAddress("10.0.0.140", "255.255.255.0")}),
        QzPlatformNetworkInterfaceInfo(), "eth0", "full");
}

TEST(QzPlatformNetworkInterface, DefaultHasNoChangesUntilASetter)
{
    QzPlatformNetworkInterface networkInterface;
    EXPECT_FALSE(networkInterface.HasChanges());
    // A default interface starts with MTU 0.
    EXPECT_EQ(networkInterface.Mtu(), 0);
    networkInterface.SetMtu(1500);
    EXPECT_TRUE(networkInterface.HasChanges());
    EXPECT_EQ(networkInterface.Mtu(), 1500);
    networkInterface.RollbackChanges();
    EXPECT_EQ(networkInterface.Mtu(), 0);
    EXPECT_FALSE(networkInterface.HasChanges());

    // After the rollback, setting the name to "" is not a change, which shows the default name is
    // empty and that setting an equal value does not count.
    networkInterface.SetName("");
    EXPECT_FALSE(networkInterface.HasChanges());
}

TEST(QzPlatformNetworkInterface, EverySetterIsAChange)
{
    // One entry per setter, each applying a single change to a fresh interface so that every field
    // is checked on its own.
    struct Case {
        char const* name;
        void (*change)(QzPlatformNetworkInterface&);
    } const cases[] = {
        {"connected", [](QzPlatformNetworkInterface& i) { i.SetConnected(false); }},
        {"mac", [](QzPlatformNetworkInterface& i) { i.SetMacAddress("00:00:00:00:00:01"); }},
        {"name", [](QzPlatformNetworkInterface& i) { i.SetName("eth1"); }},
        {"mtu", [](QzPlatformNetworkInterface& i) { i.SetMtu(9000); }},
        {"key", [](QzPlatformNetworkInterface& i) { i.SetKey("eth1"); }},
        {"duplex", [](QzPlatformNetworkInterface& i) { i.SetDuplex("half"); }},
        {"ipv4 dhcp", [](QzPlatformNetworkInterface& i) { i.Ipv4().SetDhcpEnabled(true); }},
        {"ipv6 address", [](QzPlatformNetworkInterface& i) {
             // The IPv6 info accepts an address in IPv4 form; the info does not check the family.
             i.Ipv6().AddAddress(QzPlatformNetworkAddress("10.0.0.1", std::uint16_t{8}));
         }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto networkInterface = Eth0();
        // A second untouched instance, used to show that the change alone makes the two unequal.
        auto const before = Eth0();
        c.change(networkInterface);
        EXPECT_TRUE(networkInterface.HasChanges());
        EXPECT_NE(networkInterface, before);
        // Snapshot of the pending state, used to show that neither commit nor the later rollback
        // changes it.
        auto const changed = networkInterface;
        networkInterface.CommitChanges();
        EXPECT_FALSE(networkInterface.HasChanges());
        EXPECT_EQ(networkInterface, changed);
        networkInterface.RollbackChanges();
        // After a commit, rollback has nothing to undo, so the pending state still equals the
        // snapshot.
        EXPECT_EQ(networkInterface, changed);
    }
}

TEST(QzPlatformNetworkInterface, CommitChangesExCommitsNothing)
{
    auto networkInterface = Eth0();
    networkInterface.SetMtu(9000);
    // Unlike CommitChanges, CommitChangesEx here reports AllFailed with no per-setting results and
    // leaves the pending MTU in place.
    auto const result = networkInterface.CommitChangesEx();
    EXPECT_EQ(result.status, CommitStatus::AllFailed);
    EXPECT_TRUE(result.results.empty());
    EXPECT_TRUE(networkInterface.HasChanges());
}

TEST(QzPlatformNetworkInterface, EqualityIgnoresCommittedValues)
{
    auto one = Eth0();
    // Built with committed values that differ from Eth0; the setters below bring only the pending
    // values into line.
    QzPlatformNetworkInterface two(false, "", "wlan0", 0, 0, {}, {}, "", "");
    two.SetConnected(true);
    two.SetMacAddress("00:1A:2B:3C:4D:5E");
    two.SetName("eth0");
    two.SetMtu(1500);
    two.SetKey("eth0");
    two.SetDuplex("full");
    // The IPv4 info now matches Eth0 in its pending address, and DHCP is false in both.
    two.Ipv4().SetAddresses({QzPlatformNetworkAddress("10.0.0.140", "255.255.255.0")});
    // Speed has no setter, and both are 0.
    EXPECT_EQ(one, two);
}

TEST(QzPlatformNetworkInterface, CopiesAreIndependent)
{
    auto original = Eth0();
    // The copy is deep, including the nested infos, as the two checks below show.
    auto copy = original;
    original.SetName("eth9");
    EXPECT_EQ(copy.Name(), "eth0");
    copy.Ipv4().SetDhcpEnabled(true);
    EXPECT_FALSE(original.Ipv4().DhcpEnabled());
}

TEST(QzPlatformNetworkInterface, PrintsPendingValues)
{
    auto networkInterface = Eth0();
    std::ostringstream ipv4, ipv6, text;
    ipv4 << networkInterface.Ipv4();
    ipv6 << networkInterface.Ipv6();
    text << networkInterface;
    // Fields print in constructor order with their pending values, and the nested infos appear in
    // their own printed form.
    EXPECT_EQ(text.str(), "QzPlatformNetworkInterface{m_connected: 1, m_macAddress: 00:1A:2B:3C:4D:5E, m_name: eth0, "
                          "m_mtu: 1500, m_speed: 0, m_ipv4: " +
                              ipv4.str() + ", m_ipv6: " + ipv6.str() + ", m_key: eth0, m_duplex: full}");
}

} // namespace
