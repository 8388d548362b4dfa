// INetworkConfiguration: the host's network settings as the network
// configuration model reads and writes them. Each setter returns true when
// the change takes full effect only after a reboot. Failures are
// PlatformConfiguration::exception values (mostly config_error) unless an
// operation says otherwise.
#pragma once

#include <halvoran/platformconfiguration/NetworkTypes.h>

#include <string>
#include <vector>

namespace Halvoran::PlatformConfiguration {

class INetworkConfiguration {
public:
    virtual std::string GetHostname() const = 0;
    virtual DNSConfiguration GetDNS() const = 0;
    virtual std::vector<NetworkInterface> GetInterfaces() const = 0;
    virtual bool SetHostname(std::string const& hostname) = 0;
    virtual bool SetDNS(DNSConfiguration const& dns) = 0;
    virtual bool SetInterfaces(std::vector<NetworkInterface> const& interfaces) = 0;
    virtual ~INetworkConfiguration() = default;
};

} // namespace Halvoran::PlatformConfiguration
