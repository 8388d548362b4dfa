// IPlatform: the platform object's registry of configurations, its factory
// and partial resets, reboot and power-off.
//
// Notifications are raised on the calling thread; a handler's exception
// stops the operation that raised it.
#pragma once

#include <halvoran/application/core/QzPlatformBaseConfiguration.h>

#include <boost/signals2/signal.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

// One step of a reset that failed: the service or configuration id and why.
struct ResetFailure {
    std::string id;
    std::string reason;
};

class IPlatform {
public:
    virtual ~IPlatform() = default;

    virtual std::vector<std::string> SupportedFactoryResetIds() const = 0;
    virtual bool SupportsFactoryReset(std::string const& id) const = 0;
    virtual bool SupportsPartialReset(std::string const& id) const = 0;
    // Reset the requested ids (or everything) and reboot the host; the steps
    // that failed are returned.
    virtual std::vector<ResetFailure> PartialReset(std::vector<std::string> ids) = 0;
    virtual std::vector<ResetFailure> FactoryReset() = 0;
    virtual void Reboot() = 0;
    virtual void Shutdown() = 0;
    virtual void AddConfigurationType(std::shared_ptr<QzPlatformBaseConfiguration> configuration,
                                      std::string const& id) = 0;
    virtual bool SupportsConfigurationType(std::string const& id) const = 0;
    virtual std::shared_ptr<QzPlatformBaseConfiguration> GetConfigurationType(std::string const& id) = 0;
    virtual std::string CurrentConfigPath() const = 0;

    // Each handler receives its own copy of the requested ids.
    boost::signals2::signal<void(std::vector<std::string>)> PartialResetting;
    boost::signals2::signal<void()> FactoryResetting;
    boost::signals2::signal<void()> Rebooting;
    boost::signals2::signal<void()> ShuttingDown;
};

} // namespace Halvoran::Application::Core
