// Conversions between the network records and the host's network
// configuration model, whose member names they share.
//
// Host to record gives every member a value. Record to host: absent members
// take the host model's defaults (false, 0, empty text); an address is
// built from its netmask when that is not empty, else from its prefix
// length, and a prefix length other than 0 that disagrees with the netmask
// throws std::invalid_argument "netmask and prefix length disagree". The
// host model holds IPv4 addresses only: other texts throw as it does.
#pragma once

#include <halvoran/application/core/IPlatformNetworkConfiguration.h>
#include <halvoran/application/core/restful/Network.h>

namespace Halvoran::Application::Core::Restful {

NetworkAddress ToNetworkAddress(QzPlatformNetworkAddress const& address);
QzPlatformNetworkAddress ToQzPlatformNetworkAddress(NetworkAddress const& address);

NetworkInterfaceInfo ToNetworkInterfaceInfo(QzPlatformNetworkInterfaceInfo const& info);
QzPlatformNetworkInterfaceInfo ToQzPlatformNetworkInterfaceInfo(NetworkInterfaceInfo const& info);

NetworkInterface ToNetworkInterface(QzPlatformNetworkInterface const& networkInterface);
QzPlatformNetworkInterface ToQzPlatformNetworkInterface(NetworkInterface const& networkInterface);

NetworkDns ToNetworkDns(QzPlatformNetworkDns const& dns);
QzPlatformNetworkDns ToQzPlatformNetworkDns(NetworkDns const& dns);

NetworkGateway ToNetworkGateway(QzPlatformNetworkGateway const& gateway);
QzPlatformNetworkGateway ToQzPlatformNetworkGateway(NetworkGateway const& gateway);

// The configuration's pending values; force_reboot stays absent.
Network ToNetwork(IPlatformNetworkConfiguration const& configuration);

// Makes the present members of network the configuration's pending values.
// Interfaces are matched by name and take their MTU and IPv4 and IPv6
// settings; the other interface members describe the link and are not
// applied. Everything is converted before anything changes, so a failure
// (std::invalid_argument "No interface named <name>", or a conversion
// error above) leaves the configuration as it was.
void ApplyNetwork(Network const& network, IPlatformNetworkConfiguration& configuration);

} // namespace Halvoran::Application::Core::Restful
