// IPlatformNetworkConfiguration: the "network" configuration as its users
// see it: host name, name servers, default gateways and interfaces.
#pragma once

#include <halvoran/application/core/QzPlatformNetworkDns.h>
#include <halvoran/application/core/QzPlatformNetworkGateway.h>
#include <halvoran/application/core/QzPlatformNetworkInterface.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

// The const accessors let holders of a const reference read, while the non-const ones hand out
// references for editing in place.
class IPlatformNetworkConfiguration {
public:
    virtual ~IPlatformNetworkConfiguration() = default;

    virtual std::string Hostname() const = 0;
    virtual QzPlatformNetworkDns& Dns() = 0;
    virtual QzPlatformNetworkGateway& Gateway() = 0;
    virtual QzPlatformNetworkDns const& Dns() const = 0;
    virtual QzPlatformNetworkGateway const& Gateway() const = 0;
    virtual std::vector<QzPlatformNetworkInterface> const& Interfaces() const = 0;
    // Behaviour for an index past NumberOfInterfaces() is left to the implementation.
    virtual QzPlatformNetworkInterface& Interface(std::size_t index) = 0;
    virtual QzPlatformNetworkInterface const& Interface(std::size_t index) const = 0;
    virtual std::size_t NumberOfInterfaces() const = 0;
    virtual void SetHostname(std::string const& hostname) = 0;
    // This returns the list itself, so a caller may edit, add or remove interfaces directly.
    virtual std::vector<QzPlatformNetworkInterface>& Interfaces() = 0;
};

} // namespace Halvoran::Application::Core
