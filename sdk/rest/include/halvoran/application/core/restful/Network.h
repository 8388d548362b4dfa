// The unit's network settings: host name, name servers, gateways and the
// interfaces with their IPv4 and IPv6 settings. Texts (addresses, masks, MAC
// address, duplex, key) are carried unchanged and not checked here.
//
// Unlike the JSON form other peers may know, an address also writes and
// reads "prefix_length", so a round trip keeps it; a missing or null
// "prefix_length" leaves the member as it was.
#pragma once

#include <halvoran/application/core/restful/GetValue.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Halvoran::Application::Core::Restful {

struct NetworkAddress {
    std::string address{};
    std::string netmask{};
    std::int32_t prefix_length = 0;
};

struct NetworkGatewayInfo {
    std::string address{};
    std::int32_t metric = 0;
};

// Name server texts per family, compared in order: the same servers listed in another order make
// two records unequal.
struct NetworkDns {
    std::vector<std::string> ipv4{};
    std::vector<std::string> ipv6{};
};

struct NetworkGateway {
    std::vector<NetworkGatewayInfo> ipv4{};
    std::vector<NetworkGatewayInfo> ipv6{};
};

// Settings of one address family. Optional comparison tells an absent list from an empty one, so
// {} and {"addresses": []} read into records that are not equal.
struct NetworkInterfaceInfo {
    std::optional<bool> dhcp_enabled{};
    std::optional<std::vector<NetworkAddress>> addresses{};
};

struct NetworkInterface {
    std::optional<bool> connected{};
    std::optional<std::string> mac_address{};
    // The one interface member that is not optional. ApplyNetwork finds the host interface by this
    // text and throws std::invalid_argument "No interface named <name>" when none matches.
    std::string name{};
    // With ipv4 and ipv6, the only interface setting ApplyNetwork changes; connected, mac_address,
    // speed, key and duplex are reported but never applied.
    std::optional<std::int32_t> mtu{};
    std::optional<std::int32_t> speed{};
    std::optional<NetworkInterfaceInfo> ipv4{};
    std::optional<NetworkInterfaceInfo> ipv6{};
    std::optional<std::string> key{};
    std::optional<std::string> duplex{};
};

// Every member is optional, so a body naming only "hostname" reads with the rest absent, and
// ApplyNetwork then changes only the host name.
struct Network {
    std::optional<std::string> hostname{};
    std::optional<NetworkDns> dns{};
    std::optional<NetworkGateway> gateway{};
    std::optional<std::vector<NetworkInterface>> interfaces{};
    // A request to reboot once the settings are applied; not compared.
    std::optional<bool> force_reboot{};
};

inline auto as_tuple(NetworkAddress const& a)
{
    return std::make_tuple(a.address, a.netmask, a.prefix_length);
}

inline auto as_tuple(NetworkGatewayInfo const& g)
{
    return std::make_tuple(g.address, g.metric);
}

inline auto as_tuple(NetworkDns const& d)
{
    return std::make_tuple(d.ipv4, d.ipv6);
}

inline auto as_tuple(NetworkGateway const& g)
{
    return std::make_tuple(g.ipv4, g.ipv6);
}

inline auto as_tuple(NetworkInterfaceInfo const& i)
{
    return std::make_tuple(i.dhcp_enabled, i.addresses);
}

inline auto as_tuple(NetworkInterface const& i)
{
    return std::make_tuple(i.connected, i.mac_address, i.name, i.mtu, i.speed, i.ipv4, i.ipv6, i.key, i.duplex);
}

inline auto as_tuple(Network const& n)
{
    // force_reboot is left out, so two records that differ only in it compare equal.
    return std::make_tuple(n.hostname, n.dns, n.gateway, n.interfaces);
}

// Equal when the as_tuple values are equal; each comparison copies the members, including vectors
// and nested records.
bool operator==(NetworkAddress const& a, NetworkAddress const& b);
bool operator!=(NetworkAddress const& a, NetworkAddress const& b);
bool operator==(NetworkGatewayInfo const& a, NetworkGatewayInfo const& b);
bool operator!=(NetworkGatewayInfo const& a, NetworkGatewayInfo const& b);
bool operator==(NetworkDns const& a, NetworkDns const& b);
bool operator!=(NetworkDns const& a, NetworkDns const& b);
bool operator==(NetworkGateway const& a, NetworkGateway const& b);
bool operator!=(NetworkGateway const& a, NetworkGateway const& b);
bool operator==(NetworkInterfaceInfo const& a, NetworkInterfaceInfo const& b);
bool operator!=(NetworkInterfaceInfo const& a, NetworkInterfaceInfo const& b);
bool operator==(NetworkInterface const& a, NetworkInterface const& b);
bool operator!=(NetworkInterface const& a, NetworkInterface const& b);
bool operator==(Network const& a, Network const& b);
bool operator!=(Network const& a, Network const& b);

// NetworkAddress(address = 10.0.0.2, netmask = 255.255.255.0, prefix_length = 24)
std::ostream& operator<<(std::ostream& stream, NetworkAddress const& address);
// NetworkGatewayInfo(address = 10.0.0.1, metric = 0)
std::ostream& operator<<(std::ostream& stream, NetworkGatewayInfo const& gateway);
// NetworkDns(ipv4 = {..}, ipv6 = {..})
std::ostream& operator<<(std::ostream& stream, NetworkDns const& dns);
// NetworkGateway(ipv4 = {..}, ipv6 = {..})
std::ostream& operator<<(std::ostream& stream, NetworkGateway const& gateway);
// NetworkInterfaceInfo(dhcp_enabled = 0, addresses = {..}|null)
std::ostream& operator<<(std::ostream& stream, NetworkInterfaceInfo const& info);
// NetworkInterface(connected = 1, mac_address = .., name = .., mtu = .., ...)
std::ostream& operator<<(std::ostream& stream, NetworkInterface const& networkInterface);
// Network(hostname = .., dns = .., gateway = .., interfaces = {..}|--)
std::ostream& operator<<(std::ostream& stream, Network const& network);

void to_json(nlohmann::json& json, NetworkAddress const& address);
void from_json(nlohmann::json const& json, NetworkAddress& address);
void to_json(nlohmann::json& json, NetworkGatewayInfo const& gateway);
void from_json(nlohmann::json const& json, NetworkGatewayInfo& gateway);
void to_json(nlohmann::json& json, NetworkDns const& dns);
void from_json(nlohmann::json const& json, NetworkDns& dns);
void to_json(nlohmann::json& json, NetworkGateway const& gateway);
void from_json(nlohmann::json const& json, NetworkGateway& gateway);
void to_json(nlohmann::json& json, NetworkInterfaceInfo const& info);
void from_json(nlohmann::json const& json, NetworkInterfaceInfo& info);
void to_json(nlohmann::json& json, NetworkInterface const& networkInterface);
void from_json(nlohmann::json const& json, NetworkInterface& networkInterface);
// Absent members are left out, so a record holding only hostname writes {"hostname": ...}.
void to_json(nlohmann::json& json, Network const& network);
void from_json(nlohmann::json const& json, Network& network);

} // namespace Halvoran::Application::Core::Restful
