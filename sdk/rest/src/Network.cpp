/*
 * Gives the REST network records equality, readable stream output and nlohmann::json conversion.
 * Equality compares each record's as_tuple form. Printing substitutes defaults for absent
 * optionals. The JSON functions write optional members through AddOptionalAttribute and read them
 * through GetOptionalAttribute, while the address, netmask, metric, name and the DNS and gateway
 * lists are required keys read with at, which throws when a key is missing.
 */
#include "halvoran/application/core/restful/Network.h"

#include <halvoran/utility/CollectionStream.h>
#include <halvoran/utility/Json.h>

#include <nlohmann/json.hpp>

#include <ostream>

namespace Halvoran::Application::Core::Restful {

using Utility::Json::AddOptionalAttribute;
using Utility::Json::GetOptionalAttribute;

namespace {

// {a, b}: the elements' printed forms.
template <typename T>
void PrintList(std::ostream& stream, std::vector<T> const& list)
{
    using Utility::CollectionStream::operator<<;
    stream << list;
}

// {a, b}, or absentText when the list is absent.
template <typename T>
void PrintList(std::ostream& stream, std::optional<std::vector<T>> const& list, char const* absentText)
{
    // The absent text is chosen per caller: "null" for interface addresses, "--" for a network's
    // interface list.
    if (list)
        PrintList(stream, *list);
    else
        stream << absentText;
}

} // namespace

// Defines == and != for a record through its as_tuple, so a member left out of as_tuple plays no
// part in equality.
#define RESTFUL_COMPARE(Record)                                                                                        \
    bool operator==(Record const& a, Record const& b) { return as_tuple(a) == as_tuple(b); }                           \
    bool operator!=(Record const& a, Record const& b) { return !(a == b); }

RESTFUL_COMPARE(NetworkAddress)
RESTFUL_COMPARE(NetworkGatewayInfo)
RESTFUL_COMPARE(NetworkDns)
RESTFUL_COMPARE(NetworkGateway)
RESTFUL_COMPARE(NetworkInterfaceInfo)
RESTFUL_COMPARE(NetworkInterface)
RESTFUL_COMPARE(Network)

#undef RESTFUL_COMPARE

std::ostream& operator<<(std::ostream& stream, NetworkAddress const& address)
{
    return stream << "NetworkAddress(address = " << address.address << ", netmask = " << address.netmask
                  << ", prefix_length = " << address.prefix_length << ')';
}

std::ostream& operator<<(std::ostream& stream, NetworkGatewayInfo const& gateway)
{
    return stream << "NetworkGatewayInfo(address = " << gateway.address << ", metric = " << gateway.metric << ')';
}

std::ostream& operator<<(std::ostream& stream, NetworkDns const& dns)
{
    stream << "NetworkDns(ipv4 = ";
    PrintList(stream, dns.ipv4);
    stream << ", ipv6 = ";
    PrintList(stream, dns.ipv6);
    return stream << ')';
}

std::ostream& operator<<(std::ostream& stream, NetworkGateway const& gateway)
{
    stream << "NetworkGateway(ipv4 = ";
    PrintList(stream, gateway.ipv4);
    stream << ", ipv6 = ";
    PrintList(stream, gateway.ipv6);
    return stream << ')';
}

std::ostream& operator<<(std::ostream& stream, NetworkInterfaceInfo const& info)
{
    // An absent flag prints the same as false, so the printed output cannot tell the two apart;
    // the stream's bool format decides whether that shows as 0 or false.
    stream << "NetworkInterfaceInfo(dhcp_enabled = " << info.dhcp_enabled.value_or(false) << ", addresses = ";
    PrintList(stream, info.addresses, "null");
    return stream << ')';
}

std::ostream& operator<<(std::ostream& stream, NetworkInterface const& networkInterface)
{
    auto const& i = networkInterface;
    // Absent mtu and speed print as 0.
    return stream << "NetworkInterface(connected = " << i.connected.value_or(false)
                  << ", mac_address = " << GetValue(i.mac_address) << ", name = " << i.name
                  << ", mtu = " << i.mtu.value_or(0) << ", speed = " << i.speed.value_or(0)
                  << ", ipv4 = " << GetValue(i.ipv4) << ", ipv6 = " << GetValue(i.ipv6)
                  << ", key = " << GetValue(i.key) << ", duplex = " << GetValue(i.duplex) << ')';
}

std::ostream& operator<<(std::ostream& stream, Network const& network)
{
    // force_reboot is not printed.
    stream << "Network(hostname = " << GetValue(network.hostname) << ", dns = " << GetValue(network.dns)
           << ", gateway = " << GetValue(network.gateway) << ", interfaces = ";
    PrintList(stream, network.interfaces, "--");
    return stream << ')';
}

void to_json(nlohmann::json& json, NetworkAddress const& address)
{
    // prefix_length is always written, though reading treats it as optional.
    json = {{"address", address.address}, {"netmask", address.netmask}, {"prefix_length", address.prefix_length}};
}

void from_json(nlohmann::json const& json, NetworkAddress& address)
{
    json.at("address").get_to(address.address);
    json.at("netmask").get_to(address.netmask);
    // Assigned only when GetOptionalAttribute yields a value; otherwise the record keeps its
    // earlier prefix length.
    if (auto prefixLength = GetOptionalAttribute<std::int32_t>(json, "prefix_length"))
        address.prefix_length = *prefixLength;
}

void to_json(nlohmann::json& json, NetworkGatewayInfo const& gateway)
{
    json = {{"address", gateway.address}, {"metric", gateway.metric}};
}

void from_json(nlohmann::json const& json, NetworkGatewayInfo& gateway)
{
    json.at("address").get_to(gateway.address);
    // The metric is read as a 32-bit integer through Utility::Json::GetNumber, unlike the address,
    // which uses get_to.
    gateway.metric = Utility::Json::GetNumber<std::int32_t>(json.at("metric"));
}

void to_json(nlohmann::json& json, NetworkDns const& dns)
{
    // DNS servers pass through as they are; gateways go through NetworkGatewayInfo objects.
    json = {{"ipv4", dns.ipv4}, {"ipv6", dns.ipv6}};
}

void from_json(nlohmann::json const& json, NetworkDns& dns)
{
    // Both lists are required keys, and get_to writes straight into the record.
    json.at("ipv4").get_to(dns.ipv4);
    json.at("ipv6").get_to(dns.ipv6);
}

void to_json(nlohmann::json& json, NetworkGateway const& gateway)
{
    json = {{"ipv4", gateway.ipv4}, {"ipv6", gateway.ipv6}};
}

void from_json(nlohmann::json const& json, NetworkGateway& gateway)
{
    // Read whole before assigning, so a bad element leaves the list as it was.
    gateway.ipv4 = json.at("ipv4").get<std::vector<NetworkGatewayInfo>>();
    // Both keys are required; a missing ipv6 throws after ipv4 has already been replaced.
    gateway.ipv6 = json.at("ipv6").get<std::vector<NetworkGatewayInfo>>();
}

void to_json(nlohmann::json& json, NetworkInterfaceInfo const& info)
{
    // Starting from an empty object means a record with nothing set serialises as {} rather than
    // null.
    json = nlohmann::json::object();
    AddOptionalAttribute(json, "dhcp_enabled", info.dhcp_enabled);
    AddOptionalAttribute(json, "addresses", info.addresses);
}

void from_json(nlohmann::json const& json, NetworkInterfaceInfo& info)
{
    // Both members are overwritten, so a reused record keeps nothing from before.
    info.dhcp_enabled = GetOptionalAttribute<bool>(json, "dhcp_enabled");
    info.addresses = GetOptionalAttribute<std::vector<NetworkAddress>>(json, "addresses");
}

void to_json(nlohmann::json& json, NetworkInterface const& networkInterface)
{
    auto const& i = networkInterface;
    json = nlohmann::json::object();
    AddOptionalAttribute(json, "connected", i.connected);
    AddOptionalAttribute(json, "mac_address", i.mac_address);
    // name is the only member always written, matching the required read below.
    json["name"] = i.name;
    AddOptionalAttribute(json, "mtu", i.mtu);
    AddOptionalAttribute(json, "speed", i.speed);
    AddOptionalAttribute(json, "ipv4", i.ipv4);
    AddOptionalAttribute(json, "ipv6", i.ipv6);
    AddOptionalAttribute(json, "key", i.key);
    AddOptionalAttribute(json, "duplex", i.duplex);
}

void from_json(nlohmann::json const& json, NetworkInterface& networkInterface)
{
    auto& i = networkInterface;
    i.connected = GetOptionalAttribute<bool>(json, "connected");
    i.mac_address = GetOptionalAttribute<std::string>(json, "mac_address");
    // A missing name throws after connected and mac_address have already been assigned.
    json.at("name").get_to(i.name);
    i.mtu = GetOptionalAttribute<std::int32_t>(json, "mtu");
    i.speed = GetOptionalAttribute<std::int32_t>(json, "speed");
    // Nested interface info is read through its own from_json above.
    i.ipv4 = GetOptionalAttribute<NetworkInterfaceInfo>(json, "ipv4");
    i.ipv6 = GetOptionalAttribute<NetworkInterfaceInfo>(json, "ipv6");
    i.key = GetOptionalAttribute<std::string>(json, "key");
    i.duplex = GetOptionalAttribute<std::string>(json, "duplex");
}

void to_json(nlohmann::json& json, Network const& network)
{
    json = nlohmann::json::object();
    AddOptionalAttribute(json, "hostname", network.hostname);
    AddOptionalAttribute(json, "dns", network.dns);
    AddOptionalAttribute(json, "gateway", network.gateway);
    AddOptionalAttribute(json, "interfaces", network.interfaces);
    AddOptionalAttribute(json, "force_reboot", network.force_reboot);
}

void from_json(nlohmann::json const& json, Network& network)
{
    network.hostname = GetOptionalAttribute<std::string>(json, "hostname");
    network.dns = GetOptionalAttribute<NetworkDns>(json, "dns");
    network.gateway = GetOptionalAttribute<NetworkGateway>(json, "gateway");
    // Every member is assigned, so reading into an existing Network replaces all five.
    network.interfaces = GetOptionalAttribute<std::vector<NetworkInterface>>(json, "interfaces");
    network.force_reboot = GetOptionalAttribute<bool>(json, "force_reboot");
}

} // namespace Halvoran::Application::Core::Restful
