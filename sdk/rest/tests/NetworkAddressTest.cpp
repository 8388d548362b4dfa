/*
 * Checks NetworkAddress, which keeps the IP text exactly as given and is valid only when that text
 * is a numeric IPv4 or IPv6 address. A port of 0 is stored as 80, and ports above 65535 are
 * invalid. ToString leaves port 80 out, appends any other port, and brackets an IPv6 address when
 * a port follows.
 */
#include <halvoran/application/core/NetworkAddress.h>

#include <gtest/gtest.h>

namespace {

using Halvoran::Application::Core::NetworkAddress;

TEST(NetworkAddress, ValidityAndText)
{
    // Makes a 64-character text before the scope suffix, which the cases expect to be refused.
    std::string const long64(64, 'a');
    struct Case {
        std::string ip;
        unsigned int port;
        bool valid;
        unsigned int storedPort;
        std::string text;
    } const cases[] = {
        {"192.168.1.10", 0, true, 80, "192.168.1.10"},
        {"192.168.1.10", 554, true, 554, "192.168.1.10:554"},
        {"192.168.1.10", 70000, false, 70000, "192.168.1.10:70000"},
        {"192.168.1.10", 65535, true, 65535, "192.168.1.10:65535"},
        {"camera.local", 80, false, 80, "camera.local"},
        {"", 554, false, 554, ":554"},
        {"1.2.3", 80, false, 80, "1.2.3"},
        {"1.2.3.256", 80, false, 80, "1.2.3.256"},
        {" 1.2.3.4", 80, false, 80, " 1.2.3.4"},
        {"::1", 80, true, 80, "::1"},
        {"fe80::1%eth0", 80, true, 80, "fe80::1%eth0"},
        {"fe80::1", 8080, true, 8080, "[fe80::1]:8080"},
        {"fe80::1%eth0", 8080, true, 8080, "[fe80::1%eth0]:8080"},
        {long64 + "%eth0", 80, false, 80, long64 + "%eth0"},
        {"1.2.3.4%eth0", 80, false, 80, "1.2.3.4%eth0"},
        // inet_pton stops at a NUL; the text stored and written back does not.
        {std::string("10.0.0.5\0 junk", 14), 80, false, 80, std::string("10.0.0.5\0 junk", 14)},
        {std::string("::1\0zzz", 7), 80, false, 80, std::string("::1\0zzz", 7)},
        {std::string("fe80::1%eth0\0x", 14), 80, false, 80, std::string("fe80::1%eth0\0x", 14)},
        {std::string("10.0.0.5\0", 9), 80, false, 80, std::string("10.0.0.5\0", 9)},
    };
    // Each case, valid or not, keeps its ip text and writes it in ToString.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.ip + " port " + std::to_string(c.port));
        NetworkAddress const address(c.ip, c.port);
        EXPECT_EQ(address.IsValid(), c.valid);
        EXPECT_EQ(address.Port(), c.storedPort);
        EXPECT_EQ(address.Ip(), c.ip);
        EXPECT_EQ(address.ToString(), c.text);
    }
}

TEST(NetworkAddress, NumericAddressIsDottedDecimal)
{
    NetworkAddress const loopback(0x7f000001u, 8080);
    EXPECT_TRUE(loopback.IsValid());
    EXPECT_EQ(loopback.ToString(), "127.0.0.1:8080");
    EXPECT_EQ(NetworkAddress(0xc0a80001u, 0).ToString(), "192.168.0.1");
    EXPECT_EQ(NetworkAddress(0xffffffffu, 0).Ip(), "255.255.255.255");
    // 65536 is one past the 16-bit port range, so even a numeric IP is invalid.
    EXPECT_FALSE(NetworkAddress(0u, 65536).IsValid());
}

} // namespace
