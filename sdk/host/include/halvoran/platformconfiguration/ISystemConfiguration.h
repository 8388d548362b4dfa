// ISystemConfiguration: fixed facts about the host system and its SSH
// setting as the "system" configuration reads them. SetSSHEnabled returns
// true when the change takes full effect only after a reboot.
#pragma once

#include <string>

namespace Halvoran::PlatformConfiguration {

class ISystemConfiguration {
public:
    virtual std::string GetCiBuildRef() const = 0;
    virtual bool IsSSHEnabled() = 0;
    virtual std::string const& GetFirmwareVersion() const = 0;
    virtual std::string GetNvrVersion() const = 0;
    virtual std::string const& GetSerialNumber() const = 0;
    virtual bool SetSSHEnabled(bool enabled) = 0;
    virtual ~ISystemConfiguration() = default;
};

} // namespace Halvoran::PlatformConfiguration
