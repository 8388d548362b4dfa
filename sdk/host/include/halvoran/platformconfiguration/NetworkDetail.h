// The building blocks of NetworkConfiguration: kernel interface entries,
// MTU, DHCP flags from the interfaces file, the routing table and the
// "ifup"/"ifdown" runner. Paths and programs default to the host's own.
#pragma once

#include <halvoran/platformconfiguration/NetworkTypes.h>

#include <boost/filesystem/path.hpp>

#include <map>
#include <string>
#include <vector>

struct ifaddrs;

namespace Halvoran::PlatformConfiguration::Detail {

inline constexpr char const* kInterfacesFile = "/etc/network/interfaces";
inline constexpr char const* kRouteTable = "/proc/net/route";

// One row of the kernel's IPv4 routing table.
struct NetworkGatewayRoute {
    std::string interfaceName;
    IpAddress destination;
    IpAddress gateway;
};

// Interface records by name, in byte-wise name order.
using InterfaceMap = std::map<std::string, NetworkInterface>;

// The entry's interface is up (IFF_UP).
bool IfaceConnected(ifaddrs const& entry);
// "00:1A:2B:3C:4D:5E" of the first six bytes.
std::string GetMACAddressString(unsigned char const* bytes);
// Prefix length of a dotted netmask; the first octet that is no run of
// leading ones (0 included) ends the count.
int NetmasktoCidr(std::string const& netmask);
// Dotted quad of an 8-digit routing-table field in the machine's byte order.
// std::invalid_argument "wrong size, input: <text>" or "stoul",
// std::out_of_range "stoul".
std::string HexToIPv4(std::string const& text);
// config_error "MTU not retrieved. ERRNO <n> <reason>".
int GetIfaceMTUFromSystem(std::string const& name);
// Every line of the interfaces file; none when it is missing.
std::vector<std::string> ReadInterfacesFile(boost::filesystem::path const& file = kInterfacesFile);
// Whether the interface's first "iface <name> inet " (or "inet6") line
// names dhcp. Comment lines do not count.
bool IsDHCPEnabled(std::string const& name, bool ipv4, boost::filesystem::path const& file = kInterfacesFile);
void SetIpv4OnInterface(NetworkInterface& record, ifaddrs const& entry,
                        boost::filesystem::path const& file = kInterfacesFile);
void SetIpv6OnInterface(NetworkInterface& record, ifaddrs const& entry,
                        boost::filesystem::path const& file = kInterfacesFile);
NetworkInterface CreateInterface(std::string const& name, ifaddrs const& entry);
void AddIfAddrToMap(ifaddrs const& entry, InterfaceMap& map, boost::filesystem::path const& file = kInterfacesFile);
// Rows of the routing table after its heading; none when it cannot be read.
std::vector<NetworkGatewayRoute> GetGatewayRoutesFromSystem(boost::filesystem::path const& file = kRouteTable);
// Sets each listed interface's IPv4 gateway from its default routes (the
// last row wins).
void AddGatewayRoutes(InterfaceMap& map, boost::filesystem::path const& file = kRouteTable);
// config_error "couldn't find a route with destination 0.0.0.0".
NetworkGatewayRoute FindDefaultRoute(std::vector<NetworkGatewayRoute> const& routes);
// Run the program with the interface name as its only argument, its output
// discarded; the exit status is not examined. std::invalid_argument for an
// unsafe name (IsValidInterfaceName).
void IfUp(std::string const& name, std::string const& program = "ifup");
void IfDown(std::string const& name, std::string const& program = "ifdown");
// Runs `program` with one argument, its standard output on `outputFd`, no
// other inherited descriptor beyond the standard three, waits and returns
// the exit status (the signal number for a killed child). Failures to start
// or wait are boost::process::process_error.
int closed_system(boost::filesystem::path const& program, std::string const& argument, int outputFd);

} // namespace Halvoran::PlatformConfiguration::Detail
