/*
 * Tests the per-family interface settings: a DHCP flag and an ordered list of addresses, each
 * holding a committed and a pending value. Construction sets both values, the setters and
 * AddAddress change only the pending ones, HasChanges compares the two by value, and commit or
 * rollback copies one onto the other. Streaming prints the pending values in a fixed format whose
 * address part is each address's own printed form joined by commas, and equality and copies also
 * work on the pending values.
 */
#include <halvoran/application/core/QzPlatformNetworkInterfaceInfo.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Halvoran::Application::Core::QzPlatformNetworkAddress;
using Halvoran::Application::Core::QzPlatformNetworkInterfaceInfo;

// Two fixed addresses built from text and a prefix length, shared by every test in this file.
QzPlatformNetworkAddress const A("10.0.0.140", std::uint16_t{24});
QzPlatformNetworkAddress const B("10.0.1.141", std::uint16_t{16});

// Renders an info through its stream operator so that tests can compare the exact text.
std::string Printed(QzPlatformNetworkInterfaceInfo const& info)
{
    std::ostringstream text;
    text << info;
    return text.str();
}

TEST(QzPlatformNetworkInterfaceInfo, DefaultHasNothing)
{
    QzPlatformNetworkInterfaceInfo const info;
    EXPECT_FALSE(info.DhcpEnabled());
    EXPECT_TRUE(info.Addresses().empty());
    EXPECT_FALSE(info.HasChanges());
    // The flag prints as 0 or 1 and an empty address list prints as {}.
    EXPECT_EQ(Printed(info), "QzPlatformNetworkInterfaceInfo{m_dhcpEnabled: 0, m_addresses: {}}");
}

TEST(QzPlatformNetworkInterfaceInfo, PrintsPendingAddressesInOrder)
{
    QzPlatformNetworkInterfaceInfo info(true, {A, B});
    EXPECT_FALSE(info.HasChanges());
    EXPECT_EQ(info.Addresses(), (std::vector{A, B}));
    std::ostringstream a, b;
    a << A;
    b << B;
    // The address part is built from streaming each address on its own, joined by a comma with no
    // space.
    EXPECT_EQ(Printed(info), "QzPlatformNetworkInterfaceInfo{m_dhcpEnabled: 1, m_addresses: {" + a.str() + "," +
                                 b.str() + "}}");
}

TEST(QzPlatformNetworkInterfaceInfo, ChangeTestComparesValues)
{
    QzPlatformNetworkInterfaceInfo info;
    info.SetDhcpEnabled(true);
    EXPECT_TRUE(info.HasChanges());
    // The printed text already shows the pending flag before any commit.
    EXPECT_EQ(Printed(info), "QzPlatformNetworkInterfaceInfo{m_dhcpEnabled: 1, m_addresses: {}}");
    info.SetDhcpEnabled(false);
    // Setting the flag back to its committed value clears the change, so HasChanges compares
    // values rather than keeping a dirty flag.
    EXPECT_FALSE(info.HasChanges());

    QzPlatformNetworkInterfaceInfo ordered(false, {A, B});
    // The same addresses in another order count as a change.
    ordered.SetAddresses({B, A});
    EXPECT_TRUE(ordered.HasChanges());
    // The second address has B's text but prefix 24 instead of 16, which still counts as
    // different.
    ordered.SetAddresses({A, QzPlatformNetworkAddress("10.0.1.141", std::uint16_t{24})});
    EXPECT_TRUE(ordered.HasChanges());
}

TEST(QzPlatformNetworkInterfaceInfo, CommitAndRollback)
{
    QzPlatformNetworkInterfaceInfo info;
    info.AddAddress(A);
    // The same address added twice is kept twice.
    info.AddAddress(A);
    EXPECT_EQ(info.Addresses().size(), 2u);
    info.CommitChanges();
    EXPECT_FALSE(info.HasChanges());
    EXPECT_EQ(info.Addresses(), (std::vector{A, A}));

    info.SetDhcpEnabled(true);
    info.SetAddresses({B});
    // Rollback restores both the flag and the list to the last commit, here false and {A, A}.
    info.RollbackChanges();
    EXPECT_FALSE(info.HasChanges());
    EXPECT_FALSE(info.DhcpEnabled());
    EXPECT_EQ(info.Addresses(), (std::vector{A, A}));
}

TEST(QzPlatformNetworkInterfaceInfo, EqualityUsesPendingValues)
{
    QzPlatformNetworkInterfaceInfo one(false, {A});
    QzPlatformNetworkInterfaceInfo two(true, {B});
    two.SetDhcpEnabled(false);
    two.SetAddresses({A});
    // Equality uses pending values only; two's committed true and {B} do not matter.
    EXPECT_TRUE(one == two);
    EXPECT_FALSE(one != two);

    QzPlatformNetworkInterfaceInfo three(false, {A});
    three.SetDhcpEnabled(true);
    EXPECT_FALSE(one == three);
    EXPECT_TRUE(one != three);
}

TEST(QzPlatformNetworkInterfaceInfo, CopiesAreIndependent)
{
    QzPlatformNetworkInterfaceInfo original(false, {A});
    original.SetDhcpEnabled(true);
    QzPlatformNetworkInterfaceInfo copy(original);
    // The copy holds its own committed and pending values, so the original's rollback does not
    // reach it.
    original.RollbackChanges();
    EXPECT_TRUE(copy.DhcpEnabled());
    EXPECT_TRUE(copy.HasChanges());
    copy.CommitChanges();
    // Committing the copy leaves the original's rolled-back false in place.
    EXPECT_FALSE(original.DhcpEnabled());

    QzPlatformNetworkInterfaceInfo assigned;
    assigned = copy;
    copy.SetAddresses({});
    // Assignment copies just as deeply: clearing copy's addresses leaves assigned with {A}.
    EXPECT_EQ(assigned.Addresses(), (std::vector{A}));
}

} // namespace
