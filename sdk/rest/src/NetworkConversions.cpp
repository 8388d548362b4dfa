/*
 * Converts network records between the REST types and the platform's QzPlatform types in both
 * directions, element by element through ConvertAll, and writes a partly filled Network onto a
 * live IPlatformNetworkConfiguration. The REST side uses optionals where the platform uses plain
 * values, so converting toward the platform fills absent members with false, 0 or empty strings.
 * ApplyNetwork does every lookup and conversion first and calls setters only afterwards.
 */
#include "halvoran/application/core/restful/NetworkConversions.h"

#include <algorithm>
#include <stdexcept>

namespace Halvoran::Application::Core::Restful {

namespace {

template <typename To, typename From, typename Convert>
std::vector<To> ConvertAll(std::vector<From> const& items, Convert convert)
{
    std::vector<To> converted;
    // One output per input, in the same order.
    converted.reserve(items.size());
    std::ranges::transform(items, std::back_inserter(converted), convert);
    return converted;
}

NetworkGatewayInfo ToNetworkGatewayInfo(QzPlatformNetworkGatewayInfo const& gateway)
{
    return {gateway.Address(), gateway.Metric()};
}

QzPlatformNetworkGatewayInfo ToQzPlatformNetworkGatewayInfo(NetworkGatewayInfo const& gateway)
{
    return {gateway.address, gateway.metric};
}

} // namespace

NetworkAddress ToNetworkAddress(QzPlatformNetworkAddress const& address)
{
    return {address.Address(), address.Netmask(), address.PrefixLength()};
}

QzPlatformNetworkAddress ToQzPlatformNetworkAddress(NetworkAddress const& address)
{
    // With no netmask, the prefix length alone is used: a negative value throws and values above
    // 0xffff are clamped, so 70000 becomes 65535.
    if (address.netmask.empty()) {
        if (address.prefix_length < 0)
            throw std::out_of_range("negative prefix length");
        return {address.address, static_cast<std::uint16_t>(std::min(address.prefix_length, 0xffff))};
    }
    QzPlatformNetworkAddress converted(address.address, address.netmask);
    // A prefix length of 0 counts as unset and accepts whatever the netmask implies; any other
    // value must equal the netmask's PrefixLength() or the call throws.
    if (address.prefix_length != 0 && address.prefix_length != converted.PrefixLength())
        throw std::invalid_argument("netmask and prefix length disagree");
    return converted;
}

NetworkInterfaceInfo ToNetworkInterfaceInfo(QzPlatformNetworkInterfaceInfo const& info)
{
    return {info.DhcpEnabled(), ConvertAll<NetworkAddress>(info.Addresses(), ToNetworkAddress)};
}

QzPlatformNetworkInterfaceInfo ToQzPlatformNetworkInterfaceInfo(NetworkInterfaceInfo const& info)
{
    std::vector<QzPlatformNetworkAddress> addresses;
    if (info.addresses)
        addresses = ConvertAll<QzPlatformNetworkAddress>(*info.addresses, ToQzPlatformNetworkAddress);
    // Absent addresses become an empty list, and absent DHCP becomes false.
    return {info.dhcp_enabled.value_or(false), addresses};
}

NetworkInterface ToNetworkInterface(QzPlatformNetworkInterface const& i)
{
    return {i.Connected(),
            i.MacAddress(),
            i.Name(),
            i.Mtu(),
            i.Speed(),
            ToNetworkInterfaceInfo(i.Ipv4()),
            ToNetworkInterfaceInfo(i.Ipv6()),
            i.Key(),
            i.Duplex()};
}

QzPlatformNetworkInterface ToQzPlatformNetworkInterface(NetworkInterface const& i)
{
    return {i.connected.value_or(false),
            i.mac_address.value_or(""),
            i.name,
            i.mtu.value_or(0),
            i.speed.value_or(0),
            ToQzPlatformNetworkInterfaceInfo(GetValue(i.ipv4)),
            ToQzPlatformNetworkInterfaceInfo(GetValue(i.ipv6)),
            i.key.value_or(""),
            i.duplex.value_or("")};
}

NetworkDns ToNetworkDns(QzPlatformNetworkDns const& dns)
{
    return {dns.Ipv4(), dns.Ipv6()};
}

QzPlatformNetworkDns ToQzPlatformNetworkDns(NetworkDns const& dns)
{
    return {dns.ipv4, dns.ipv6};
}

NetworkGateway ToNetworkGateway(QzPlatformNetworkGateway const& gateway)
{
    return {ConvertAll<NetworkGatewayInfo>(gateway.Ipv4(), ToNetworkGatewayInfo),
            ConvertAll<NetworkGatewayInfo>(gateway.Ipv6(), ToNetworkGatewayInfo)};
}

QzPlatformNetworkGateway ToQzPlatformNetworkGateway(NetworkGateway const& gateway)
{
    return {ConvertAll<QzPlatformNetworkGatewayInfo>(gateway.ipv4, ToQzPlatformNetworkGatewayInfo),
            ConvertAll<QzPlatformNetworkGatewayInfo>(gateway.ipv6, ToQzPlatformNetworkGatewayInfo)};
}

Network ToNetwork(IPlatformNetworkConfiguration const& configuration)
{
    // A configuration read back carries no reboot request, so force_reboot is left empty.
    return {configuration.Hostname(), ToNetworkDns(configuration.Dns()), ToNetworkGateway(configuration.Gateway()),
            ConvertAll<NetworkInterface>(configuration.Interfaces(), ToNetworkInterface), std::nullopt};
}

namespace {

// The present members of one interface-info record, converted.
struct InfoChange {
    std::optional<bool> dhcpEnabled;
    std::optional<std::vector<QzPlatformNetworkAddress>> addresses;

    // An absent record leaves both members empty, and ApplyTo then changes nothing.
    explicit InfoChange(std::optional<NetworkInterfaceInfo> const& info)
    {
        if (!info)
            return;
        dhcpEnabled = info->dhcp_enabled;
        // Converting here, before any setter runs, lets a bad address throw while the
        // configuration is still unchanged.
        if (info->addresses)
            addresses = ConvertAll<QzPlatformNetworkAddress>(*info->addresses, ToQzPlatformNetworkAddress);
    }

    void ApplyTo(QzPlatformNetworkInterfaceInfo& target) const
    {
        if (dhcpEnabled)
            target.SetDhcpEnabled(*dhcpEnabled);
        if (addresses)
            target.SetAddresses(*addresses);
    }
};

struct InterfaceChange {
    // Refers into configuration.Interfaces(), so that container must not gain or lose elements
    // between collecting and applying.
    QzPlatformNetworkInterface& target;
    std::optional<std::int32_t> mtu;
    InfoChange ipv4;
    InfoChange ipv6;
};

} // namespace

void ApplyNetwork(Network const& network, IPlatformNetworkConfiguration& configuration)
{
    std::vector<InterfaceChange> changes;
    // Phase one: every lookup and conversion that can throw runs here, so an unknown interface
    // name throws before this function has set anything.
    if (network.interfaces) {
        auto& interfaces = configuration.Interfaces();
        for (auto const& source : *network.interfaces) {
            auto const target = std::ranges::find_if(
                interfaces, [&](auto const& candidate) { return candidate.Name() == source.name; });
            if (target == interfaces.end())
                throw std::invalid_argument("No interface named " + source.name);
            changes.push_back({*target, source.mtu, InfoChange(source.ipv4), InfoChange(source.ipv6)});
        }
    }
    std::optional<QzPlatformNetworkGateway> gateway;
    if (network.gateway)
        gateway = ToQzPlatformNetworkGateway(*network.gateway);

    // Phase two runs setters only. Of each interface, only mtu and the ipv4 and ipv6 info are
    // applied; connected, speed, key and the other members are ignored, as is force_reboot.
    if (network.hostname)
        configuration.SetHostname(*network.hostname);
    if (network.dns) {
        configuration.Dns().SetIpv4(network.dns->ipv4);
        configuration.Dns().SetIpv6(network.dns->ipv6);
    }
    if (gateway) {
        configuration.Gateway().SetIpv4(gateway->Ipv4());
        configuration.Gateway().SetIpv6(gateway->Ipv6());
    }
    for (auto const& change : changes) {
        if (change.mtu)
            change.target.SetMtu(*change.mtu);
        change.ipv4.ApplyTo(change.target.Ipv4());
        change.ipv6.ApplyTo(change.target.Ipv6());
    }
}

} // namespace Halvoran::Application::Core::Restful
