/*
 * Tests a pair of DNS server lists, IPv4 and IPv6, that each keep a committed and a pending value.
 * Setters and adders change only the pending lists, HasChanges compares pending with committed,
 * CommitChanges adopts the pending lists and RollbackChanges restores the committed ones. Entries
 * are kept exactly as given, with no validation, no deduplication and no case folding, and
 * equality and copies work on the pending state.
 */
#include <halvoran/application/core/QzPlatformNetworkDns.h>

#include <gtest/gtest.h>

namespace {

using Halvoran::Application::Core::QzPlatformNetworkDns;
using List = std::vector<std::string>;

TEST(QzPlatformNetworkDns, DefaultIsEmptyAndEqual)
{
    QzPlatformNetworkDns const a, b;
    EXPECT_TRUE(a.Ipv4().empty());
    EXPECT_TRUE(a.Ipv6().empty());
    EXPECT_FALSE(a.HasChanges());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
}

TEST(QzPlatformNetworkDns, AcceptsAnyTextInOrder)
{
    // Constructor values become the committed state, so a freshly built object reports no change.
    QzPlatformNetworkDns dns(List{"10.0.0.2", "10.0.0.3"}, List{"fe80::1"});
    EXPECT_FALSE(dns.HasChanges());
    dns.AddIpv4("");
    dns.AddIpv4("not an address");
    dns.AddIpv4("10.0.0.2");
    // AddIpv4 appends to the end, keeping empty text, text that is not an address and a duplicate
    // of an existing entry.
    EXPECT_EQ(dns.Ipv4(), (List{"10.0.0.2", "10.0.0.3", "", "not an address", "10.0.0.2"}));
    EXPECT_TRUE(dns.HasChanges());
    dns.CommitChanges();
    EXPECT_FALSE(dns.HasChanges());
}

TEST(QzPlatformNetworkDns, ChangeTestIsOrderedAndByteWise)
{
    QzPlatformNetworkDns dns(List{"10.0.0.2", "10.0.0.3"}, List{"fe80::a"});
    // The same two servers in swapped order count as a change, so the comparison is ordered.
    dns.SetIpv4({"10.0.0.3", "10.0.0.2"});
    EXPECT_TRUE(dns.HasChanges());
    dns.SetIpv4({"10.0.0.2", "10.0.0.3"});
    EXPECT_FALSE(dns.HasChanges());
    // "FE80::A" differs from the committed "fe80::a" byte for byte, so case alone makes a change.
    dns.SetIpv6({"FE80::A"});
    EXPECT_TRUE(dns.HasChanges());
    dns.CommitChanges();
    EXPECT_EQ(dns.Ipv4(), (List{"10.0.0.2", "10.0.0.3"}));
    EXPECT_EQ(dns.Ipv6(), (List{"FE80::A"}));
}

TEST(QzPlatformNetworkDns, RollbackRestoresBothLists)
{
    QzPlatformNetworkDns dns(List{"10.0.0.2"}, List{"fe80::1"});
    dns.SetIpv4({});
    dns.AddIpv6("fe80::2");
    // A single rollback undoes both lists at once, including the IPv4 list that was set to empty.
    dns.RollbackChanges();
    EXPECT_FALSE(dns.HasChanges());
    EXPECT_EQ(dns.Ipv4(), (List{"10.0.0.2"}));
    EXPECT_EQ(dns.Ipv6(), (List{"fe80::1"}));
}

TEST(QzPlatformNetworkDns, EqualityAndCopies)
{
    QzPlatformNetworkDns a(List{"1.1.1.1"}, {});
    QzPlatformNetworkDns b(List{"9.9.9.9"}, {});
    b.SetIpv4({"1.1.1.1"});
    EXPECT_TRUE(a == b);
    b.AddIpv6("::1");
    EXPECT_TRUE(a != b);

    QzPlatformNetworkDns copy(b);
    // The copy keeps its own pending ::1 and change flag after b rolls back, so copies are
    // independent.
    b.RollbackChanges();
    EXPECT_EQ(copy.Ipv6(), (List{"::1"}));
    EXPECT_TRUE(copy.HasChanges());
}

} // namespace
