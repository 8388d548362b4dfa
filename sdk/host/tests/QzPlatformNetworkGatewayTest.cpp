/*
 * Tests a gateway entry that pairs address text with an integer metric, and a gateway holder with
 * committed and pending IPv4 and IPv6 lists of such entries. Entries compare by both fields, with
 * the address compared case-sensitively. The holder follows the same set, add, commit and roll
 * back cycle as the DNS lists.
 */
#include <halvoran/application/core/QzPlatformNetworkGateway.h>

#include <gtest/gtest.h>

namespace {

using Halvoran::Application::Core::QzPlatformNetworkGateway;
using Halvoran::Application::Core::QzPlatformNetworkGatewayInfo;
using List = std::vector<QzPlatformNetworkGatewayInfo>;

TEST(QzPlatformNetworkGatewayInfo, ComparesAddressTextAndMetric)
{
    // A default entry has empty address text and metric 0, and two defaults are equal.
    EXPECT_EQ(QzPlatformNetworkGatewayInfo(), QzPlatformNetworkGatewayInfo());
    EXPECT_EQ(QzPlatformNetworkGatewayInfo().Metric(), 0);
    EXPECT_TRUE(QzPlatformNetworkGatewayInfo().Address().empty());
    // Only the case of the address differs here, and that is enough to make the entries unequal.
    EXPECT_NE(QzPlatformNetworkGatewayInfo("fe80::a", 1), QzPlatformNetworkGatewayInfo("FE80::A", 1));
    EXPECT_NE(QzPlatformNetworkGatewayInfo("10.0.0.1", 1), QzPlatformNetworkGatewayInfo("10.0.0.1", 2));

    QzPlatformNetworkGatewayInfo info;
    info.SetAddress("10.0.0.1");
    // Negative metrics are accepted and kept as given.
    info.SetMetric(-5);
    EXPECT_EQ(info, QzPlatformNetworkGatewayInfo("10.0.0.1", -5));
}

TEST(QzPlatformNetworkGateway, MetricChangeIsAChange)
{
    QzPlatformNetworkGateway gateway(List{{"10.0.0.1", 0}}, {});
    // The copy is taken before the change, so the inequality comes from the metric alone (0
    // against 10).
    QzPlatformNetworkGateway const other(gateway);
    gateway.SetIpv4({{"10.0.0.1", 10}});
    EXPECT_TRUE(gateway.HasChanges());
    EXPECT_TRUE(gateway != other);
}

TEST(QzPlatformNetworkGateway, CommitsOnlyTheChangedList)
{
    QzPlatformNetworkGateway gateway(List{{"10.0.0.1", 0}}, {});
    gateway.AddIpv6({"fe80::1", 1});
    // Adding an identical entry twice appends it twice; nothing is merged.
    gateway.AddIpv6({"fe80::1", 1});
    EXPECT_TRUE(gateway.HasChanges());
    gateway.CommitChanges();
    EXPECT_FALSE(gateway.HasChanges());
    EXPECT_EQ(gateway.Ipv6(), (List{{"fe80::1", 1}, {"fe80::1", 1}}));
    // The untouched IPv4 list keeps its value through the commit.
    EXPECT_EQ(gateway.Ipv4(), (List{{"10.0.0.1", 0}}));

    gateway.SetIpv4({});
    gateway.SetIpv6({});
    // Rollback returns both lists to the last commit, so IPv4 regains its single entry even though
    // it was set to empty.
    gateway.RollbackChanges();
    EXPECT_FALSE(gateway.HasChanges());
    EXPECT_EQ(gateway.Ipv4().size(), 1u);
}

} // namespace
