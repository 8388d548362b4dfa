/*
 * Exercises an IPv4 address kept together with its netmask and prefix length. The tests build
 * values from netmask text or from a prefix, read back both forms, print and compare them. They
 * also feed invalid input through the constructors and setters, checking the exception type and
 * that a failed setter leaves the stored value as it was.
 */
#include <halvoran/application/core/QzPlatformNetworkAddress.h>

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using Halvoran::Application::Core::QzPlatformNetworkAddress;

TEST(QzPlatformNetworkAddress, NetmaskGivesPrefixLengthAndBack)
{
    struct Case {
        char const* netmask;
        std::uint16_t prefix;
    } const cases[] = {
        {"0.0.0.0", 0},         {"128.0.0.0", 1},     {"255.0.0.0", 8},       {"255.255.254.0", 23},
        {"255.255.255.0", 24},  {"255.255.255.252", 30}, {"255.255.255.255", 32},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.netmask);
        QzPlatformNetworkAddress const address("10.0.0.140", c.netmask);
        EXPECT_EQ(address.PrefixLength(), c.prefix);
        EXPECT_EQ(address.Netmask(), c.netmask);
        EXPECT_EQ(QzPlatformNetworkAddress("10.0.0.140", c.prefix).Netmask(), c.netmask);
    }
}

TEST(QzPlatformNetworkAddress, PrintsItsFields)
{
    std::ostringstream text;
    text << QzPlatformNetworkAddress("10.0.0.140", "255.255.255.0");
    EXPECT_EQ(text.str(), "QzPlatformNetworkAddress{m_address: 10.0.0.140, m_netmask: 255.255.255.0, m_prefixLength: 24}");
}

TEST(QzPlatformNetworkAddress, KeepsHostBitsOfTheAddress)
{
    QzPlatformNetworkAddress const address("10.0.0.140", 8);
    EXPECT_EQ(address.Address(), "10.0.0.140");
    EXPECT_EQ(address.Netmask(), "255.0.0.0");
}

TEST(QzPlatformNetworkAddress, RefusesNonContiguousNetmasks)
{
    // A byte that is no run of leading ones is out of range; a one after the
    // run has ended is an invalid argument.
    try {
        // 253 is 11111101, ones with a gap, so the third byte is rejected as out of range.
        QzPlatformNetworkAddress("10.0.0.1", "255.255.253.0");
        FAIL() << "no exception";
    } catch (std::out_of_range const& error) {
        EXPECT_STREQ(error.what(), "non-contiguous netmask");
    }
    try {
        QzPlatformNetworkAddress("10.0.0.1", "255.0.255.0");
        FAIL() << "no exception";
    } catch (std::invalid_argument const& error) {
        EXPECT_STREQ(error.what(), "non-contiguous netmask");
    }
}

TEST(QzPlatformNetworkAddress, RefusesPrefixAbove32)
{
    try {
        QzPlatformNetworkAddress("10.0.0.1", std::uint16_t{33});
        FAIL() << "no exception";
    } catch (std::out_of_range const& error) {
        EXPECT_STREQ(error.what(), "prefix length too large");
    }
    // A failed SetPrefixLength leaves the earlier prefix of 24.
    QzPlatformNetworkAddress address("10.0.0.1", std::uint16_t{24});
    EXPECT_THROW(address.SetPrefixLength(33), std::out_of_range);
    EXPECT_EQ(address.PrefixLength(), 24);
}

TEST(QzPlatformNetworkAddress, BadTextsThrowAndLeaveTheValue)
{
    // Three octets, an octet above 255, empty text, IPv6, a trailing space and a word all fail to
    // parse as IPv4 with boost::system::system_error, from the constructor and from both setters.
    for (char const* text : {"10.0.0", "10.0.0.256", "", "fe80::1", "10.0.0.1 ", "ten"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(QzPlatformNetworkAddress(text, std::uint16_t{24}), boost::system::system_error);
        QzPlatformNetworkAddress address("10.0.0.5", "255.255.0.0");
        EXPECT_THROW(address.SetAddress(text), boost::system::system_error);
        EXPECT_THROW(address.SetNetmask(text), boost::system::system_error);
        EXPECT_EQ(address.Address(), "10.0.0.5");
        EXPECT_EQ(address.PrefixLength(), 16);
    }
    QzPlatformNetworkAddress address("10.0.0.5", "255.255.0.0");
    // A well-formed but non-contiguous netmask given to SetNetmask throws the same
    // invalid_argument as the constructor and keeps prefix 16.
    EXPECT_THROW(address.SetNetmask("255.0.255.0"), std::invalid_argument);
    EXPECT_EQ(address.Address(), "10.0.0.5");
    EXPECT_EQ(address.PrefixLength(), 16);
}

// A netmask and the matching prefix give equal values; a different prefix or address makes them
// differ.
TEST(QzPlatformNetworkAddress, EqualityComparesAddressAndPrefix)
{
    QzPlatformNetworkAddress const a("10.0.0.5", std::uint16_t{24});
    EXPECT_EQ(a, QzPlatformNetworkAddress("10.0.0.5", "255.255.255.0"));
    EXPECT_NE(a, QzPlatformNetworkAddress("10.0.0.5", std::uint16_t{16}));
    EXPECT_NE(a, QzPlatformNetworkAddress("10.0.0.6", std::uint16_t{24}));
}

} // namespace
