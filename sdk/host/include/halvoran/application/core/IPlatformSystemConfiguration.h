// IPlatformSystemConfiguration: the "system" configuration as its users see
// it. The four texts never change; the SSH flag reads and writes its pending
// value.
#pragma once

#include <string>

namespace Halvoran::Application::Core {

class IPlatformSystemConfiguration {
public:
    virtual ~IPlatformSystemConfiguration() = default;

    virtual std::string const& CiBuildRef() const = 0;
    virtual std::string const& FirmwareVersion() const = 0;
    virtual std::string const& NvrVersion() const = 0;
    virtual std::string const& SerialNumber() const = 0;
    virtual bool IsSshEnabled() const = 0;
    virtual void EnableSsh(bool enabled) = 0;
};

} // namespace Halvoran::Application::Core
