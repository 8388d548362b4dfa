/*
 * Tests the host network backend in two layers. The first is a set of free helpers that turn
 * kernel hex words, netmasks, MAC bytes, route rows and interfaces stanzas into values. The second
 * is the NetworkConfiguration class, which reads and writes interface, resolver, boot environment
 * and hostname settings. Most backend tests point every NetworkPaths file into a temporary
 * directory, so files are changed only there. Several tests check order and atomicity: validation
 * happens before any write, Changed fires only after success, and a failed boot environment write
 * puts the interfaces file back. Fault injection in a traced child and a forked UTS namespace keep
 * failure and hostname cases off the host.
 */
#include <halvoran/platformconfiguration/NetworkConfiguration.h>

#include <halvoran/platformconfiguration/Exception.h>
#include <halvoran/platformconfiguration/InterfacesParser.h>
#include <halvoran/platformconfiguration/NetworkDetail.h>

#include "HostTesting.h"
#include "testing/TempDirTest.h"
#include "testing/TracedChild.h"
#include "testing/Unreadable.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

namespace pc = Halvoran::PlatformConfiguration;
namespace detail = Halvoran::PlatformConfiguration::Detail;

TEST(NetworkDetail, HexToIPv4)
{
    // The eight hex digits are read as four bytes with the last pair most significant: C0 A8 00 01
    // gives 192.168.0.1. This is the byte order the route table rows below also use.
    EXPECT_EQ(detail::HexToIPv4("0100A8C0"), "192.168.0.1");
    EXPECT_EQ(detail::HexToIPv4("00000000"), "0.0.0.0");
    EXPECT_EQ(detail::HexToIPv4("FFFFFFFF"), "255.255.255.255");
    // Seven digits must throw invalid_argument, and the exact message, which echoes the input, is
    // asserted.
    try {
        detail::HexToIPv4("0100A8C");
        FAIL() << "no exception";
    } catch (std::invalid_argument const& error) {
        EXPECT_STREQ(error.what(), "wrong size, input: 0100A8C");
    }
    // Input of the right length that is not hex also throws.
    EXPECT_THROW(detail::HexToIPv4("zzzzzzzz"), std::invalid_argument);
}

TEST(NetworkDetail, NetmaskToCidr)
{
    struct Case {
        char const* netmask;
        int prefix;
    } const cases[] = {{"255.255.255.0", 24}, {"0.0.0.0", 0},     {"10.255.255.0", 0},
                       {"255.255.0.255", 16}, {"255.255.255.255", 32}, {"255.255.254.0", 23}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.netmask);
        EXPECT_EQ(detail::NetmasktoCidr(c.netmask), c.prefix);
    }
}

TEST(NetworkDetail, MacAddressText)
{
    unsigned char const bytes[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    // Each byte becomes two uppercase hex digits with colons between them, so 0x00 keeps its
    // leading zero as "00".
    EXPECT_EQ(detail::GetMACAddressString(bytes), "00:1A:2B:3C:4D:5E");
}

TEST(NetworkDetail, MtuFromTheKernel)
{
    // "lo" exists on every host, so the kernel query must succeed with a positive MTU.
    EXPECT_GT(detail::GetIfaceMTUFromSystem("lo"), 0);
    try {
        // A name no interface has must surface as config_error carrying errno 19 and its text.
        detail::GetIfaceMTUFromSystem("nvrlink-none");
        FAIL() << "no exception";
    } catch (pc::config_error const& error) {
        EXPECT_STREQ(error.what(), "MTU not retrieved. ERRNO 19 No such device");
    }
}

TEST(NetworkDetail, FindDefaultRoute)
{
    std::vector<detail::NetworkGatewayRoute> const routes{
        {"eth0", pc::IpAddress("10.0.0.0"), pc::IpAddress("0.0.0.0")},
        {"eth1", pc::IpAddress("0.0.0.0"), pc::IpAddress("10.0.1.1")},
    };
    EXPECT_EQ(detail::FindDefaultRoute(routes).interfaceName, "eth1");
    try {
        // An empty route list has no default and throws instead of returning a placeholder.
        detail::FindDefaultRoute({});
        FAIL() << "no exception";
    } catch (pc::config_error const& error) {
        EXPECT_STREQ(error.what(), "couldn't find a route with destination 0.0.0.0");
    }
}

TEST(NetworkTypes, PrintedForms)
{
    pc::NetworkInterface record;
    record.name = "eth0";
    record.key = "eth0";
    record.macAddress = "00:1A:2B:3C:4D:5E";
    record.ipv4.address = pc::IpAddress("10.0.0.140");
    record.ipv4.netmask = pc::IpAddress("255.255.255.0");
    record.ipv4.gateway = pc::IpAddress("10.0.0.1");
    record.mtu = 1500;
    record.connected = true;
    std::ostringstream info, list, dns, empty;
    info << record.ipv4;
    // The address block prints its dhcp flag as 0 or 1, then address, netmask and gateway, each in
    // braces.
    EXPECT_EQ(info.str(), "dhcp?0 { {10.0.0.140},{255.255.255.0},{10.0.0.1} } ");
    list << std::vector{record, record};
    // A record prints name, key, MAC, MTU and connected flag, then its set address block, then a
    // second block that was never set and so prints as all zeros.
    std::string const one = "eth0 eth0 00:1A:2B:3C:4D:5E 1500 1\ndhcp?0 { {10.0.0.140},{255.255.255.0},{10.0.0.1} } "
                            "\ndhcp?0 { {0.0.0.0},{0.0.0.0},{0.0.0.0} } ";
    // A vector prints in square brackets with bare commas between elements and no spaces.
    EXPECT_EQ(list.str(), "[" + one + "," + one + "]");
    dns << pc::DNSConfiguration{pc::IpAddress("10.0.0.2"), pc::IpAddress("10.0.0.3")};
    // DNS servers print single-quoted and comma-separated; an empty list prints as just "[]".
    EXPECT_EQ(dns.str(), "['10.0.0.2','10.0.0.3']");
    empty << pc::DNSConfiguration{};
    EXPECT_EQ(empty.str(), "[]");
}

// Fixture whose base supplies Dir, WriteFile and ReadFile. The tests also use bare relative names
// such as "interfaces" and "run" for the same files, so they rely on the working directory being
// Dir().
class NetworkBackendTest : public testing_support::TempDirTest {
protected:
    // All four paths point into the temporary directory, so reads and writes a backend makes
    // through them stay inside it.
    pc::NetworkPaths Paths() const
    {
        pc::NetworkPaths paths;
        paths.interfacesFile = Dir() / "interfaces";
        paths.resolvConf = Dir() / "resolv.conf";
        paths.routeTable = Dir() / "route";
        paths.environmentFile = Dir() / "env.txt";
        return paths;
    }

    // Builds a static IPv4 record whose key equals its name, with MTU 1500 and the link marked
    // connected. Gateway and dhcp flag keep their defaults, so callers set those where a test
    // needs them.
    static pc::NetworkInterface Static(std::string const& name, std::string const& address, std::string const& netmask)
    {
        pc::NetworkInterface record;
        record.name = name;
        record.key = name;
        record.ipv4.address = pc::IpAddress(address);
        record.ipv4.netmask = pc::IpAddress(netmask);
        record.mtu = 1500;
        record.connected = true;
        return record;
    }

    // A synthetic kernel entry for "lo", the one interface every host has.
    struct Entry {
        // ifaddrs holds raw pointers into the members below. Copying or moving an Entry would
        // leave the copy pointing at the original, so each one is used only where it was built.
        ifaddrs entry{};
        sockaddr_in address{};
        sockaddr_in netmask{};
        sockaddr_ll link{};
        char name[8] = "lo";

        // The flags decide whether the kernel entry reports the link as up, as IFF_UP does below.
        Entry(char const* text, char const* mask, unsigned flags)
        {
            entry.ifa_name = name;
            entry.ifa_flags = flags;
            address.sin_family = AF_INET;
            ::inet_pton(AF_INET, text, &address.sin_addr);
            netmask.sin_family = AF_INET;
            ::inet_pton(AF_INET, mask, &netmask.sin_addr);
            entry.ifa_addr = reinterpret_cast<sockaddr*>(&address);
            entry.ifa_netmask = reinterpret_cast<sockaddr*>(&netmask);
        }

        // Turns the entry into a packet-family link entry carrying a hardware type and MAC,
        // replacing the inet address pointer. The netmask pointer still names the inet netmask.
        void MakeLink(unsigned short hardwareType)
        {
            link.sll_family = AF_PACKET;
            link.sll_hatype = hardwareType;
            unsigned char const mac[6] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
            std::memcpy(link.sll_addr, mac, 6);
            entry.ifa_addr = reinterpret_cast<sockaddr*>(&link);
        }
    };
};

TEST_F(NetworkBackendTest, DhcpFlagComesFromTheFirstUncommentedStanza)
{
    // The file has a commented dhcp line, a static stanza before a dhcp one for eth0, an
    // inet6-only stanza for eth1, and an indented comment for eth2.
    WriteFile("interfaces", "# iface eth0 inet dhcp\n"
                            "iface eth0 inet static\n"
                            "iface eth0 inet dhcp\n"
                            "iface eth1 inet6 dhcp\n"
                            "  #iface eth2 inet dhcp\n");
    struct Case {
        char const* name;
        bool ipv4;
        bool dhcp;
    } const cases[] = {{"eth0", true, false}, {"eth1", true, false}, {"eth1", false, true}, {"eth2", true, false},
                       {"eth9", true, false}};
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.ipv4 ? " inet" : " inet6"));
        EXPECT_EQ(detail::IsDHCPEnabled(c.name, c.ipv4, Dir() / "interfaces"), c.dhcp);
    }
    // A missing interfaces file answers false rather than throwing.
    EXPECT_FALSE(detail::IsDHCPEnabled("eth0", true, Dir() / "none"));
}

TEST_F(NetworkBackendTest, RoutingTableRows)
{
    // The header row is skipped, and the two-field "short" row is dropped. The four-field wlan0
    // row is kept, so only the leading Iface, Destination and Gateway columns are needed. Trailing
    // spaces after a row's last field are tolerated.
    WriteFile("route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                       "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0   \n"
                       "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                       "short\tline\n"
                       "wlan0\t00000000\t0101A8C0\t0003\n");
    auto const routes = detail::GetGatewayRoutesFromSystem(Dir() / "route");
    // Three of the four data rows survive.
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0].interfaceName, "eth0");
    EXPECT_EQ(routes[0].gateway.ToString(), "192.168.0.1");
    EXPECT_EQ(routes[1].destination.ToString(), "192.168.0.0");
    EXPECT_EQ(routes[2].interfaceName, "wlan0");

    // A field that is not 8 digits fails the whole reading.
    WriteFile("route", "Iface\tDestination\tGateway\neth0\t00000000\t FE00A8C0\n");
    detail::InterfaceMap none;
    EXPECT_THROW(detail::AddGatewayRoutes(none, Dir() / "route"), std::invalid_argument);
    WriteFile("route", "Iface\tDestination\tGateway\n"
                       "eth0\t00000000\t0100A8C0\n"
                       "eth0\t00000000\t0200A8C0\n"
                       "wlan0\t00000000\t0101A8C0\n");
    detail::InterfaceMap map{{"eth0", Static("eth0", "192.168.0.5", "255.255.255.0")}};
    detail::AddGatewayRoutes(map, Dir() / "route");
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map["eth0"].ipv4.gateway.ToString(), "192.168.0.2");
    // A missing route file gives an empty list, not an exception.
    EXPECT_TRUE(detail::GetGatewayRoutesFromSystem(Dir() / "none").empty());
}

TEST_F(NetworkBackendTest, KernelEntriesMergeIntoTheMap)
{
    WriteFile("interfaces", "iface lo inet dhcp\n");
    detail::InterfaceMap map;
    // The inet entry supplies address, netmask and the up flag; the link entry built next supplies
    // only the MAC.
    Entry up("192.168.1.5", "255.255.255.0", IFF_UP);
    detail::AddIfAddrToMap(up.entry, map, Dir() / "interfaces");
    Entry link("0.0.0.0", "0.0.0.0", IFF_UP);
    link.MakeLink(ARPHRD_ETHER);
    detail::AddIfAddrToMap(link.entry, map, Dir() / "interfaces");

    // Both kernel entries merge into one record keyed by the interface name.
    ASSERT_EQ(map.size(), 1u);
    auto const& record = map["lo"];
    EXPECT_EQ(record.key, "lo");
    EXPECT_TRUE(record.connected);
    // A record created from a kernel entry takes its MTU from the kernel.
    EXPECT_EQ(record.mtu, detail::GetIfaceMTUFromSystem("lo"));
    EXPECT_TRUE(record.ipv4.dhcp);
    EXPECT_EQ(record.ipv4.address.ToString(), "192.168.1.5");
    EXPECT_EQ(record.ipv4.netmask.ToString(), "255.255.255.0");
    EXPECT_EQ(record.macAddress, "DE:AD:BE:EF:00:01");

    // A record from the file keeps its own MTU and link flag.
    detail::InterfaceMap fromFile{{"lo", Static("lo", "10.0.0.1", "255.0.0.0")}};
    fromFile["lo"].mtu = 1234;
    Entry down("192.168.1.6", "255.255.0.0", 0);
    detail::AddIfAddrToMap(down.entry, fromFile, Dir() / "interfaces");
    EXPECT_EQ(fromFile["lo"].mtu, 1234);
    EXPECT_TRUE(fromFile["lo"].connected);
    EXPECT_EQ(fromFile["lo"].ipv4.address.ToString(), "192.168.1.6");
}

TEST_F(NetworkBackendTest, InterfacesFromFileAndKernel)
{
    // The nvrtest names are not expected to exist as kernel interfaces, so their records rest on
    // the file and route table.
    WriteFile("interfaces", "auto lo\niface lo inet loopback\n"
                            "iface nvrtest1 inet dhcp\n"
                            "iface nvrtest0 inet static\n    address 10.9.0.1\n    netmask 255.255.0.0\n");
    WriteFile("route", "Iface\tDestination\tGateway\nnvrtest0\t00000000\t0100A8C0\n");
    pc::NetworkConfiguration const backend(Paths());
    auto const interfaces = backend.GetInterfaces();

    std::vector<std::string> names;
    for (auto const& record : interfaces)
        names.push_back(record.name);
    // Records come back ordered by name.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // The loopback stanza in the file is not reported.
    EXPECT_EQ(std::find(names.begin(), names.end(), "lo"), names.end());
    auto const find = [&](std::string const& name) {
        return *std::find_if(interfaces.begin(), interfaces.end(), [&](auto const& r) { return r.name == name; });
    };
    // The find lambda dereferences find_if's result, so each name is asserted present first to
    // keep it from dereferencing end.
    ASSERT_NE(std::find(names.begin(), names.end(), "nvrtest1"), names.end());
    EXPECT_TRUE(find("nvrtest1").ipv4.dhcp);
    // The dhcp-only stanza is still reported, with MTU 1500.
    EXPECT_EQ(find("nvrtest1").mtu, 1500);
    ASSERT_NE(std::find(names.begin(), names.end(), "nvrtest0"), names.end());
    EXPECT_EQ(find("nvrtest0").ipv4.address.ToString(), "10.9.0.1");
    // The gateway comes from the route row whose destination is 00000000.
    EXPECT_EQ(find("nvrtest0").ipv4.gateway.ToString(), "192.168.0.1");
}

TEST_F(NetworkBackendTest, SetDnsRewritesTheResolverFile)
{
    pc::NetworkConfiguration backend(Paths());
    int changes = 0;
    backend.Changed.connect([&] { ++changes; });
    WriteFile("resolv.conf", "search example.org\nnameserver 1.1.1.1\n");

    // Four servers exceed the three-slot limit and throw out_of_range. The file keeps its old
    // content and Changed does not fire.
    pc::DNSConfiguration four{pc::IpAddress("10.0.0.1"), pc::IpAddress("10.0.0.2"), pc::IpAddress("10.0.0.3"),
                              pc::IpAddress("10.0.0.4")};
    try {
        backend.SetDNS(four);
        FAIL() << "no exception";
    } catch (std::out_of_range const& error) {
        EXPECT_STREQ(error.what(), "a max of 3 nameservers can be used (see `man resolv.conf` nameserver section)");
    }
    EXPECT_EQ(ReadFile("resolv.conf"), "search example.org\nnameserver 1.1.1.1\n");
    EXPECT_EQ(changes, 0);

    // The whole file is replaced, so the old search line is gone. The IPv6 server is written as
    // given, but GetDNS afterwards reports only the IPv4 ones.
    EXPECT_FALSE(backend.SetDNS({pc::IpAddress("10.0.0.1"), pc::IpAddress("fe80::1"), pc::IpAddress("10.0.0.3")}));
    EXPECT_EQ(ReadFile("resolv.conf"), "nameserver 10.0.0.1\nnameserver fe80::1\nnameserver 10.0.0.3\n");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(backend.GetDNS(), (pc::DNSConfiguration{pc::IpAddress("10.0.0.1"), pc::IpAddress("10.0.0.3")}));

    // An empty list leaves an empty file rather than removing it.
    backend.SetDNS({});
    EXPECT_EQ(ReadFile("resolv.conf"), "");
    // Only resolv.conf remains in the directory, so no temporary file is left behind by the
    // rewrites.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir()), {}), 1);
}

TEST_F(NetworkBackendTest, SetDnsReplacesTheFileALinkNames)
{
    std::filesystem::create_directory("run");
    WriteFile("run/resolv.conf", "nameserver 1.1.1.1\n");
    // resolv.conf is a link into run. The write must go through to the target and leave the link
    // in place.
    std::filesystem::create_symlink("run/resolv.conf", "resolv.conf");
    pc::NetworkConfiguration backend(Paths());
    backend.SetDNS({pc::IpAddress("10.0.0.1")});
    EXPECT_TRUE(std::filesystem::is_symlink("resolv.conf"));
    EXPECT_EQ(ReadFile("run/resolv.conf"), "nameserver 10.0.0.1\n");
}

TEST_F(NetworkBackendTest, SetDnsReportsAFileThatCannotBeWritten)
{
    auto paths = Paths();
    // The parent directory does not exist, so the file cannot be created. This must raise
    // file_create_error without firing Changed.
    paths.resolvConf = Dir() / "missing" / "resolv.conf";
    pc::NetworkConfiguration backend(paths);
    int changes = 0;
    backend.Changed.connect([&] { ++changes; });
    EXPECT_THROW(backend.SetDNS({pc::IpAddress("10.0.0.1")}), pc::file_create_error);
    EXPECT_EQ(changes, 0);
}

TEST_F(NetworkBackendTest, SetInterfacesWritesFileAndBootEnvironment)
{
    WriteFile("interfaces", "auto lo\niface lo inet loopback\n");
    pc::NetworkConfiguration backend(Paths());
    int changes = 0;
    backend.Changed.connect([&] { ++changes; });
    auto eth0 = Static("eth0", "10.0.0.140", "255.255.255.0");
    eth0.ipv4.gateway = pc::IpAddress("10.0.0.1");
    auto eth1 = Static("eth1", "0.0.0.0", "0.0.0.0");
    eth1.ipv4.dhcp = true;
    EXPECT_TRUE(backend.SetInterfaces({eth0, eth1}));
    EXPECT_EQ(changes, 1);
    // The existing lo stanza is kept, and each stanza ends with a blank line. The static interface
    // gets address, netmask, gateway and mtu options. The dhcp one gets allow-hotplug and sets its
    // MTU through a post-up command.
    EXPECT_EQ(ReadFile("interfaces"), "auto lo\niface lo inet loopback\n\n"
                                      "auto eth0\niface eth0 inet static\n    address 10.0.0.140\n"
                                      "    netmask 255.255.255.0\n    gateway 10.0.0.1\n    mtu 1500\n\n"
                                      "allow-hotplug eth1\nauto eth1\niface eth1 inet dhcp\n"
                                      "    post-up ifconfig eth1 mtu 1500\n\n");
    // The first interface fills the plain keys and the second the keys suffixed 2. eth1 has no
    // gateway, so gatewayip2 is empty, and its unset address is written as 0.0.0.0.
    EXPECT_EQ(ReadFile("env.txt"), "gatewayip=10.0.0.1\ngatewayip2=\nipaddr=10.0.0.140\nipaddr2=0.0.0.0\n"
                                   "netmask=255.255.255.0\nnetmask2=0.0.0.0\n");
    // The written file is read back through a host helper, given every stanza name, eth1 as the
    // only hotplug one, and each stanza's options.
    host_testing::ExpectIfqueryReads(
        Dir() / "interfaces", {"lo", "eth0", "eth1"}, {"eth1"},
        {{"eth0", {{"address", "10.0.0.140"}, {"netmask", "255.255.255.0"}, {"gateway", "10.0.0.1"}, {"mtu", "1500"}}},
         {"eth1", {{"post-up", "ifconfig eth1 mtu 1500"}}}});
}

TEST_F(NetworkBackendTest, SetInterfacesChecksEveryRecordFirst)
{
    WriteFile("interfaces", "# untouched\n");
    pc::NetworkConfiguration backend(Paths());
    struct Case {
        char const* name;
        pc::NetworkInterface record;
        char const* message;
    } const cases[] = {
        {"no address", Static("eth1", "0.0.0.0", "255.255.255.0"),
         "no support for interfaces without an ipv4 address [eth1]"},
        {"no netmask", Static("eth1", "10.0.0.1", "0.0.0.0"), "no support for interfaces without a netmask [eth1]"},
        {"unsafe name", Static("eth1;reboot", "10.0.0.1", "255.0.0.0"), "invalid interface name [eth1;reboot]"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The first record is valid each time, so an untouched file and no env.txt show that
            // every record is checked before any write.
            backend.SetInterfaces({Static("eth0", "10.0.0.140", "255.255.255.0"), c.record});
            ADD_FAILURE() << "no exception";
        } catch (pc::config_error const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(ReadFile("interfaces"), "# untouched\n");
        EXPECT_FALSE(std::filesystem::exists("env.txt"));
    }
}

// Read as empty, either file would lose every other entry to the write.
TEST_F(NetworkBackendTest, SetInterfacesLeavesAFileItCannotReadAsItIs)
{
    std::string const interfaces = "auto lo\niface lo inet loopback\n\n"
                                   "auto eth1\niface eth1 inet static\n"
                                   "    address 10.1.0.2\n    netmask 255.255.0.0\n\n"
                                   "auto eth0\niface eth0 inet dhcp\n";
    // The environment holds keys the backend does not set, which must survive a refused call.
    std::string const environment = "bootcmd=run distro_bootcmd\nethaddr=de:ad:be:ef:00:01\nserial=A1|B2\n";
    struct Case {
        char const* unreadable;
        std::string message;
    } const cases[] = {
        {"interfaces", "Could not read file: " + (Dir() / "interfaces").string() + " - nothing written"},
        {"env.txt", "Could not update environment with new network settings (Can't commit over an environment "
                    "file that could not be read)"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.unreadable);
        WriteFile("interfaces", interfaces);
        WriteFile("env.txt", environment);
        testing_support::MakeUnreadable(c.unreadable);
        pc::NetworkConfiguration backend(Paths());
        int changes = 0;
        backend.Changed.connect([&] { ++changes; });
        {
            // Only the SetInterfaces call runs inside this scope; readability is restored and the
            // files are read after it ends.
            testing_support::WithoutFileOverride const asUser;
            try {
                backend.SetInterfaces({Static("eth0", "10.0.0.140", "255.255.255.0")});
                ADD_FAILURE() << "no exception";
            } catch (pc::config_error const& error) {
                // A failure on the interfaces file names the path and says nothing was written. A
                // failure on the environment wraps the inner reason in parentheses.
                EXPECT_EQ(error.what(), c.message);
            }
        }
        testing_support::MakeReadable(c.unreadable);
        // A refused call writes neither file.
        EXPECT_EQ(ReadFile("env.txt"), environment);
        EXPECT_EQ(ReadFile("interfaces"), interfaces);
        EXPECT_EQ(changes, 0);
    }
}

// The boot environment is written last; when that write fails, the
// interfaces file goes back to what it was, byte for byte.
TEST_F(NetworkBackendTest, SetInterfacesPutsTheInterfacesFileBackWhenTheEnvironmentWriteFails)
{
    std::string const interfaces = "auto lo\niface lo inet loopback\n# as the operator wrote it\n"
                                   "auto eth0\niface eth0 inet dhcp\n";
    std::string const environment = "ipaddr=10.1.0.2\nserial=A1|B2\n";
    WriteFile("interfaces", interfaces);
    // The store can be read, but no file can be made beside it.
    WriteFile("boot/env.txt", environment);
    using std::filesystem::perms;
    // The file stays readable to others, and both it and its directory go to another owner, so the
    // environment can be read but no new file can be made beside it.
    std::filesystem::permissions("boot/env.txt", perms::owner_read | perms::owner_write | perms::others_read);
    ASSERT_EQ(::chown("boot", 65534, 65534), 0);
    ASSERT_EQ(::chown("boot/env.txt", 65534, 65534), 0);
    auto paths = Paths();
    paths.environmentFile = Dir() / "boot" / "env.txt";
    pc::NetworkConfiguration backend(paths);
    int changes = 0;
    backend.Changed.connect([&] { ++changes; });
    {
        testing_support::WithoutFileOverride const asUser;
        try {
            backend.SetInterfaces({Static("eth0", "10.0.0.140", "255.255.255.0")});
            ADD_FAILURE() << "no exception";
        } catch (pc::config_error const& error) {
            // rfind with position 0 tests that the message starts with this prefix; the path that
            // follows varies.
            EXPECT_EQ(std::string(error.what()).rfind("Could not update environment with new network settings "
                                                      "(Could not create file: ",
                                                      0),
                      0u)
                << error.what();
        }
    }
    // The put-back restores the operator's comment line too, not a regenerated file.
    EXPECT_EQ(ReadFile("interfaces"), interfaces);
    EXPECT_EQ(ReadFile("boot/env.txt"), environment);
    EXPECT_EQ(changes, 0);
}

// One failing rename anywhere in the call (a disk that fails once, as on
// EIO) leaves both files old with a failure reported, or both new with
// success: the boot loader and the system never disagree on the address
// unseen. A put-back that fails too is reported with what each file holds.
TEST_F(NetworkBackendTest, SetInterfacesLeavesBothFilesOldOrBothNew)
{
    // RunTraced needs the traced-child support, which is present only on x86-64 Linux.
    if (!testing_support::kTracedChild)
        GTEST_SKIP() << "needs x86-64 Linux";
    using Call = testing_support::PathCall;
    auto const paths = Paths();
    std::string const interfacesFile = paths.interfacesFile.string();
    std::string const environmentFile = paths.environmentFile.string();
    std::string const interfaces = "auto lo\niface lo inet loopback\n\nauto eth0\niface eth0 inet static\n"
                                   "    address 10.0.0.5\n    netmask 255.255.255.0\n";
    std::string const environment = "ipaddr=10.0.0.5\nnetmask=255.255.255.0\n";
    // Matches the rename that installs the new environment file.
    auto const environmentRename = [&](Call const& c) {
        return c.kind == Call::Kind::Rename && c.to == environmentFile;
    };
    // The first rename writes the new interfaces; the second puts them back.
    auto const putBack = [&, seen = 0](Call const& c) mutable {
        return c.kind == Call::Kind::Rename && c.to == interfacesFile && ++seen == 2;
    };
    std::string const refused = "failed: Could not update environment with new network settings (";
    struct Case {
        char const* name;
        std::vector<testing_support::Fault> faults;
        std::string result;
        bool interfacesNew;
        bool environmentNew;
        std::string says; // within the failure
    } const cases[] = {
        {"nothing fails", {}, "succeeded", true, true, ""},
        {"the environment's rename fails once", {testing_support::FailAt(environmentRename, EIO)}, refused, false,
         false, "Input/output error"},
        {"the put-back fails too",
         {testing_support::FailAt(environmentRename, EIO), testing_support::FailAt(putBack, EIO)},
         refused,
         true,
         false,
         "; the interfaces file " + interfacesFile + " could not be put back ("},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("interfaces", interfaces);
        WriteFile("env.txt", environment);
        auto const run = testing_support::RunTraced(
            [&] {
                pc::NetworkConfiguration backend(paths);
                try {
                    backend.SetInterfaces({Static("eth0", "10.0.0.9", "255.255.255.0")});
                    return std::string("succeeded");
                } catch (std::exception const& error) {
                    return std::string("failed: ") + error.what();
                }
            },
            c.faults, std::chrono::seconds(20));
        // met equals the number of faults, proving each injected failure was actually reached.
        EXPECT_EQ(run.met, static_cast<int>(c.faults.size()));
        // A child that gives no result, as when the 20-second limit passes, is treated as "killed"
        // and so fails the prefix check.
        std::string const result = run.result.value_or("killed");
        EXPECT_EQ(result.substr(0, c.result.size()), c.result);
        EXPECT_NE(result.find(c.says), std::string::npos) << result;
        bool const mixed = c.interfacesNew != c.environmentNew;
        // The closing sentence about mixed contents appears exactly when the two files disagree.
        EXPECT_EQ(result.ends_with("): it holds the new interfaces and the environment the old values"), mixed)
            << result;
        // The new address is the marker for new interfaces; otherwise the file must match the old
        // text exactly.
        bool const interfacesNew = ReadFile("interfaces").find("address 10.0.0.9") != std::string::npos;
        EXPECT_EQ(interfacesNew, c.interfacesNew);
        EXPECT_EQ(interfacesNew || ReadFile("interfaces") == interfaces, true);
        // With one interface, only the plain keys are written: gatewayip empty, ipaddr and
        // netmask. The old file had no gatewayip, so the match shows the whole file was replaced.
        bool const environmentNew = ReadFile("env.txt") == "gatewayip=\nipaddr=10.0.0.9\nnetmask=255.255.255.0\n";
        EXPECT_EQ(environmentNew, c.environmentNew) << ReadFile("env.txt");
        EXPECT_EQ(environmentNew || ReadFile("env.txt") == environment, true);
    }
}

TEST_F(NetworkBackendTest, BootEnvironmentTakesOneOrTwoInterfaces)
{
    pc::NetworkConfiguration backend(Paths());
    // Zero interfaces are refused just as three are.
    EXPECT_THROW(backend.SetInterfaces({}), pc::config_error);
    EXPECT_FALSE(std::filesystem::exists("interfaces"));

    auto const a = Static("eth0", "10.0.0.1", "255.0.0.0");
    auto const b = Static("eth1", "10.0.0.2", "255.0.0.0");
    auto const c = Static("eth2", "10.0.0.3", "255.0.0.0");
    EXPECT_THROW(backend.SetInterfaces({a, b, c}), pc::config_error);
    // Refused before anything was written.
    EXPECT_FALSE(std::filesystem::exists("interfaces"));
}

TEST_F(NetworkBackendTest, NameServersFromTheSystemResolver)
{
    // Reads this machine's resolver configuration: at most three IPv4 servers.
    auto const dns = pc::NetworkConfiguration().GetDNS();
    EXPECT_LE(dns.size(), 3u);
    for (auto const& address : dns)
        EXPECT_TRUE(address.IsV4()) << address.ToString();

    // Another resolver file is read the same way: three slots, IPv6 servers
    // take one but are not reported, the local server when none is given.
    WriteFile("resolv.conf", "# nameserver 9.9.9.9\nnameserver fe80::1\nnameserver bogus\nnameserver 10.0.0.1\n"
                             "nameserver 10.0.0.2\nnameserver 10.0.0.3\n");
    EXPECT_EQ(pc::NetworkConfiguration(Paths()).GetDNS(),
              (pc::DNSConfiguration{pc::IpAddress("10.0.0.1"), pc::IpAddress("10.0.0.2")}));
    WriteFile("resolv.conf", "search example.org\n");
    // A file with no nameserver lines yields 127.0.0.1.
    EXPECT_EQ(pc::NetworkConfiguration(Paths()).GetDNS(), (pc::DNSConfiguration{pc::IpAddress("127.0.0.1")}));
}

TEST_F(NetworkBackendTest, HostNameIsTheKernels)
{
    char expected[256] = {};
    ::gethostname(expected, 255);
    EXPECT_EQ(pc::NetworkConfiguration().GetHostname(), expected);
}

TEST_F(NetworkBackendTest, SetHostnameInAPrivateUtsNamespace)
{
    // The child takes a UTS namespace of its own, so the machine's name is
    // never touched. 77: no namespace could be made here.
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The plain unshare needs privilege, so a new user namespace is tried together with UTS
        // before giving up.
        if (::unshare(CLONE_NEWUTS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0)
            ::_exit(77);
        try {
            pc::NetworkConfiguration backend;
            if (!backend.SetHostname("nvr-test"))
                ::_exit(1);
            if (backend.GetHostname() != "nvr-test")
                ::_exit(2);
            // A 100-character name must make SetHostname throw config_error with this prefix. Exit
            // 0 means it did; exit 3 means it returned instead.
            std::string const tooLong(100, 'x');
            backend.SetHostname(tooLong);
            ::_exit(3);
        } catch (pc::config_error const& error) {
            ::_exit(std::string(error.what()).rfind("error setting hostname: ", 0) == 0 ? 0 : 4);
        } catch (...) {
            ::_exit(5);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no UTS namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(NetworkBackendTest, IfUpRunsTheProgramWithTheNameAlone)
{
    auto const log = (Dir() / "calls").string();
    // Lists its open descriptors too, to show that only the standard three
    // are passed on.
    host_testing::WriteScript(Dir() / "ifup", "echo \"ifup $*\" >> '" + log + "'\necho noise\n"
                                                  "ls /proc/$$/fd > '" + (Dir() / "fds").string() + "'\n");
    // ifdown exits 1, yet IfDown does not throw, so a failing exit status is not raised here.
    host_testing::WriteScript(Dir() / "ifdown", "echo \"ifdown $*\" >> '" + log + "'\nexit 1\n");
    int const leaked = ::open("/dev/null", O_RDONLY);
    // Descriptor 200 is left open in the test process so the fds listing can show whether it
    // reached the child.
    ASSERT_GE(::dup2(leaked, 200), 0);
    detail::IfUp("eth0", (Dir() / "ifup").string());
    detail::IfDown("eth0:1", (Dir() / "ifdown").string());
    ::close(200);
    ::close(leaked);
    // Each program receives the name as its one argument, and the alias form "eth0:1" is accepted.
    EXPECT_EQ(ReadFile("calls"), "ifup eth0\nifdown eth0:1\n");
    EXPECT_EQ(ReadFile("fds").find("200"), std::string::npos) << ReadFile("fds");

    // A space, a leading dash, a command substitution and an empty name are all refused before
    // anything runs, as the unchanged log shows.
    for (char const* name : {"eth0 eth1", "-a", "$(reboot)", ""})
        EXPECT_THROW(detail::IfUp(name, (Dir() / "ifup").string()), std::invalid_argument) << name;
    EXPECT_EQ(ReadFile("calls"), "ifup eth0\nifdown eth0:1\n");
}

TEST_F(NetworkBackendTest, ClosedSystemReturnsTheExitStatus)
{
    // The script exits with its first argument, so the return value must equal the number passed
    // as text.
    host_testing::WriteScript(Dir() / "prog", "exit $1\n");
    int const devNull = ::open("/dev/null", O_WRONLY);
    EXPECT_EQ(detail::closed_system(Dir() / "prog", "7", devNull), 7);
    EXPECT_EQ(detail::closed_system(Dir() / "prog", "0", devNull), 0);
    ::close(devNull);
}

} // namespace
